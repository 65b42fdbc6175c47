# A picture test from end to end, in DIR: a missing picture fails and writes the actual one;
# --update-pictures writes both; an unchanged gauge passes; a moved needle fails with the actual
# and difference pictures beside, and --update-pictures makes it pass again.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
file(READ ${TEMPLATE} template)

function(write_script altitude)
  string(REPLACE "@ALTITUDE@" "${altitude}" text "${template}")
  file(WRITE ${DIR}/altimeter.scenario "${text}")
endfunction()

# run(EXIT STATUS [OUTPUT TEXT...] [ARGS...]): the bench's run, its status, and texts its output
# must hold.
function(run status)
  cmake_parse_arguments(ARG "" "" "HOLDS;ARGS" ${ARGN})
  execute_process(COMMAND ${BENCH} run altimeter.scenario ${ARG_ARGS} WORKING_DIRECTORY ${DIR}
                  RESULT_VARIABLE got OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT got EQUAL status)
    message(FATAL_ERROR "exit status ${got}, expected ${status}:\n${output}${errors}")
  endif()
  foreach(text IN LISTS ARG_HOLDS)
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the output lacks \"${text}\":\n${output}${errors}")
    endif()
  endforeach()
endfunction()

function(require_files)
  foreach(name IN LISTS ARGN)
    if(NOT EXISTS ${DIR}/${name})
      message(FATAL_ERROR "${name} was not written")
    endif()
  endforeach()
endfunction()

function(require_no_files)
  foreach(name IN LISTS ARGN)
    if(EXISTS ${DIR}/${name})
      message(FATAL_ERROR "${name} is still there")
    endif()
  endforeach()
endfunction()

write_script(1250)
run(1 HOLDS "altimeter.scenario:9: picture altimeter.png missing; wrote altimeter.actual.png"
            "0 passed, 2 failed, 0 skipped")
require_files(altimeter.actual.png window.actual.png)
require_no_files(altimeter.png window.png)

run(0 ARGS --update-pictures HOLDS "2 pictures changed" "2 passed, 0 failed, 0 skipped")
require_files(altimeter.png window.png)
require_no_files(altimeter.actual.png window.actual.png)
run(0 HOLDS "2 passed, 0 failed, 0 skipped")
run(0 ARGS --update-pictures HOLDS "0 pictures changed")

# The hands move: both pictures differ, where the needles were and are.
write_script(3600)
run(1 HOLDS "altimeter.scenario:9: picture differs: " "pixels beyond 0 in ("
            "altimeter.scenario:10: picture differs: " "pixels beyond 2 in (" ", more than 0.1%"
            "0 passed, 2 failed, 0 skipped")
require_files(altimeter.actual.png altimeter.diff.png window.actual.png window.diff.png)
file(SHA256 ${DIR}/altimeter.png before)
run(0 ARGS --update-pictures HOLDS "2 pictures changed")
file(SHA256 ${DIR}/altimeter.png after)
if(before STREQUAL after)
  message(FATAL_ERROR "--update-pictures left altimeter.png as it was")
endif()
run(0 HOLDS "2 passed, 0 failed, 0 skipped")
require_no_files(altimeter.actual.png altimeter.diff.png window.actual.png window.diff.png)

# At night the same gauge is another picture.
run(1 ARGS --night HOLDS "altimeter.scenario:9: picture differs: ")
