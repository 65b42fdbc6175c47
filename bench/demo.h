// What every gauge shows, in words: the demo of a bench without a renderer.
#pragma once

#include <ostream>
#include <string>

#include "bench/scenario.h"

namespace bench {

// Panel cycles a panel at rest runs before its picture is taken: a second of the simulator's.
// A gauge may move for a few cycles after it comes up (a spring rocker that finds its variable
// away from where it started shows itself pushed for six), and a picture of the panel at rest
// shows it settled.
inline constexpr int SETTLE_CYCLES = 18;

void describe(host::Host& host, std::ostream& out);

}  // namespace bench
