// A JUnit XML report of scenario runs, as CI systems read it: one test suite per script, one
// test case per expectation.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bench/scenario.h"

namespace bench {

struct ScriptReport {
  std::string file;
  std::vector<LineResult> results;
  double seconds = 0;
  std::string error;  // the script's own mistake, which stopped it; empty when it ran through
};

void write_junit(const std::vector<ScriptReport>& scripts, std::ostream& out);

}  // namespace bench
