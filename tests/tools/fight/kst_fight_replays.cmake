# Runs kst-fight on a copy of the demo build's fight level: twice from one
# seed (the same output), and once through a save after tick 500, twice:
# every frame checked, and the two continued fights the same. Then what
# --stats prints, and how wrong arguments and a save past the end are told.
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
# What the fight came to, and what is wrong with arguments.
execute_process(COMMAND ${fight} ${OUT} --seed 5 --quiet --stats RESULT_VARIABLE status OUTPUT_VARIABLE stats)
foreach(line "squad: [0-9]+ shots fired, [0-9]+ hit; [0-9]+ bursts; [0-9]+ team-mate hits, [0-9]+ brought down; [0-9]+ grenades thrown"
             "enemy: [0-9]+ shots fired" "grenades gone off: smoke [0-9]+, stun [0-9]+, fragmentation [0-9]+"
             "doors opened [0-9]+, closed [0-9]+; ladder climbs [0-9]+; melee strikes [0-9]+"
             "longest idle with an enemy known: [0-9.]+ s")
  if(NOT status EQUAL 0 OR NOT stats MATCHES "${line}")
    message(FATAL_ERROR "--stats printed no \"${line}\":\n${stats}")
  endif()
endforeach()
foreach(case "--seed;x;--seed x: the number is not a whole number" "--ticks;0;--ticks 0: the number lies outside"
             "--bogus;unknown option --bogus" "--ticks;--ticks needs a number")
  list(GET case -1 expected)
  list(REMOVE_AT case -1)
  execute_process(COMMAND ${fight} ${OUT} ${case} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors)
  string(FIND "${errors}" "${expected}" at)
  if(NOT status EQUAL 2 OR at EQUAL -1)
    message(FATAL_ERROR "kst-fight ${case}: exit ${status}, wanted 2 and \"${expected}\":\n${errors}")
  endif()
endforeach()
execute_process(COMMAND ${fight} ${OUT} --ticks 20 --save-at 40 --quiet RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT errors MATCHES "--save-at 40 lies at or past the last tick")
  message(FATAL_ERROR "a save past the end was not noticed: ${errors}")
endif()
file(REMOVE_RECURSE ${OUT})
