// gauge-bench catalogue: a static HTML page per module with every gauge of its table, all of it
// found by running the module on the bench: the pictures at a flight state, the click areas and
// the events a click on each sends, the tooltips, the tokens read, the parameter keys read.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct CatalogueOptions {
  std::vector<std::string> modules;  // names or paths
  std::string out;
  // The flight state the gauges are shown at: this file for every module, or else the demo's
  // flight of each module (DEMO_DIR/module.flight, the module's name in lower case).
  std::string vars;
  std::string demo_dir;
  // The panel author's guide: each gauge's family (the section its table row stands in) and its
  // purpose (the row's words up to the first semicolon), where the guide has them.
  std::string guide;
  // Only the pictures, at most this many pixels wide, as OUT/MODULE/GAUGE.png (the guide's).
  bool pictures_only = false;
  int picture_width = 0;
};

// Writes OUT/index.html, OUT/MODULE.html and OUT/MODULE/*.png; prints each page written.
// Returns 0, or 2 when a module cannot be found or loaded.
int catalogue(const CatalogueOptions& options, std::ostream& out, std::ostream& err);

// Text as HTML shows it.
std::string html_escape(std::string_view text);

}  // namespace bench
