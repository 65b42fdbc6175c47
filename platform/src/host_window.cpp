#include "platform/host_window.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/failures.h"

namespace platform {
namespace {

struct Window {
  WindowHandle handle;
  std::string class_name;
  std::string title;
};

// Handles start well above 0 so that a stray small integer is never taken for a window.
WindowHandle next_handle = 0x10000;
std::vector<Window> windows;
std::optional<std::string> pretended_path;

}  // namespace

WindowHandle create_window(const char* class_name, const char* title) {
  if (class_name == nullptr) return 0;
  windows.push_back({next_handle, class_name, title != nullptr ? title : ""});
  next_handle += 0x10;
  return windows.back().handle;
}

void destroy_window(WindowHandle window) {
  std::erase_if(windows, [&](const Window& w) { return w.handle == window; });
}

bool window_exists(WindowHandle window) {
  for (const Window& w : windows) {
    if (w.handle == window) return true;
  }
  return false;
}

WindowHandle find_window(const char* class_name) {
  if (class_name == nullptr || failure_due(Failure::find_window)) return 0;
  for (const Window& w : windows) {
    if (strcasecmp(w.class_name.c_str(), class_name) == 0) return w.handle;
  }
  return 0;
}

std::size_t host_program_path(char* path, std::size_t capacity) {
  if (path == nullptr || capacity == 0) return 0;
  if (pretended_path) {
    if (pretended_path->size() >= capacity) return 0;
    std::memcpy(path, pretended_path->c_str(), pretended_path->size() + 1);
    return pretended_path->size();
  }
  // readlink does not terminate and truncates silently: a link that fills the buffer may have
  // been cut short.
  const ssize_t length = readlink("/proc/self/exe", path, capacity);
  if (length <= 0 || static_cast<std::size_t>(length) >= capacity) return 0;
  path[length] = '\0';
  return static_cast<std::size_t>(length);
}

void set_host_program_path(const char* path) {
  if (path == nullptr) {
    pretended_path.reset();
  } else {
    pretended_path = path;
  }
}

}  // namespace platform
