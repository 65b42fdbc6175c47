# The Windows bench's live panel (gauge-bench-serve.exe) with mingw-w64's posix-thread compiler:
# std::thread and std::mutex, which the win32-thread compiler lacks. The modules stay on the
# win32-thread compiler, in the windows preset's tree.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
