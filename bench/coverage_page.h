// The coverage map as an HTML page: each gauge's picture with the click areas no script reached
// outlined, the pictures never shown, and a summary table per module, worst first.
#pragma once

#include <ostream>
#include <string>

#include "bench/coverage.h"

namespace bench {

// `demo_dir` holds each module's demo flight (MODULE.flight, lower case), at which the gauges
// are drawn; `scripts` is how many scripts ran.
void write_coverage_page(const Coverage& coverage, const std::string& demo_dir, int scripts,
                         std::ostream& out);

}  // namespace bench
