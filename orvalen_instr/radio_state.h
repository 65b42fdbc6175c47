// The radios' power and identifier-tone switches. They live in the module, not in the host: the
// radios' own switches write them, the engine start and shut-down gauges set and clear them, and
// the ADF/VOR indicators read them to decide whether their needles may move. All radios start
// switched on with their tones off.
#pragma once

namespace orvalen {

extern bool com_power;
extern bool nav_power;
extern bool nav_tone;
extern bool adf_power;
extern bool adf_tone;
extern bool xpdr_power;

}  // namespace orvalen
