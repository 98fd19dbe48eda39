# What zr_add_suite_tests (cmake/ZrTestSuites.cmake) registers for a program's suites: a test per
# suite, a shard test per processor of each SPLIT suite (no more than it has cases), and a warning
# for each SPLIT name that is no suite, also when the kept list is read again.
# No cmake_minimum_required: CTest reads the registration with no policies set, and so does this.

function(add_test name)
  set_property(GLOBAL APPEND PROPERTY registered "${name}")
endfunction()
# Keeps the shard a test runs (GoogleTest's sharding variables).
function(set_tests_properties name)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  cmake_parse_arguments(PROP "" "WORKING_DIRECTORY" "ENVIRONMENT" ${ARG_PROPERTIES})
  if(PROP_ENVIRONMENT)
    string(REPLACE ";" "," environment "${PROP_ENVIRONMENT}")
    set_property(GLOBAL APPEND PROPERTY sharded "${name}=${environment}")
  endif()
endfunction()
function(message mode)
  if(mode STREQUAL "WARNING")
    set_property(GLOBAL APPEND PROPERTY warnings "${ARGN}")
  else()
    _message(${mode} ${ARGN})
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(program "${WORK}/fake_tests")
file(WRITE "${program}" "#!/bin/sh
printf 'Fast.\\n  One\\n  Two\\nSlow.\\n  A\\n  B\\nSources/Param.  # TypeParam = int\\n  C/0  # GetParam() = [1]\\n'
printf 'Many.\\n'
for i in 1 2 3 4 5 6 7 8 9 10; do printf '  Case%s\\n' $i; done
")
file(CHMOD "${program}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# Eight processors, then three.
set(zr_split_shards 8)
include("${ZR_SOURCE_DIR}/cmake/ZrTestSuites.cmake")

function(expect_registration run shards)
  get_property(registered GLOBAL PROPERTY registered)
  get_property(warnings GLOBAL PROPERTY warnings)
  get_property(sharded GLOBAL PROPERTY sharded)
  set(expected "fake:Fast;fake:Slow/0;fake:Slow/1;fake:Sources/Param/0")
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    list(APPEND expected "fake:Many/${index}")
  endforeach()
  if(NOT registered STREQUAL expected)
    _message(FATAL_ERROR "${run}: registered [${registered}], expected [${expected}]")
  endif()
  set(expected "fake:Slow/0=GTEST_TOTAL_SHARDS=2,GTEST_SHARD_INDEX=0"
               "fake:Slow/1=GTEST_TOTAL_SHARDS=2,GTEST_SHARD_INDEX=1"
               "fake:Sources/Param/0=GTEST_TOTAL_SHARDS=1,GTEST_SHARD_INDEX=0")
  foreach(index RANGE ${last})
    list(APPEND expected
         "fake:Many/${index}=GTEST_TOTAL_SHARDS=${shards},GTEST_SHARD_INDEX=${index}")
  endforeach()
  if(NOT sharded STREQUAL expected)
    _message(FATAL_ERROR "${run}: sharded [${sharded}], expected [${expected}]")
  endif()
  set(expected "fake: SPLIT names Renamed, which is no suite of the program")
  if(NOT warnings STREQUAL expected)
    _message(FATAL_ERROR "${run}: warned [${warnings}], expected [${expected}]")
  endif()
  set_property(GLOBAL PROPERTY registered)
  set_property(GLOBAL PROPERTY warnings)
  set_property(GLOBAL PROPERTY sharded)
endfunction()

zr_add_suite_tests("${program}" fake "${WORK}" "Slow;Renamed;Sources/Param;Many")
expect_registration("listed" 8)
zr_add_suite_tests("${program}" fake "${WORK}" "Slow;Renamed;Sources/Param;Many")
expect_registration("kept" 8)
set(zr_split_shards 3)
zr_add_suite_tests("${program}" fake "${WORK}" "Slow;Renamed;Sources/Param;Many")
expect_registration("three processors" 3)
