#===- ZorTestStep.cmake - One step of a test script ------------------------===#
#
# Included by the test scripts that ctest runs with `cmake -P`
# (tests/interface/InstallConsumer.cmake, tests/embedding/EmbeddingTest.cmake).
#
#===----------------------------------------------------------------------===#

# Runs a command and stops the test when it fails; its standard output goes
# to the variable named by OUTPUT, if given.
function(step Title)
  cmake_parse_arguments(ARG "" "OUTPUT" "COMMAND" ${ARGN})
  message(STATUS "${Title}")
  execute_process(COMMAND ${ARG_COMMAND} RESULT_VARIABLE Result
                  OUTPUT_VARIABLE Out ERROR_VARIABLE Err)
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "${Title}: failed (${Result})\n${Out}\n${Err}")
  endif()
  if(ARG_OUTPUT)
    set(${ARG_OUTPUT} "${Out}" PARENT_SCOPE)
  endif()
endfunction()
