// gauge-bench soak: a module's every gauge, placed twice, under random flight states, clicks,
// drags, tooltips, failures and windows opening and closing, for as many cycles as asked. Any
// crash, sanitizer report or overrun is a finding: the soak cuts the random run down to the
// shortest scenario script it can find that still shows it, and writes that script.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct SoakOptions {
  std::string module;  // a name or a path, as a scenario's `module` line takes it
  std::uint64_t cycles = 1000;
  std::uint64_t seed = 1;
  std::string reproducer;  // where to write the reproducer; empty: soak-MODULE-SEED.scenario
};

// The random run as a scenario script, one command a line: the same for a module, a cycle count
// and a seed, on every machine. The module is loaded from `module_path` and named in the script
// as `options.module` says.
std::vector<std::string> soak_script(const std::string& module_path, const SoakOptions& options);

// Runs the soak; 0 when nothing was found, 1 with a finding (its reproducer written), 2 when the
// soak itself could not run.
int soak(const SoakOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bench
