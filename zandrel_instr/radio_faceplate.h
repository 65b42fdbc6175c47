// What every radio faceplate of the module does alike: switches that move only from their other
// position and click when they do, the host's identifier audio held to the switches at every
// update, the power lamp, and the click sound each faceplate sets up for itself.
#pragma once

#include <cstdint>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/records.h"
#include "instruments/radio_frequency.h"
#include "sound/click.h"

namespace zandrel::radio {

using instruments::light_with_power;
using sound::ClickSound;

// Every faceplate clicks with the module's one sound.
inline constexpr std::uint32_t WAVE_CLICK = 10;

// A switch thrown to where it already stands does nothing and stays silent. True when it moved.
inline bool throw_switch(bool& position, bool on, ClickSound& sound) {
  if (position == on) return false;
  position = on;
  sound.play();
  return true;
}

// A click on one position of a switch: `Position` is the switch, `Sound` the click of the
// faceplate it is on.
template <bool& Position, ClickSound& Sound, bool On>
std::int32_t FSAPI switch_click(gauge::MOUSE_CLICK*, std::uint32_t) {
  throw_switch(Position, On, Sound);
  return 0;
}

// The identifier audio of a receiver with an ident switch. The main switch's picture holds it
// off while the set is off and on while both switches are on; the ident switch's picture holds
// it on while both are on and off while the ident switch is off. So while the set is on with
// its ident on, the host hears "on" twice per update, and while it is off, "off" at least once.
struct IdentAudio {
  std::uint32_t off;
  std::uint32_t on;
};

inline double main_switch_picture(bool main_switch, bool ident_switch, IdentAudio audio) {
  if (!main_switch) {
    gauge::trigger_key_event(audio.off);
    return 0;
  }
  if (ident_switch) gauge::trigger_key_event(audio.on);
  return 1;
}

inline double ident_switch_picture(bool main_switch, bool ident_switch, IdentAudio audio) {
  if (ident_switch) {
    if (main_switch) gauge::trigger_key_event(audio.on);
    return 1;
  }
  gauge::trigger_key_event(audio.off);
  return 0;
}

// The lamp: its picture while the set is on, nothing while it is off.
inline double power_lamp(bool main_switch) { return main_switch ? 0 : -1; }

// A digit drum: a strip of 28-pixel cells seen through a window one cell high, from the cell of
// 0 at the top to the cell of `last` at the bottom; the update callback gives the cell.
constexpr gauge::ELEMENT_MOVING_IMAGE digit_drum(std::int32_t strip, gauge::PIXPOINT position,
                                                 gauge::MODULE_VAR source, double last,
                                                 gauge::MovingImageCallback digit,
                                                 const gauge::FAILURE_RECORD* failures,
                                                 const gauge::ELEMENT_HEADER* const* above) {
  using namespace gauge;
  return {
      .header = declare::layer(ElementKind::moving_image, strip, position, declare::FLAGS_MOVING,
                               above, failures),
      .x = {declare::no_token, 0, 0},
      .x_callback = nullptr,
      .y = {source, 0, last},
      .y_callback = digit,
      .window = {18, 28},
  };
}

// A tuning knob, 30 pixels across, turned about its centre through a two-point table.
constexpr gauge::ELEMENT_NEEDLE tuning_knob(std::int32_t bitmap, gauge::PIXPOINT position,
                                            gauge::MODULE_VAR source, gauge::NeedleCallback value,
                                            const gauge::NONLINEARITY* table,
                                            const gauge::ELEMENT_HEADER* const* above) {
  using namespace gauge;
  return {
      .header = declare::layer(ElementKind::needle, bitmap, position, declare::FLAGS_MOVING, above),
      .source = source,
      .callback = value,
      .pivot = {15, 15},
      .table = table,
      .table_size = 2,
  };
}

}  // namespace zandrel::radio
