// Any bytes, as a panel.cfg a panel author's editor wrote: the panel model reads every one of
// them without throwing, never reads outside the text, never traps on a number (the sanitizers
// watch); it gives the file back byte for byte, and every window and gauge it gives holds
// numbers within its bounds, with messages that name the file. The writer moves a gauge by
// changing its line alone, and a gauge added and removed leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/panel/panel.h"
#include "bench/panel/writer.h"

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
  options.aircraft_dir = "/nonexistent";  // an alias= finds nothing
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
  if (panel.windows.empty() || !panel.aliases.empty()) return 0;
  const bench::panel::Window& window = panel.windows.front();
  if (!window.gauges.empty()) {
    const bench::panel::Gauge& gauge = window.gauges.front();
    bench::panel::Writer writer(panel);
    require(writer.move(gauge.line, 7, -3));
    const bench::panel::Source before = panel.source;
    const bench::panel::Source after = bench::panel::split_source("after", writer.text());
    require(after.lines.size() == before.lines.size());
    for (std::size_t i = 0; i < before.lines.size(); ++i) {
      const bool same =
          before.lines[i].text == after.lines[i].text && before.lines[i].end == after.lines[i].end;
      require(same || static_cast<int>(i) + 1 == gauge.line);
    }
  }
  bench::panel::Writer writer(panel);
  const std::string key = writer.add(window.line, "Fuzz!Gauge", 1, 2, 3);
  require(!key.empty());
  const bench::panel::Panel added =
      bench::panel::read_panel("/nonexistent/fuzz.cfg", writer.text(), options);
  for (const bench::panel::Window& w : added.windows) {
    if (w.line != window.line || w.gauges.empty() || w.gauges.back().key != key) continue;
    bench::panel::Writer back(added);
    require(back.remove(w.gauges.back().line));
    require(back.text() == text);
  }
  return 0;
}
