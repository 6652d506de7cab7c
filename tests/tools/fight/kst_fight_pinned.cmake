# What the demo fight comes to, pinned: for each seed below, kst-fight plays
# the demo build's fight level to its end and must print the winner, the tick
# it won on and the hash of the final state written here. The fight's other
# tests compare two runs with each other, so a change that makes every run
# play a different fight passes them; this one fails on it. When a change
# means the fight to play out differently (a rule followed more closely, a
# new draw of the random numbers), look at what it now comes to (--stats),
# check the window tests that play the Old Mine, and write the new lines the
# failure prints into the table.
# cmake -DBIN=<build folder> -DOUT=<scratch folder> -P kst_fight_pinned.cmake
# Seed 9 is one the squad loses, so a fight lost is pinned too.
set(pinned
  "9 side 2 wins at tick 4747 hash c7de43bfd2f4198c"
  "101 side 0 wins at tick 4173 hash a59f38745cc4606b"
  "102 side 0 wins at tick 3542 hash 8b320fb3ced217e1"
  "103 side 0 wins at tick 3544 hash 869f275ac2ce4387"
  "104 side 0 wins at tick 3050 hash 31a8cdc3c64703cf"
  "105 side 0 wins at tick 4834 hash 7bc30b884407cfe7")

file(REMOVE_RECURSE ${OUT})
if(NOT EXISTS ${BIN}/demo-fight/fight.lvl)
  message(FATAL_ERROR "the demo content is not built: build the demo_content target")
endif()
file(COPY ${BIN}/demo-fight/ DESTINATION ${OUT})

set(changed "")
foreach(line IN LISTS pinned)
  string(REGEX MATCH "^[0-9]+" seed "${line}")
  execute_process(COMMAND ${BIN}/tools/fight/kst-fight ${OUT} --seed ${seed} --quiet RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kst-fight --seed ${seed} failed (${status}): ${errors}")
  endif()
  string(REGEX REPLACE "\n+" " " out "${out}")
  string(STRIP "${out}" out)
  if(NOT "${seed} ${out}" STREQUAL "${line}")
    string(APPEND changed "\n  was:  ${line}\n  now:  ${seed} ${out}")
  endif()
endforeach()
if(NOT changed STREQUAL "")
  message(FATAL_ERROR "the demo fight plays out differently:${changed}")
endif()
