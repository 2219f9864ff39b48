# Run after a Qt Test program is built (tests/CMakeLists.txt): asks the
# program for its test functions (`--list-ctest`, support/test_program_main.cpp)
# and each class that runs a function's rows apart for those rows (Qt Test's
# own `-datatags`), and writes the tests for the test runner:
#   <file>/<function>         program <Class> <function>         every row of one function
#   <file>/<function>:<tag>   program <Class> <function>:<tag>   one row
# One test a function lets the runner spread a long class over the cores.
# Reads TEST_PROGRAM, TEST_SETTINGS (a file setting test_environment and
# test_working_directory) and writes TEST_LIST_FILE.
cmake_minimum_required(VERSION 3.20)
include(${TEST_SETTINGS})

# The rows are only listed, never run; Qt's caches live until exit, so the
# sanitizers' leak check is not this step's subject.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)

function(run_program out)
  execute_process(COMMAND ${TEST_PROGRAM} ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " args)
    message(FATAL_ERROR "${TEST_PROGRAM} ${args} failed (${rc}):\n${errors}${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

set(script "# Written by support/discover_test_classes.cmake from ${TEST_PROGRAM} --list-ctest.\n")
function(add_listed_test name)
  list(JOIN ARGN "]==] [==[" args)
  string(APPEND script "add_test([==[${name}]==] [==[${TEST_PROGRAM}]==] [==[${args}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${test_working_directory}]==]"
         " ENVIRONMENT [==[${test_environment}]==])\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

# The rows of one function that runs them apart; each tag names a test, so
# it must be a plain word, once in its function.
function(add_row_tests name class function)
  run_program(tags ${class} -datatags)
  string(REPLACE "\n" ";" tag_lines "${tags}")
  set(seen "")
  foreach(tag_line IN LISTS tag_lines)
    # <qualified class> <function> <tag>
    if(NOT tag_line MATCHES "^[^ ]+ ([A-Za-z0-9_]+) (.+)$" OR NOT CMAKE_MATCH_1 STREQUAL function)
      continue()
    endif()
    set(tag "${CMAKE_MATCH_2}")
    if(NOT tag MATCHES "^[A-Za-z0-9_.-]+$" OR tag IN_LIST seen)
      message(FATAL_ERROR "${name}: the row \"${tag}\" of ${function} cannot name a test of its own "
                          "(letters, digits, _ . - only, each tag once in its function)")
    endif()
    list(APPEND seen "${tag}")
    add_listed_test(${name}/${function}:${tag} ${class} ${function}:${tag})
  endforeach()
  if(NOT seen)
    message(FATAL_ERROR "${name}: ${function} runs its rows apart, but ${class} -datatags lists no row of it")
  endif()
  set(script "${script}" PARENT_SCOPE)
endfunction()

run_program(listing --list-ctest)
string(REPLACE "\n" ";" lines "${listing}")
set(classes "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # <test name> <class> <function> <rows|whole>
  string(REPLACE " " ";" fields "${line}")
  list(POP_FRONT fields name class function how)
  list(APPEND classes ${class})
  list(APPEND functions_of_${class} ${function})
  if(how STREQUAL "rows")
    add_row_tests(${name} ${class} ${function})
  else()
    add_listed_test(${name}/${function} ${class} ${function})
  endif()
endforeach()

# A function that the listing missed would never run: each class's tests
# must be exactly the functions Qt Test itself runs of it.
list(REMOVE_DUPLICATES classes)
foreach(class IN LISTS classes)
  run_program(own ${class} -functions)
  string(REGEX REPLACE "\\(\\)" "" own "${own}")
  string(REGEX REPLACE "[\r\n]+" ";" own "${own}")
  list(FILTER own INCLUDE REGEX "^[A-Za-z0-9_]+$")
  if(NOT own STREQUAL functions_of_${class})
    message(FATAL_ERROR "${class}: the tests listed (${functions_of_${class}}) are not the functions "
                        "Qt Test runs (${own})")
  endif()
endforeach()
file(WRITE ${TEST_LIST_FILE} "${script}")
