// Gauges that show nothing true without another gauge of their module on the same panel: the
// other one hands them module state no host value carries (fuel tank capacities, a radio's main
// switch). The catalogue runs a gauge with its companion and names it; check warns of a panel
// that has the gauge without one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Companion {
  std::string_view module;
  std::string_view gauge;
  std::vector<std::string_view> any_of;  // one of these, first the one the catalogue runs with
  std::string_view why;                  // what the companion gives, after "which"
};

// The companion of Module!Gauge (module names case-insensitive); null when it needs none.
const Companion* companion_of(std::string_view module, std::string_view gauge);

// Whether `gauges` (Module!Gauge as the panel names them) has one of the companion's gauges.
bool companion_present(const Companion& companion, const std::vector<std::string>& gauges);

}  // namespace bench
