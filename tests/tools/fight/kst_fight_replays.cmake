# Runs kst-fight on a copy of the demo build's fight level: twice from one
# seed (the same output), and once through a save after tick 500, twice: every frame checked, and the two
# continued fights the same.
# cmake -DBIN=<build folder> -DSRC=<source folder> -DOUT=<scratch folder> -P kst_fight_replays.cmake
file(REMOVE_RECURSE ${OUT})
# The demo build's fight folder (the demo_content target makes it).
if(NOT EXISTS ${BIN}/demo-fight/fight.lvl)
  message(FATAL_ERROR "the demo content is not built: build the demo_content target")
endif()
file(COPY ${BIN}/demo-fight/ DESTINATION ${OUT})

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
