// Panel configuration files (panel.cfg) as panel authors write them: a [Window Titles] section
// and one [WindowNN] section per panel window with its size, place, ident and gauges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/scenario.h"

namespace bench {

struct PanelGauge {
  int line = 0;
  std::string module;
  std::string gauge;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;  // 0: from the picture's proportions
  std::optional<std::string> parameters;
};

struct PanelWindow {
  int number = 0;      // NN of [WindowNN]
  int line = 0;        // of the section's name
  int ident_line = 0;  // of its ident, 0 when it has none (its ident is then NN)
  std::string title;
  std::uint32_t ident = 0;
  bool visible = true;
  int width = 0;  // size_mm: the window's own units, in which its gauges are placed
  int height = 0;
  std::vector<PanelGauge> gauges;
};

struct PanelConfig {
  std::vector<PanelWindow> windows;
};

// Reads a panel.cfg; a malformed line throws ScriptError with the file and line.
PanelConfig read_panel_config(const std::string& file, std::string_view text);

// Places every window's gauges on the runner's host (as "wNN.gaugeMM") and opens the visible
// windows.
void install_panel(ScenarioRunner& runner, const std::string& file, const PanelConfig& panel);

}  // namespace bench
