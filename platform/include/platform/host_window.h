// The host program as a module sees it on Linux: its top-level windows, found by class name as
// FindWindowA finds them, and the file name of its executable, as GetModuleFileNameA gives it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A top-level window; 0 is none.
using WindowHandle = std::uintptr_t;

// The host creates its main window here before any gauge is installed; modules look it up by
// its class name. Class names match regardless of case, as the system's do.
WindowHandle create_window(const char* class_name, const char* title);
void destroy_window(WindowHandle window);
bool window_exists(WindowHandle window);
// The first window of that class still open, whatever its title; 0 when there is none.
WindowHandle find_window(const char* class_name);

// The full path of the host program's executable, with its terminator, in `path`. Returns its
// length, or 0 when it is unknown or does not fit in `capacity` bytes.
std::size_t host_program_path(char* path, std::size_t capacity);
// For tests: the host program is `path` from now on; null goes back to the real one.
void set_host_program_path(const char* path);

}  // namespace platform
