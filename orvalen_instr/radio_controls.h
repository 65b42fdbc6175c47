// What every radio of the module does alike: its main switch, its power lamp and switch icon,
// the "on"/"off" of its tooltips, a readout that lights for a while after its button is
// clicked, and drums that are lit while the set is on.
#pragma once

#include <cstdint>

#include "frame/host_values.h"
#include "frame/records.h"
#include "instruments/radio_frequency.h"
#include "orvalen_instr/click_sound.h"

namespace orvalen::radio {

// The electrical voltage the main switches need: a set switches on only above 20 volts.
inline constexpr std::uint32_t BUS_VOLTAGE = 755;
inline constexpr double SWITCH_ON_VOLTS = 20;

// The panel updates a readout stays lit after a click on its button.
inline constexpr int READOUT_LIT_UPDATES = 60;

// The bus voltage as a main switch reads it, at the click.
inline double bus_voltage() { return gauge::looked_up(BUS_VOLTAGE); }

// A click on a main switch: a set that is on goes off; one that is off comes on only above 20
// volts. Every change clicks; a switch-on refused for want of voltage does nothing, silently.
inline void throw_main_switch(bool& power, double volts, ClickSound& sound) {
  if (power) {
    power = false;
  } else if (volts > SWITCH_ON_VOLTS) {
    power = true;
  } else {
    return;
  }
  sound.play();
}

// The power lamp: picture 0 while on, nothing while off.
inline double lamp(bool power) { return power ? 0 : -1; }

inline const char* on_off(bool flag) { return flag ? "on" : "off"; }

// A readout is dark while its set is off; while on, it shows for as long as its timer runs,
// one update at a time.
inline void light_readout(gauge::ELEMENT_HEADER& readout, bool power, int& timer) {
  if (power && timer > 0) {
    --timer;
    readout.image_flags &= ~gauge::IMAGE_HIDDEN;
  } else {
    readout.image_flags |= gauge::IMAGE_HIDDEN;
  }
}

// A drum or digit is lit with its set, and never carries the host's high bit.
using instruments::light_with_power;

}  // namespace orvalen::radio
