# What zr_add_suite_tests (cmake/ZrTestSuites.cmake) registers for a program's suites: a test per
# suite, a test per case of the SPLIT suites, and a warning for each SPLIT name that is no suite,
# also when the kept list is read again.
cmake_minimum_required(VERSION 3.20)

function(add_test name)
  set_property(GLOBAL APPEND PROPERTY registered "${name}")
endfunction()
function(set_tests_properties)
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
")
file(CHMOD "${program}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

include("${ZR_SOURCE_DIR}/cmake/ZrTestSuites.cmake")

function(expect_registration run)
  get_property(registered GLOBAL PROPERTY registered)
  get_property(warnings GLOBAL PROPERTY warnings)
  set(expected "fake:Fast;fake:Slow.A;fake:Slow.B;fake:Sources/Param.C/0")
  if(NOT registered STREQUAL expected)
    _message(FATAL_ERROR "${run}: registered [${registered}], expected [${expected}]")
  endif()
  set(expected "fake: SPLIT names Renamed, which is no suite of the program")
  if(NOT warnings STREQUAL expected)
    _message(FATAL_ERROR "${run}: warned [${warnings}], expected [${expected}]")
  endif()
  set_property(GLOBAL PROPERTY registered)
  set_property(GLOBAL PROPERTY warnings)
endfunction()

zr_add_suite_tests("${program}" fake "${WORK}" "Slow;Renamed;Sources/Param")
expect_registration("listed")
zr_add_suite_tests("${program}" fake "${WORK}" "Slow;Renamed;Sources/Param")
expect_registration("kept")
