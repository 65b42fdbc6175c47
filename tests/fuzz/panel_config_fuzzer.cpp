// Any bytes, as a panel.cfg a panel author's editor wrote: the reader either gives a panel or
// stops at a FILE:LINE message; it never reads outside the text, never traps on a number (the
// sanitizers watch), and every window and gauge it gives holds numbers within its bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/panel_config.h"

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const bench::PanelConfig panel = bench::read_panel_config("fuzz.cfg", text);
    for (const bench::PanelWindow& window : panel.windows) {
      require(window.width >= 0 && window.height >= 0);
      for (const bench::PanelGauge& gauge : window.gauges) {
        require(!gauge.module.empty() && !gauge.gauge.empty());
        require(gauge.width >= 0 && gauge.line >= 1);
      }
    }
  } catch (const bench::ScriptError& error) {
    require(std::string_view(error.what()).rfind("fuzz.cfg:", 0) == 0);
  }
  return 0;
}
