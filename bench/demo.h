// What every gauge shows, in words: the demo of a bench without a renderer.
#pragma once

#include <ostream>
#include <string>

#include "bench/scenario.h"

namespace bench {

void describe(host::Host& host, std::ostream& out);

}  // namespace bench
