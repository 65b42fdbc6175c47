#include "instruments/panel_toggle.h"

#include "frame/host_calls.h"
#include "frame/parameters.h"

namespace instruments {

void toggle_install(gauge::GAUGEHDR* gauge, const PictureRange& pictures) {
  gauge::parameters::picture_and_help_keys(gauge, pictures.lowest, pictures.highest);
  // The user-data word marks the first install, so a window is closed once per placement.
  if (gauge->user_data == 0) {
    gauge::parameters::auto_close(gauge->parameters);
    gauge->user_data = 1;
  }
}

bool toggle_press(const gauge::GAUGEHDR* gauge) {
  if (gauge::parameters::window_actions(gauge->parameters)) return true;
  // An unconfigured button still works: it toggles the main panel.
  gauge::panel_window_toggle(0);
  return false;
}

std::int32_t FSAPI toggle_click(gauge::MOUSE_CLICK* click, std::uint32_t) {
  toggle_press(click->gauge);
  return 0;
}

}  // namespace instruments
