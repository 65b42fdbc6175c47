# Runs COMMAND with ARGS in the current directory and checks its exit status (EXIT) and that its
# output is exactly the file EXPECTED (nothing at all when EXPECTED is not given).
execute_process(COMMAND ${COMMAND} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
set(expected "")
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} expected)
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the output differs; expected:\n${expected}\ngot:\n${output}${errors}")
endif()
if(NOT status EQUAL EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\n${errors}")
endif()
