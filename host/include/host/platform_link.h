// What ties the host to the platform services its modules use: the host program's main window,
// which modules look up by class name, and the sound device whose plays the host observes.
#pragma once

namespace host {

class Host;

inline constexpr const char* MAIN_WINDOW_CLASS = "FS98MAIN";

// Called once by every host, before any gauge is installed.
void connect_platform(Host& host);

}  // namespace host
