# Run by CTest before the tests: one test per GoogleTest suite of a test program, named
# <folder>:<suite>. A sanitized program's start costs most of a second, so one process per test
# case would be most of the run. Suites named in `split` (slow ones, whose cases gain from
# running side by side) get one test per case instead, named <folder>:<suite>.<case>. The
# program's list is kept beside it until the program or this registration changes.
function(zr_add_suite_tests program prefix dir split)
  if(NOT EXISTS "${program}")
    add_test("${prefix}:NOT_BUILT" "${prefix}:NOT_BUILT")
    return()
  endif()
  set(kept "${program}.suites")
  if(NOT EXISTS "${kept}" OR "${program}" IS_NEWER_THAN "${kept}"
     OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${kept}")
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
    set(splitting OFF)
    foreach(line IN LISTS lines)
      # Suite lines start in the first column and end their name with a dot; cases are indented.
      if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
        list(FIND split "${suite}" found)
        if(found GREATER -1)
          set(splitting ON)
        else()
          set(splitting OFF)
          list(APPEND entries "${suite}")
        endif()
      elseif(splitting AND line MATCHES "^  ([^ ]+)")
        list(APPEND entries "${suite}.${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${kept}" "${entries}")
  endif()
  file(READ "${kept}" entries)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "\\.")
      set(filter "${entry}")
    else()
      set(filter "${entry}.*")
    endif()
    add_test("${prefix}:${entry}" "${program}" "--gtest_filter=${filter}")
    set_tests_properties("${prefix}:${entry}" PROPERTIES WORKING_DIRECTORY "${dir}")
  endforeach()
endfunction()
