# A program whose two files register one class name (first_file.cpp,
# second_file.cpp) refuses at registration: whatever it is asked, it names
# both files, exits with a failure and runs no test function.
foreach(args "TwiceRegisteredTest" "--list-ctest")
  execute_process(COMMAND ${PROGRAM} ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${args}: exited 0 with a class registered twice:\n${err}${out}")
  endif()
  if(NOT err MATCHES "TwiceRegisteredTest is registered twice" OR NOT err MATCHES "first_file\\.cpp"
     OR NOT err MATCHES "second_file\\.cpp")
    message(FATAL_ERROR "${args}: the refusal does not name the class and both files:\n${err}")
  endif()
  if("${out}${err}" MATCHES "class ran|PASS")
    message(FATAL_ERROR "${args}: a test ran before the refusal:\n${err}${out}")
  endif()
endforeach()
