# The test panels copied to DEST with their background bitmaps, which MAKE writes there.
file(REMOVE_RECURSE ${DEST})
file(COPY ${SOURCE}/Aircraft DESTINATION ${DEST})
execute_process(COMMAND ${MAKE} ${DEST}/Aircraft RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the bitmaps were not written")
endif()
