# Checks that FILE is a PNG image: its eight-byte signature.
file(READ ${FILE} signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${FILE} is not a PNG (starts ${signature})")
endif()
