// The configurable panel-toggle buttons that both modules carry: a small button whose parameter
// string says which windows it opens, closes or toggles and which view it selects. The modules
// differ only in the pictures a panel author may choose from.
#pragma once

#include <cstdint>

#include "frame/records.h"

namespace instruments {

// The pictures a button's "b" key may choose: from `lowest` to `highest` in steps of 10.
struct PictureRange {
  std::int32_t lowest;
  std::int32_t highest;
};

// At install: the picture and help keys every time, the auto-close key only the first time a
// placement is installed (its user-data word remembers it).
void toggle_install(gauge::GAUGEHDR* gauge, const PictureRange& pictures);

// The button's gauge callback, for a module's picture range.
template <const PictureRange& Pictures>
void FSAPI toggle_callback(gauge::GAUGEHDR* gauge, std::int32_t service, std::uintptr_t) {
  if (service == gauge::SERVICE_PRE_INSTALL) toggle_install(gauge, Pictures);
}

// Runs the button's window actions; an unconfigured button toggles the main panel. Returns
// whether the button was configured.
bool toggle_press(const gauge::GAUGEHDR* gauge);

// The button's mouse callback.
std::int32_t FSAPI toggle_click(gauge::MOUSE_CLICK* click, std::uint32_t flags);

}  // namespace instruments
