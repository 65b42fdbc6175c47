# Renders the guide's pictures afresh into OUT (emptied first): BENCH catalogue MODULES --pictures.
file(REMOVE_RECURSE ${OUT})
string(REPLACE "," ";" MODULES "${MODULES}")
execute_process(COMMAND ${BENCH} catalogue ${MODULES} --pictures ${OUT} RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the catalogue failed (${status}):\n${errors}")
endif()
