// The built-in demo: both modules' gauges at one flight state.
#pragma once

#include <ostream>
#include <string>

#include "bench/scenario.h"

namespace bench {

// The demo scenario, and a description of what every gauge shows once it has run.
const char* demo_scenario();
void describe(host::Host& host, std::ostream& out);

}  // namespace bench
