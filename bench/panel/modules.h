// Where the model finds the modules a panel names, and what their gauge tables say.
#pragma once

#include <string>
#include <vector>

#include "bench/panel/panel.h"

namespace bench::panel {

// Sets each gauge's module file, status and resolved size: the panel's folder first, then the
// --gauges folders, then the bench's own modules, names compared as a case-insensitive file
// system compares them.
void resolve_gauges(Panel& panel, const LoadOptions& options);

// " (did you mean NAME?)" for the closest of `names` when it is close enough to be a slip;
// empty otherwise. Its work is bounded whatever the length of `name`.
std::string did_you_mean(const std::string& name, const std::vector<std::string>& names);

}  // namespace bench::panel
