// The host program's main window, which modules look up by class name.
#pragma once

namespace host {

inline constexpr const char* MAIN_WINDOW_CLASS = "FS98MAIN";

void create_main_window();

}  // namespace host
