// gauge-bench check: what a panel author got wrong in a panel.cfg, found by the panel model's
// reader and by running the panel's gauges of our modules on the bench.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/panel/panel.h"

namespace bench {

// Prints one "FILE:LINE: note|warning|error: message" line per finding, in the order of the
// lines (the reader's and the rules'). Returns 0 when there is nothing but notes, 1 with
// warnings, 2 with an error or a file that could not be read.
int check_panel(const panel::Panel& panel, std::ostream& out);

// What check_panel prints, as messages: the reader's and the rules', in the order of the lines.
std::vector<panel::Message> check_messages(const panel::Panel& panel);

// The same for a panel's text (tests, the guide's examples), with the bench's own modules.
int check_panel(const std::string& file, std::string_view text, std::ostream& out);

}  // namespace bench
