# cpp-httplib for the Windows bench: Debian's package has a split header with a Linux library,
# so the whole single header is taken from the archive's source package, at configure time, into
# the build tree (never into the source tree). `apt-get source` needs the archive's source lines,
# which scripts/install-deps adds. Defines the target gauge_httplib.
set(httplib_dir ${CMAKE_BINARY_DIR}/_deps/cpp-httplib)
if(NOT EXISTS ${httplib_dir}/include/httplib.h)
  file(REMOVE_RECURSE ${httplib_dir}/source)
  file(MAKE_DIRECTORY ${httplib_dir}/source)
  execute_process(COMMAND apt-get source --download-only -qq cpp-httplib
    WORKING_DIRECTORY ${httplib_dir}/source RESULT_VARIABLE fetched OUTPUT_QUIET)
  file(GLOB dsc ${httplib_dir}/source/*.dsc)
  file(GLOB orig ${httplib_dir}/source/*.orig.tar.*)
  if(NOT fetched EQUAL 0 OR NOT orig)
    message(FATAL_ERROR "apt-get source cpp-httplib failed: the machine needs the archive's "
      "deb-src lines (scripts/install-deps adds them)")
  endif()
  # With Debian's patches where dpkg-source can apply them; the original tarball otherwise.
  execute_process(COMMAND dpkg-source -x ${dsc} unpacked
    WORKING_DIRECTORY ${httplib_dir}/source RESULT_VARIABLE unpacked OUTPUT_QUIET ERROR_QUIET)
  if(NOT unpacked EQUAL 0)
    file(MAKE_DIRECTORY ${httplib_dir}/source/unpacked)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${orig}
      WORKING_DIRECTORY ${httplib_dir}/source/unpacked)
  endif()
  file(GLOB_RECURSE header ${httplib_dir}/source/unpacked/httplib.h)
  list(FILTER header EXCLUDE REGEX "/(test|example|split)/")
  if(NOT header)
    message(FATAL_ERROR "no httplib.h in the cpp-httplib source package")
  endif()
  list(GET header 0 header)
  file(COPY ${header} DESTINATION ${httplib_dir}/include)
endif()
add_library(gauge_httplib INTERFACE)
target_include_directories(gauge_httplib SYSTEM INTERFACE ${httplib_dir}/include)
target_link_libraries(gauge_httplib INTERFACE ws2_32)

# nlohmann's JSON header, through a folder of its own (the whole of /usr/include would bring
# glibc's headers into a mingw build).
find_path(NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/_deps/json/include)
add_library(gauge_json INTERFACE)
target_include_directories(gauge_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/_deps/json/include)
