# Writes a module's resource script: one BITMAP per picture and one WAVE per sound of the art
# listing (LISTING), and the version resource. Run at build time: cmake -DLISTING=... -DOUT=... -P
file(STRINGS ${LISTING} lines)
get_filename_component(dir ${LISTING} DIRECTORY)
set(rc "// Generated from ${LISTING}\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^(BITMAP|WAVE)[ \t]+([0-9]+)[ \t]+(.+)$")
    string(APPEND rc "${CMAKE_MATCH_2} ${CMAKE_MATCH_1} \"${dir}/${CMAKE_MATCH_3}\"\n")
  endif()
endforeach()
string(APPEND rc [[
1 VERSIONINFO
FILEVERSION 1,0,0,0
PRODUCTVERSION 1,0,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "Flight Simulator 2004 Gauge"
      VALUE "FileVersion", "1.0.0"
      VALUE "ProductVersion", "1.0.0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]])
file(WRITE ${OUT}.new "${rc}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
