// The bench's own figures beside the panel cycle: rendering the demo panels' windows (time per
// megapixel) and running the scenario suite (scripts and lines per second).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/panel_config.h"
#include "bench/scenario.h"
#include "host/render.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string module_by_name(const std::string& name) {
  if (name == "Orvalen_Instr") return ORVALEN_MODULE;
#ifdef ZANDREL_MODULE
  if (name == "Zandrel_Instr") return ZANDREL_MODULE;
#endif
  return bench::find_module(name);
}

// Every window of a demo panel, at its flight state, rendered at its panel size.
void BM_RenderDemoWindows(benchmark::State& state, const char* name) {
  const fs::path demo(GAUGE_DEMO_DIR);
  const fs::path cfg = demo / (std::string(name) + ".cfg");
  const fs::path flight = demo / (std::string(name) + ".flight");
  if (!fs::exists(cfg)) {
    state.SkipWithError("no demo panel");
    return;
  }
  std::ostringstream log;
  bench::ScenarioRunner runner(log, module_by_name);
  const bench::PanelConfig panel = bench::read_panel_config(cfg.string(), read(cfg));
  runner.begin();
  if (fs::exists(flight)) runner.run_on_host(flight.string(), read(flight));
  bench::install_panel(runner, cfg.string(), panel);
  runner.host()->update();
  host::render::ResourceBitmaps bitmaps;
  double pixels = 0;
  for (auto _ : state) {
    for (const bench::PanelWindow& window : panel.windows) {
      host::render::Options options;
      options.width = window.width;
      options.height = window.height;
      std::vector<std::string> warnings;
      const host::render::Image image =
          host::render::render_window(*runner.host(), window.ident, bitmaps, options, warnings);
      pixels += static_cast<double>(image.width) * image.height;
      benchmark::DoNotOptimize(image);
    }
  }
  state.counters["windows"] = static_cast<double>(panel.windows.size());
  // Seconds per million pixels painted.
  state.counters["time_per_megapixel"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_RenderDemoWindows, Orvalen_Instr, "orvalen_instr")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderDemoWindows, Zandrel_Instr, "zandrel_instr")
    ->Unit(benchmark::kMillisecond);

// The scenario suite of the tests, every script on a fresh host, as `gauge-bench run` does.
void BM_ScenarioSuite(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> scripts;
  std::size_t lines = 0;
  for (const auto& entry : fs::directory_iterator(GAUGE_SCENARIO_DIR)) {
    if (entry.path().extension() != ".scenario") continue;
    scripts.emplace_back(entry.path().string(), read(entry.path()));
    for (char c : scripts.back().second) lines += c == '\n';
  }
  for (auto _ : state) {
    std::ostringstream out;
    bench::ScenarioRunner runner(out, module_by_name);
    try {
      for (const auto& [file, text] : scripts) runner.run(file, text);
    } catch (const bench::ScriptError& e) {
      state.SkipWithError(e.what());
      return;
    }
    benchmark::DoNotOptimize(runner.passed());
  }
  state.counters["scripts_per_second"] = benchmark::Counter(
      static_cast<double>(scripts.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScenarioSuite)->Unit(benchmark::kMillisecond);

}  // namespace
