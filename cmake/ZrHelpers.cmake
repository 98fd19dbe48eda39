# zr_add_library(name [DIRS dir...] [LIBS lib...])
# A static library of every .cpp/.c directly in the given folders (default: the current one).
function(zr_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  # A folder without sources yet still gives a target that others can link.
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# Sets VAR=value entries in the test program itself, before main, so they hold however it is run.
function(zr_set_test_environment name)
  if(NOT ARGN)
    return()
  endif()
  set(body "")
  foreach(entry ${ARGN})
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} var)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${entry}" ${start} -1 value)
    string(APPEND body "    setenv(\"${var}\", \"${value}\", 1);\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT
    "#include <cstdlib>\nnamespace {\nconst bool environmentSet = [] {\n${body}    return true;\n}();\n}\n")
  target_sources(${name} PRIVATE ${file})
endfunction()

# zr_add_test(name [LIBS lib...] [ENV var=value...] [SPLIT suite...])
# One GoogleTest program from every .cpp in the current folder, run with the isolating main of
# tests/support (private HOME, TMPDIR and XDG folders), finding the modules in the build tree. CTest runs it a suite per process, and
# the SPLIT suites a case per process.
function(zr_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENV;SPLIT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE zr_test_support zr_build_tree_modules ${ARG_LIBS})
  zr_reuse_test_pch(${name})
  zr_set_test_environment(${name} ${ARG_ENV})
  zr_add_suite_tests_of(${name} "${ARG_SPLIT}")
endfunction()

# The test framework headers dominate compile time; every test program shares one precompiled
# copy of them (one per program costs 130 MB of disk each). Qt asks its users for -fPIC, so every
# test program is built with it and one header fits them all.
function(zr_reuse_test_pch name)
  target_compile_options(${name} PRIVATE -fPIC)
  target_precompile_headers(${name} REUSE_FROM zr_test_pch)
endfunction()

# Registers a test program's GoogleTest suites with CTest when the tests are run (see
# ZrTestSuites.cmake).
function(zr_add_suite_tests_of name split)
  string(REGEX REPLACE "^zr_(.*)_tests$" "\\1" prefix ${name})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
    "include([==[${PROJECT_SOURCE_DIR}/cmake/ZrTestSuites.cmake]==])
zr_add_suite_tests([==[$<TARGET_FILE:${name}>]==] [==[${prefix}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]
  [==[${split}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# zr_add_benchmark(name [LIBS lib...])
# One Google Benchmark program from every .cpp in the current folder, finding the modules in the
# build tree.
function(zr_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main zr_build_tree_modules ${ARG_LIBS})
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt, in the order given
# first, then the rest alphabetically.
function(zr_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  set(ordered ${ARGN})
  foreach(child ${children})
    if(NOT child IN_LIST ordered)
      list(APPEND ordered ${child})
    endif()
  endforeach()
  foreach(child ${ordered})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# With ZR_SHARED_PCH, every C++ target that has no precompiled header of its own parses the
# standard headers most sources include from one copy precompiled once (most of a source's compile
# time at -O0 is parsing them). Executables are built position-independent like the libraries, or
# the one header would not fit them. Off by default, so ordinary builds still prove that every
# source includes what it uses.
function(zr_share_precompiled_headers)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zr_std_pch.cpp
    CONTENT "// Owns the shared precompiled standard headers.\n")
  add_library(zr_std_pch STATIC ${PROJECT_BINARY_DIR}/zr_std_pch.cpp)
  target_precompile_headers(zr_std_pch PRIVATE
    <algorithm> <array> <atomic> <bit> <charconv> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory>
    <mutex> <optional> <set> <span> <sstream> <string> <string_view> <thread> <unordered_map>
    <utility> <vector>)
  zr_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    zr_reuse_std_pch(${target})
  endforeach()
endfunction()

function(zr_targets_under dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    zr_targets_under(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(zr_reuse_std_pch target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
     OR target STREQUAL zr_std_pch)
    return()
  endif()
  get_target_property(own ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(hidden ${target} CXX_VISIBILITY_PRESET)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  # A header precompiled with other visibility does not fit (only the small modules hide theirs).
  if(own OR reused OR hidden OR NOT sources)
    return()
  endif()
  if(type STREQUAL EXECUTABLE)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  target_precompile_headers(${target} REUSE_FROM zr_std_pch)
endfunction()

# zr_add_to_every_program(objects dir): every executable defined in dir or below it links the
# object library objects.
function(zr_add_to_every_program objects dir)
  zr_targets_under(${dir} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
    endif()
  endforeach()
endfunction()
