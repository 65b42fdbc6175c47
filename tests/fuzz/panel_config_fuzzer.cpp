// Any bytes, as a panel.cfg a panel author's editor wrote: the panel model reads every one of
// them without throwing, never reads outside the text, never traps on a number (the sanitizers
// watch); it gives the file back byte for byte, and every window and gauge it gives holds
// numbers within its bounds, with messages that name the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/panel/panel.h"

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bench::panel::LoadOptions options;
  // No module is found: every gauge is a placeholder, and the fuzzer loads no library.
  options.resolve = [](const std::string&) { return std::string(); };
  options.names = [] { return std::vector<std::string>(); };
  options.gauge_dirs = {"/nonexistent"};
  const bench::panel::Panel panel =
      bench::panel::read_panel("/nonexistent/fuzz.cfg", text, options);
  require(panel.source.text() == text);
  for (const auto* list : {&panel.windows, &panel.vcockpits}) {
    for (const bench::panel::Window& window : *list) {
      require(window.width >= 0 && window.height >= 0);
      require(window.width <= bench::panel::MAX_WINDOW_SIZE &&
              window.height <= bench::panel::MAX_WINDOW_SIZE);
      for (const bench::panel::Gauge& gauge : window.gauges) {
        require(!gauge.module.empty() && !gauge.name.empty());
        require(gauge.width >= 0 && gauge.height >= 0 && gauge.line >= 1);
        require(gauge.status != bench::panel::GaugeStatus::live);
        for (const auto* span :
             {&gauge.x_span, &gauge.y_span, &gauge.width_span, &gauge.height_span}) {
          if (!span->present()) continue;
          const auto& line = panel.source.lines[static_cast<std::size_t>(gauge.line - 1)].text;
          require(span->begin <= span->end && span->end <= line.size());
        }
      }
    }
  }
  for (const bench::panel::Message& m : panel.messages) {
    require(m.file.rfind("/nonexistent/fuzz.cfg", 0) == 0);
  }
  return 0;
}
