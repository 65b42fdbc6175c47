# Runs COMMAND with ARGS and checks its exit status (EXIT) and that its error output holds
# STDERR.
execute_process(COMMAND ${COMMAND} ${ARGS} RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_VARIABLE output)
if(NOT status EQUAL EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\n${output}${errors}")
endif()
string(FIND "${errors}" "${STDERR}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "error output lacks \"${STDERR}\":\n${errors}")
endif()
