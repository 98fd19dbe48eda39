# Run by CTest before the tests: one test per GoogleTest suite of a test program, named
# <folder>:<suite>. A sanitized program's start costs most of a second, so one process per test
# case would be most of the run. Suites named in `split` (slow ones, whose cases gain from
# running side by side) run in up to `zr_split_shards` shards instead, named
# <folder>:<suite>/<shard>: as many processes as the run has processors (at most eight), not one
# per case, so a machine of two processors does not pay for starts it cannot run side by side.
# The program's list is kept beside it until the program or this registration changes. A name in
# `split` that matches no suite (a suite renamed or removed) is warned of on every run.
# This file, for its functions: inside them CMAKE_CURRENT_LIST_FILE names the caller's.
set(zr_test_suites_file "${CMAKE_CURRENT_LIST_FILE}")
if(NOT DEFINED zr_split_shards)
  # nproc counts the processors this run may use (taskset), not the machine's.
  execute_process(COMMAND nproc OUTPUT_VARIABLE zr_split_shards OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT zr_split_shards MATCHES "^[1-9][0-9]*$" OR zr_split_shards GREATER 8)
    set(zr_split_shards 8)
  endif()
endif()
# A split suite's entry, "<suite>/cases=<n>".
macro(zr_end_split_suite entries splitting suite cases)
  # CTest reads this with no policies set: compared as strings, not as constants.
  if("${splitting}" STREQUAL "ON")
    list(APPEND ${entries} "${suite}/cases=${cases}")
  endif()
endmacro()

function(zr_add_suite_tests program prefix dir split)
  if(NOT EXISTS "${program}")
    add_test("${prefix}:NOT_BUILT" "${prefix}:NOT_BUILT")
    return()
  endif()
  set(kept "${program}.suites")
  set(unmatched_file "${program}.unmatched-split")
  if(NOT EXISTS "${kept}" OR NOT EXISTS "${unmatched_file}" OR "${program}" IS_NEWER_THAN "${kept}"
     OR "${zr_test_suites_file}" IS_NEWER_THAN "${kept}")
    execute_process(COMMAND "${program}" --gtest_list_tests WORKING_DIRECTORY "${dir}"
                    TIMEOUT 300 OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      # Fails visibly instead of running no tests.
      add_test("${prefix}:LIST_FAILED" "${program}" --gtest_list_tests)
      return()
    endif()
    # Brackets and semicolons in parameter comments would confuse CMake's lists.
    string(REGEX REPLACE "[][;]" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(entries)
    set(unmatched ${split})
    set(splitting OFF)
    set(suite "")
    set(cases 0)
    foreach(line IN LISTS lines)
      # Suite lines start in the first column and end their name with a dot; cases are indented.
      if(line MATCHES "^([^ #][^ ]*)\\.")
        zr_end_split_suite(entries "${splitting}" "${suite}" ${cases})
        set(suite "${CMAKE_MATCH_1}")
        set(cases 0)
        list(REMOVE_ITEM unmatched "${suite}")
        list(FIND split "${suite}" found)
        if(found GREATER -1)
          set(splitting ON)
        else()
          set(splitting OFF)
          list(APPEND entries "${suite}")
        endif()
      elseif(splitting AND line MATCHES "^  ([^ ]+)")
        math(EXPR cases "${cases} + 1")
      endif()
    endforeach()
    zr_end_split_suite(entries "${splitting}" "${suite}" ${cases})
    file(WRITE "${unmatched_file}" "${unmatched}")
    file(WRITE "${kept}" "${entries}")
  endif()
  file(READ "${unmatched_file}" unmatched)
  foreach(name IN LISTS unmatched)
    message(WARNING "${prefix}: SPLIT names ${name}, which is no suite of the program")
  endforeach()
  file(READ "${kept}" entries)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^(.*)/cases=([0-9]+)$")
      # No more shards than the suite has cases.
      set(shards ${zr_split_shards})
      if(CMAKE_MATCH_2 LESS shards)
        set(shards ${CMAKE_MATCH_2})
      endif()
      zr_add_shard_tests("${program}" "${prefix}" "${dir}" "${CMAKE_MATCH_1}" ${shards})
    else()
      add_test("${prefix}:${entry}" "${program}" "--gtest_filter=${entry}.*")
      set_tests_properties("${prefix}:${entry}" PROPERTIES WORKING_DIRECTORY "${dir}")
    endif()
  endforeach()
endfunction()

# One test per shard of a suite, each running every shards-th case (GoogleTest's own sharding).
function(zr_add_shard_tests program prefix dir suite shards)
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name "${prefix}:${suite}/${index}")
    add_test("${name}" "${program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${dir}" ENVIRONMENT
                         "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
