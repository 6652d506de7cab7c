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
set(pinned
  "101 side 0 wins at tick 2899 hash 1f95d6e5970f714f"
  "102 side 0 wins at tick 4967 hash f926b1fc34bd42d9"
  "103 side 0 wins at tick 3444 hash dce10d744c7050bd"
  "104 side 2 wins at tick 3631 hash 732cfb3721c6b732"
  "105 side 2 wins at tick 4026 hash ad44b6afe2b96d4c")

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
