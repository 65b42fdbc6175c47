// The bench's own figures beside the panel cycle: rendering the demo panels' windows (time per
// megapixel) and running the scenario suite (scripts and lines per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/check.h"
#include "bench/panel/panel.h"
#include "bench/scenario.h"
#include "host/host.h"
#include "host/render.h"
#include "perf/modules.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using perf::module_by_name;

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
  runner.begin();
  bench::panel::LoadOptions load;
  load.resolve = module_by_name;
  load.host = runner.host();
  const bench::panel::Panel panel = bench::panel::load_panel(cfg.string(), load);
  if (fs::exists(flight)) runner.run_on_host(flight.string(), read(flight));
  bench::panel::install_panel(runner, panel);
  runner.host()->update();
  host::render::ResourceBitmaps bitmaps;
  auto render_all = [&](std::vector<host::render::Image>* kept,
                        host::render::SampleCache* samples = nullptr) {
    double pixels = 0;
    for (const bench::panel::Window& window : panel.windows) {
      host::render::Options options;
      options.width = window.width;
      options.height = window.height;
      options.samples = samples;
      std::vector<std::string> warnings;
      host::render::Image image =
          host::render::render_window(*runner.host(), window.ident, bitmaps, options, warnings);
      pixels += static_cast<double>(image.width) * image.height;
      benchmark::DoNotOptimize(image.pixels.data());
      if (kept != nullptr) kept->push_back(std::move(image));
    }
    return pixels;
  };
  double pixels = 0;
  for (auto _ : state) pixels += render_all(nullptr);
  state.counters["windows"] = static_cast<double>(panel.windows.size());
  // Seconds per million pixels painted.
  state.counters["time_per_megapixel"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

  // The copy floor: the same windows' pixels copied into a new image each, as a frame is copied.
  // Drawing over it in runs one after the other, so that all see the same machine; the median of
  // the pairs.
  std::vector<host::render::Image> images;
  render_all(&images);
  using clock = std::chrono::steady_clock;
  constexpr int PAIRS = 15;
  // Drawn again as the live panel draws, the pictures' samples kept from the drawing before.
  host::render::SampleCache samples;
  render_all(nullptr, &samples);
  std::vector<double> ratios, again, copies;
  for (int pair = 0; pair < PAIRS; ++pair) {
    const auto t0 = clock::now();
    const double drawn = render_all(nullptr);
    const auto t1 = clock::now();
    for (const host::render::Image& image : images) {
      host::render::Image copy = image;
      benchmark::DoNotOptimize(copy.pixels.data());
    }
    const auto t2 = clock::now();
    render_all(nullptr, &samples);
    const auto t3 = clock::now();
    const double copy = std::chrono::duration<double>(t2 - t1).count();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / copy);
    again.push_back(std::chrono::duration<double>(t3 - t2).count() / copy);
    copies.push_back(copy / (drawn / 1e6));
  }
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["draw_over_copy"] = median(ratios);
  state.counters["redraw_over_copy"] = median(again);
  state.counters["copy_per_megapixel"] = median(copies);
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

namespace {

// A panel of `count` gauges on one window, Orvalen_Instr's gauge table over and over, placed and
// installed as `render` places a panel.cfg's gauges, then taken down again.
void BM_PlaceGauges(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  {
    host::Host host;
    for (const gauge::GAUGEHDR* header : host.load_module(ORVALEN_MODULE).gauges()) {
      names.emplace_back(header->name);
    }
  }
  bench::panel::Panel panel;
  panel.file = "placed.cfg";
  bench::panel::Window& window = panel.windows.emplace_back();
  window.width = window.height = 1024;
  for (std::size_t i = 0; i < count; ++i) {
    bench::panel::Gauge& gauge = window.gauges.emplace_back();
    gauge.line = static_cast<int>(i) + 1;
    gauge.module = "Orvalen_Instr";
    gauge.module_file = ORVALEN_MODULE;
    gauge.name = names[i % names.size()];
    gauge.x = static_cast<int>(i % 32) * 32;
    gauge.y = static_cast<int>(i / 32 % 32) * 32;
    gauge.width = 32;
  }
  for (auto _ : state) {
    std::ostringstream log;
    bench::ScenarioRunner runner(log, module_by_name);
    runner.begin();
    bench::panel::install_panel(runner, panel);
    benchmark::DoNotOptimize(runner.host()->placements().size());
  }
  state.counters["gauges"] = static_cast<double>(count);
  state.counters["time_per_gauge"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaceGauges)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// check of a panel of `count` gauges on one spot: every gauge's click areas overlap those of
// every gauge before it (each gauge reported once, with a count).
void BM_CheckGaugesOnOneSpot(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  std::string text =
      "[Window Titles]\nWindow00=Main\n[Window00]\nident=MAIN_PANEL\n"
      "size_mm=1024,768\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += "gauge" + std::to_string(i) + "=Orvalen_Instr!" +
            (i % 2 == 0 ? "Battery_Switch" : "Avionics_Switch") + ", 10, 10, 60\n";
  }
  std::size_t lines = 0;
  for (auto _ : state) {
    std::ostringstream out;
    bench::panel::LoadOptions load;
    load.resolve = module_by_name;
    benchmark::DoNotOptimize(
        bench::check_panel(bench::panel::read_panel("many.cfg", text, load), out));
    const std::string printed = out.str();
    lines = static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n'));
  }
  state.counters["gauges"] = static_cast<double>(count);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CheckGaugesOnOneSpot)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
