// gauge-bench check: what a panel author got wrong in a panel.cfg, found by loading its modules
// and running its gauges on the bench.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace bench {

// Prints one "FILE:LINE: warning|error: message" line per mistake, in the order of the lines.
// Returns 0 when there is none, 1 with warnings only, 2 with an error.
int check_panel(const std::string& file, std::string_view text, std::ostream& out);

}  // namespace bench
