// What the simulated aircraft does with the key events the modules send, when the bench asks for
// it: a clicked switch really flips, a knob really turns, a window really opens.
#pragma once

#include <cstdint>

namespace host {

class Aircraft;

// The effect of one event on the aircraft's tokens; false for an event without one here.
// Window events are the host's (Host::apply_window_event).
bool apply_event(Aircraft& aircraft, std::uint32_t event, std::uint32_t value);

// One panel cycle's time, 1/18 s: simulation time (token 604) grows and the clock (token 557)
// runs on, round midnight.
void advance_time(Aircraft& aircraft);

}  // namespace host
