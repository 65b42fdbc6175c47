# Runs COMMAND with ARGS and checks its exit status (EXIT), that its error output holds STDERR
# and that its output or error output holds REPORT (each when given).
execute_process(COMMAND ${COMMAND} ${ARGS} RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_VARIABLE output)
if(NOT status EQUAL EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\n${output}${errors}")
endif()
if(DEFINED STDERR)
  string(FIND "${errors}" "${STDERR}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "error output lacks \"${STDERR}\":\n${errors}")
  endif()
endif()
if(DEFINED REPORT)
  string(FIND "${output}${errors}" "${REPORT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the run does not report \"${REPORT}\":\n${output}${errors}")
  endif()
endif()
