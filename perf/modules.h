// For the benchmarks: this build's modules by name (the target defines ORVALEN_MODULE and, when
// it builds it, ZANDREL_MODULE), any other as the bench finds it.
#pragma once

#include <string>

#include "bench/scenario.h"

namespace perf {

inline std::string module_by_name(const std::string& name) {
  if (name == "Orvalen_Instr") return ORVALEN_MODULE;
#ifdef ZANDREL_MODULE
  if (name == "Zandrel_Instr") return ZANDREL_MODULE;
#endif
  return bench::find_module(name);
}

}  // namespace perf
