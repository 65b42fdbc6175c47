# Warnings are errors in the project's own code. GCC 12 at -O3 reports string concatenation and
# vector insertion inside libstdc++ as overlapping or overflowing copies (-Wrestrict,
# -Wstringop-overflow), known false alarms of that compiler: they stay off.
function(gauge_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
                                           -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
  endif()
endfunction()

# A gauge module: a shared library that exports Linkage and ImportTable and nothing else.
function(gauge_module target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  gauge_warnings(${target})
  target_link_libraries(${target} PRIVATE frame)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_MODULE_DIR})
  if(WIN32)
    # The .def file names exactly the two exports, undecorated.
    set(GAUGE_MODULE_FILE ${ARG_NAME}.gau)
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.def)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/module.def.in ${def} @ONLY)
    target_sources(${target} PRIVATE ${def} ${PROJECT_SOURCE_DIR}/frame/src/library_entry.cpp)
    set_target_properties(${target} PROPERTIES SUFFIX ".gau")
    # Sections start on page boundaries in the file as in memory, so that a loader can map the
    # pictures in place rather than read megabytes of them at every load.
    target_link_options(${target} PRIVATE -Wl,--file-alignment,4096)
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
      ${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
  endif()
endfunction()

# Embeds the resources a listing names into a module: on Windows as BITMAP and WAVE resources
# with the version resource, compiled by windres; on Linux as the module's resource section,
# which the module and its host read in place.
function(gauge_module_resources target)
  cmake_parse_arguments(ARG "" "LISTING" "DEPENDS" ${ARGN})
  if(WIN32)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
    add_custom_command(OUTPUT ${rc}
      COMMAND ${CMAKE_COMMAND} -DLISTING=${ARG_LISTING} -DOUT=${rc}
              -P ${PROJECT_SOURCE_DIR}/cmake/module_rc.cmake
      DEPENDS ${ARG_LISTING} ${PROJECT_SOURCE_DIR}/cmake/module_rc.cmake ${ARG_DEPENDS}
      COMMENT "Writing the resource script of ${target}")
    target_sources(${target} PRIVATE ${rc})
    return()
  endif()
  set(section ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.bin)
  set(assembly ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.S)
  add_custom_command(OUTPUT ${section}
    COMMAND gauge-pack-resources ${ARG_LISTING} ${section}
    DEPENDS gauge-pack-resources ${ARG_LISTING} ${ARG_DEPENDS}
    COMMENT "Packing the resources of ${target}")
  file(WRITE ${assembly}
    ".section .gauge_resources,\"a\"\n.balign 16\n.incbin \"${section}\"\n"
    ".section .note.GNU-stack,\"\",@progbits\n")
  target_sources(${target} PRIVATE ${assembly})
  set_source_files_properties(${assembly} PROPERTIES OBJECT_DEPENDS ${section})
  target_link_libraries(${target} PRIVATE gauge_platform)
endfunction()
