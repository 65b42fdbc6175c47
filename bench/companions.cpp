/*
 * Looks gauges up in a fixed table of gauges that depend on another one of their module, and tests
 * a panel's gauge list against the entry found. A caller gets an entry from companion_of first
 * and, when it is not null, passes it to companion_present.
 */
#include "bench/companions.h"

#include <algorithm>
#include <cctype>

namespace bench {
namespace {

// Built on the first call and constant afterwards, so the pointers companion_of returns stay valid
// while the program runs.
const std::vector<Companion>& companions() {
  static const std::vector<Companion> all = {
      {"Orvalen_Instr",
       "Fuel_Quantity",
       {"Engine_On", "Engine_Off"},
       "hands it the fuel tanks' capacities: without it every tank reads empty"},
      {"Zandrel_Instr",
       "ADF_Indicator",
       {"Old_ADF"},
       "has the ADF's main switch: without it the needle rests at three o'clock"},
      {"Zandrel_Instr",
       "VOR1_Indicator",
       {"Old_NAV1", "Old_NAV"},
       "has the first NAV receiver's main switch: without it the flags stay striped and the "
       "needles centred"},
  };
  return all;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The gauge name must match exactly, case included; only the module name is compared loosely.
const Companion* companion_of(std::string_view module, std::string_view gauge) {
  for (const Companion& c : companions()) {
    if (same_name(c.module, module) && c.gauge == gauge) return &c;
  }
  return nullptr;
}

bool companion_present(const Companion& companion, const std::vector<std::string>& gauges) {
  return std::any_of(gauges.begin(), gauges.end(), [&](const std::string& placed) {
    // Orvalen_Instr!Engine_On splits at index 13. A name without the mark has no module and cannot
    // match.
    const std::size_t bang = placed.find('!');
    if (bang == std::string::npos) return false;
    const std::string_view module = std::string_view(placed).substr(0, bang);
    const std::string_view gauge = std::string_view(placed).substr(bang + 1);
    return same_name(module, companion.module) &&
           std::find(companion.any_of.begin(), companion.any_of.end(), gauge) !=
               companion.any_of.end();
  });
}

}  // namespace bench
