# Target helpers. Every folder is one target whose sources are the .cpp files
# beside its CMakeLists.txt (subfolders with a CMakeLists.txt of their own are
# separate targets). The repository root is the include root:
#   #include "code_shared/base/stream.h"

# kst_library(NAME [DEPS targets...] [PRIVATE_DEPS targets...])
function(kst_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# What every test program runs with: no real screen or sound device, and the
# software GL device without rasterizer threads (tests/harness/game_harness.cpp
# says why).
set(KST_TEST_ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;EGL_PLATFORM=surfaceless;LP_NUM_THREADS=0")

# kst_test(NAME LIBS targets...): one GoogleTest program from the .cpp files of
# the current folder, registered with ctest as one test.
function(kst_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES KST_TEST_PROGRAM ON)
  set(environment "${KST_TEST_ENVIRONMENT}")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${environment}")
    return()
  endif()
  # A long program runs as SHARDS ctest entries (<name>_1 ... <name>_SHARDS),
  # each a share of its tests, so that ctest runs them side by side.
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    add_test(NAME ${name}_${number} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_${number} PROPERTIES TIMEOUT 600
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# The ctest names of a program that kst_test made (one, or one per shard).
function(kst_test_names name out)
  get_property(tests DIRECTORY PROPERTY TESTS)
  set(names "")
  foreach(test ${tests})
    if(test STREQUAL name OR test MATCHES "^${name}_[0-9]+$")
      list(APPEND names ${test})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# kst_bench(NAME [SOURCES files...] LIBS targets...): a Google Benchmark
# program (by default from the .cpp files of the current folder).
# Benchmarks named "ours/<case>" and "base/<case>" are paired and their ratio
# printed at the end (see bench/common/bench_main.cpp).
function(kst_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KST_BENCH)
    return()
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kst_bench_main benchmark::benchmark)
endfunction()

# kst_fuzz(NAME TARGET file SEEDS file LIBS targets...)
# TARGET defines LLVMFuzzerTestOneInput; SEEDS defines
#   std::vector<std::vector<uint8_t>> KstFuzzSeeds();
# built from the content kit's writers. Always builds <NAME>, a replay program
# that ctest runs over the seeds and over what fuzzing found and kept in
# fuzz/corpus/<NAME>/ (it also takes input files, or --write-seeds DIR). With
# KST_FUZZ=ON (clang) it also builds <NAME>_fuzz, the libFuzzer program;
# scripts/fuzz runs it from the written seeds and the kept corpus.
# The replay fails on an input that takes more processor time than the limit
# below: a reader that an input stalls is at fault as one it crashes. Inputs
# take milliseconds, the slowest sound ones half a second; the sanitizers
# slow them several times.
# With KST_FUZZ the replay and the libFuzzer program link one compilation of
# TARGET, instrumented for coverage as the libraries are (the replay's seeds
# are not).
function(kst_fuzz name)
  cmake_parse_arguments(ARG "" "TARGET;SEEDS" "LIBS" ${ARGN})
  set(target ${ARG_TARGET})
  if(KST_FUZZ)
    add_library(${name}_target OBJECT ${ARG_TARGET})
    target_link_libraries(${name}_target PRIVATE ${ARG_LIBS} kst_fuzz_replay)
    set_target_properties(${name}_target PROPERTIES UNITY_BUILD OFF)
    set(target $<TARGET_OBJECTS:${name}_target>)
  endif()
  add_executable(${name} ${target} ${ARG_SEEDS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kst_fuzz_replay)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF KST_TEST_PROGRAM ON)
  if(KST_SANITIZE OR KST_TSAN)
    set(seconds 20)
  else()
    set(seconds 2)
  endif()
  add_test(NAME ${name}_seeds
    COMMAND ${name} --timeout ${seconds} --corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(${name}_seeds PROPERTIES TIMEOUT 300)
  if(KST_FUZZ)
    add_executable(${name}_fuzz ${target})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzz PRIVATE ${ARG_LIBS})
    set_target_properties(${name}_fuzz PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

# kst_embed_text_table(TARGET SOURCE FUNCTION): builds a localised text table
# from its text source with the kit's writer and compiles it into TARGET as
# `const uint8_t* FUNCTION(size_t& size)`, so that the program carries the
# table inside itself.
function(kst_embed_text_table target source function)
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${function}.ctx)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  add_custom_command(OUTPUT ${table}
    COMMAND text_table ${source} ${table}
    DEPENDS text_table ${source} VERBATIM)
  add_custom_command(OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${table} -DOUTPUT=${cpp} -DFUNCTION=${function}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake
    DEPENDS ${table} ${PROJECT_SOURCE_DIR}/cmake/embed_resource.cmake VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
  set_source_files_properties(${cpp} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
