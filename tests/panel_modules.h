// For tests that load panels: this build's two modules, found by name as the bench finds its own.
// The test's target defines ORVALEN_MODULE and ZANDREL_MODULE as the modules' files.
#pragma once

#include <string>
#include <vector>

#include "bench/panel/panel.h"

namespace test_panels {

inline std::string module_file(const std::string& name) {
  if (name == "Orvalen_Instr") return ORVALEN_MODULE;
  if (name == "Zandrel_Instr") return ZANDREL_MODULE;
  return {};
}

inline bench::panel::LoadOptions options() {
  bench::panel::LoadOptions o;
  o.resolve = module_file;
  o.names = [] { return std::vector<std::string>{"Orvalen_Instr", "Zandrel_Instr"}; };
  return o;
}

}  // namespace test_panels
