# Builds the demo fight level with the kit's programs into a scratch folder
# and runs kst-fight on it: twice from one seed (the same output), and once
# through a save after tick 500, twice: every frame checked, and the two
# continued fights the same.
# cmake -DBIN=<build folder> -DSRC=<source folder> -DOUT=<scratch folder> -P kst_fight_replays.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(world ${SRC}/content/demo/world)
set(configs ${SRC}/content/demo/packages/configs)
foreach(step
    "${BIN}/tools/level_stream/level_stream;${world}/fight_logic.txt;${OUT}/fight.lvl"
    "${BIN}/tools/navmesh/kst-navmesh;${world}/fight.navsrc;${OUT}/fight.nav"
    "${BIN}/tools/ngrid/kst-ngrid;${world}/fight.navsrc;${OUT}/fight.ngrid")
  execute_process(COMMAND ${step} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kit step failed: ${step}")
  endif()
endforeach()
file(COPY ${world}/fight.navsrc ${configs}/perception.txt ${configs}/templatesAIdescription.txt
     ${configs}/main_sectors.txt ${configs}/main_locations.txt DESTINATION ${OUT})
configure_file(${configs}/main_characters.txt ${OUT}/characters.txt COPYONLY)

set(fight ${BIN}/tools/fight/kst-fight)
foreach(run first second)
  execute_process(COMMAND ${fight} ${OUT} --seed 5 --ticks 3000 RESULT_VARIABLE status OUTPUT_VARIABLE ${run}
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kst-fight failed: ${errors}")
  endif()
endforeach()
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the same seed gave two different fights")
endif()
if(NOT first MATCHES "hash [0-9a-f]+")
  message(FATAL_ERROR "kst-fight printed no hash:\n${first}")
endif()
foreach(run saved savedAgain)
  execute_process(COMMAND ${fight} ${OUT} --seed 5 --ticks 3000 --save-at 500 RESULT_VARIABLE status
                  OUTPUT_VARIABLE ${run} ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT ${run} MATCHES "loaded into a fresh level")
    message(FATAL_ERROR "the fight through a save failed: ${errors}")
  endif()
endforeach()
if(NOT saved STREQUAL savedAgain)
  message(FATAL_ERROR "the same seed and save tick gave two different fights")
endif()
file(REMOVE_RECURSE ${OUT})
