#include "host/platform_link.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include "host/host.h"

namespace host {

// The simulator's own main window: modules find their host (and bind their sound device to it)
// by its class name, so it exists before any gauge is installed.
void connect_platform(Host&) {
#if defined(_WIN32)
  static HWND window = nullptr;
  if (window != nullptr) return;
  WNDCLASSA type{};
  type.lpfnWndProc = DefWindowProcA;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = MAIN_WINDOW_CLASS;
  RegisterClassA(&type);
  window = CreateWindowExA(0, MAIN_WINDOW_CLASS, "gauge-bench", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                           nullptr, nullptr, type.hInstance, nullptr);
#endif
}

}  // namespace host
