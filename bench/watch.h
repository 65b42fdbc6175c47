// gauge-bench run --watch: the scripts run, then again each time a module they load or a script
// changes on disk, printing only what changed since the last run. For the edit-build-look loop.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace bench {

// `run_args` are the arguments of one run (`run SCRIPT... [options]`, without --watch), given to
// this program again for each run. Runs until interrupted; returns 2 when it cannot watch.
int watch(const std::vector<std::string>& scripts, const std::vector<std::string>& run_args,
          std::ostream& out, std::ostream& err);

// The lines of `now` that `before` lacks, and those of `before` that `now` lacks, each in its
// order (a line counts as often as it stands).
struct Changes {
  std::vector<std::string> added;
  std::vector<std::string> gone;
};
Changes changed_lines(const std::string& before, const std::string& now);

}  // namespace bench
