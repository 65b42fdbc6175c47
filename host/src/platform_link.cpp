#include "host/platform_link.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>

#include "platform/host_window.h"
#include "platform/sound_device.h"
#endif

#include "host/host.h"

namespace host {
namespace {

#if !defined(_WIN32)
// Every play a module asks of its sound device shows as "play:N", N the buffer's resource. The
// host of the moment takes it: hosts come and go within one process, the platform stays.
void record_play(void*, std::uint32_t resource_id) {
  if (Host* host = Host::current()) host->record({Event::Kind::sound, resource_id});
}
#endif

}  // namespace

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
#else
  static const platform::WindowHandle window =
      platform::create_window(MAIN_WINDOW_CLASS, "gauge-bench");
  (void)window;
  // The bench runs where there is no sound card: unless the user chose an OpenAL backend, the
  // device mixes into nothing, in real time, so sounds still start, play and end. This must
  // come before the first device opens: OpenAL reads its settings once.
  if (std::getenv("ALSOFT_DRIVERS") == nullptr && std::getenv("ALSOFT_CONF") == nullptr) {
    setenv("ALSOFT_DRIVERS", "null", 0);
  }
  platform::set_play_observer(record_play, nullptr);
#endif
}

}  // namespace host
