// One panel cycle, its time and its heap allocations: with the nine flight instruments open, with
// the radios, with the two ADF/VOR indicators, and with every gauge of a module open at once,
// flown at the module's demo flight state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench/scenario.h"
#include "host/host.h"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

static void BM_FlightInstrumentsCycle(benchmark::State& state) {
  host::Host host;
  host::Module& module = host.load_module(ORVALEN_MODULE);
  const char* gauges[] = {"Airspeed",        "Altimeter",        "Attitude",
                          "Attitude_w_Cage", "Turn_Coordinator", "Vertical_Speed",
                          "Gyro_Compass",    "Whiskey_Compass",  "Waltham_Clock"};
  for (const char* name : gauges) host.place(name, module, name, 0);
  const struct {
    std::uint32_t token;
    double value;
  } flight[] = {{61, 95},  {74, 1250}, {76, 29.92}, {78, -3},  {80, 12}, {612, 0},  {825, 1},
                {69, -20}, {70, -600}, {65, -650},  {84, 275}, {85, 0},  {83, 272}, {557, 52330}};
  for (const auto& f : flight) host.aircraft().set_token(f.token, f.value);
  host.open_window(0);
  host.update();

  const long long before = allocations.load();
  double time = 52330;
  for (auto _ : state) {
    host.aircraft().set_token(557, time += 1.0 / 18);  // the clock moves every cycle
    host.update();
  }
  state.counters["allocations_per_cycle"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FlightInstrumentsCycle);

// The four radios, tuned, the COM and ADF readouts lit and the NAV and ADF identifiers on: the
// readouts are formatted and identifier events go out at every cycle, and the transponder's
// drums read the code afresh. The event log is drained each cycle, as the bench's consumers
// drain it.
static void BM_RadiosCycle(benchmark::State& state) {
  host::Host host;
  host::Module& module = host.load_module(ORVALEN_MODULE);
  host::Placement& com = host.place("com", module, "Radio_COM", 0);
  host::Placement& nav = host.place("nav", module, "Radio_NAV", 0);
  host::Placement& adf = host.place("adf", module, "Radio_ADF", 0);
  host.place("xpdr", module, "Radio_IFF_XPDR", 0);
  host.aircraft().set_token(755, 28);
  host.aircraft().set_token(23, 0x1872);
  host.aircraft().set_token(24, 0x1390);
  host.aircraft().set_token(16, 0x0382);
  host.aircraft().set_token(38, 0x1200);
  host.open_window(0);
  host.update();
  host.click(com, 270, 20, host::Click::left);  // the readout lights
  host.click(nav, 242, 64, host::Click::left);  // the identifier tone on
  host.click(adf, 100, 20, host::Click::left);  // the ADF's readout lights
  host.click(adf, 80, 200, host::Click::left);  // and its identifier tone on
  host.update();
  host.clear_events();

  const long long before = allocations.load();
  for (auto _ : state) {
    host.update();
    host.clear_events();
  }
  state.counters["allocations_per_cycle"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RadiosCycle);

// The two ADF/VOR indicators, one in each mode, the aircraft turning: the card and needle on
// one, the bars, flags, course arrow and course readout on the other.
static void BM_AdfVorIndicatorsCycle(benchmark::State& state) {
  host::Host host;
  host::Module& module = host.load_module(ORVALEN_MODULE);
  host.place("adf", module, "ADF_VOR_Indicator", 0);
  host::Placement& vor = host.place("vor", module, "ADF_VOR_Indicator_Small", 0);
  const struct {
    std::uint32_t token;
    double value;
  } flight[] = {{22, 275}, {39, 40}, {40, -30}, {41, 25}, {43, 1}, {44, 1}, {45, 280}, {84, 275}};
  for (const auto& f : flight) host.aircraft().set_token(f.token, f.value);
  host.open_window(0);
  host.click(vor, 150, 150, host::Click::left);  // to VOR mode
  host.update();
  host.clear_events();

  const long long before = allocations.load();
  double heading = 275;
  for (auto _ : state) {
    host.aircraft().set_token(84, heading += 0.1);
    host.update();
  }
  state.counters["allocations_per_cycle"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AdfVorIndicatorsCycle);

struct ModuleFlight {
  const char* module;
  const char* flight;
};

// Every gauge of the modules on one open window, each once, at their demos' flight states (which
// switch the radios on and tune them), after a first cycle.
struct WholePanel {
  std::ostringstream log;
  bench::ScenarioRunner runner{log};
  std::size_t gauges = 0;

  explicit WholePanel(std::initializer_list<ModuleFlight> modules) {
    runner.begin();
    host::Host& host = *runner.host();
    for (const ModuleFlight& m : modules) {
      std::ifstream flight(m.flight);
      const std::string text((std::istreambuf_iterator<char>(flight)),
                             std::istreambuf_iterator<char>());
      host::Module& module = host.load_module(m.module);
      runner.run_on_host(m.flight, text);
      for (const gauge::GAUGEHDR* gauge : module.gauges()) {
        host.place(module.name() + "!" + gauge->name, module, gauge->name, 0);
        ++gauges;
      }
    }
    host.open_window(0);
    host.update();
    host.clear_events();
  }
  host::Host& host() { return *runner.host(); }

  // One panel cycle as the bench runs it, the clock moving.
  void cycle() {
    host::Host& h = host();
    h.aircraft().set_token(557, h.aircraft().token(557) + 1.0 / 18);
    h.update();
    h.clear_events();  // the radios send their identifier events at every cycle
  }
};

// The arithmetic floor of a panel cycle: the same module calls, from a flat list made once, and
// one sine and cosine per needle for its pose; no failures, tokens, guards or tracing.
class FloorCycle {
 public:
  explicit FloorCycle(host::Host& host) {
    for (const auto& placement : host.placements()) {
      gauge::GAUGEHDR* header = &placement->header();
      if (header->callback != nullptr) calls_.push_back({Kind::service, header, 0});
      for (const auto& element : placement->elements()) add(element->record);
      if (header->callback != nullptr) calls_.push_back({Kind::service, header, 1});
    }
  }

  [[gnu::noinline]] double run() {
    double sum = 0;
    for (const Call& c : calls_) {
      switch (c.kind) {
        case Kind::service: {
          auto* header = static_cast<gauge::GAUGEHDR*>(c.record);
          header->callback(header,
                           c.which == 0 ? gauge::SERVICE_PRE_UPDATE : gauge::SERVICE_PRE_DRAW, 0);
          break;
        }
        case Kind::needle: {
          auto* needle = static_cast<gauge::ELEMENT_NEEDLE*>(c.record);
          const double value =
              needle->callback != nullptr ? needle->callback(needle) : needle->source.value;
          sum += std::sin(value) + std::cos(value);
          break;
        }
        case Kind::string: {
          auto* string = static_cast<gauge::ELEMENT_STRING*>(c.record);
          sum += string->callback(string);
          break;
        }
        case Kind::slider: {
          auto* slider = static_cast<gauge::ELEMENT_SLIDER*>(c.record);
          sum += (c.which == 0 ? slider->x_callback : slider->y_callback)(slider);
          break;
        }
        case Kind::icon: {
          auto* icon = static_cast<gauge::ELEMENT_ICON*>(c.record);
          sum += icon->callback(icon);
          break;
        }
        case Kind::moving_image: {
          auto* moving = static_cast<gauge::ELEMENT_MOVING_IMAGE*>(c.record);
          sum += (c.which == 0 ? moving->x_callback : moving->y_callback)(moving);
          break;
        }
        case Kind::sprite: {
          auto* sprite = static_cast<gauge::ELEMENT_SPRITE*>(c.record);
          sum += (c.which == 0   ? sprite->x_callback
                  : c.which == 1 ? sprite->y_callback
                                 : sprite->rotation_callback)(sprite);
          break;
        }
      }
    }
    return sum;
  }

 private:
  enum class Kind { service, needle, string, slider, icon, moving_image, sprite };
  struct Call {
    Kind kind;
    void* record;
    int which;  // the service, or which of an element's callbacks
  };

  void add(host::ElementRecord& r) {
    auto some = [&](Kind kind, const void* callback, int which) {
      if (callback != nullptr) calls_.push_back({kind, &r, which});
    };
    switch (r.header.kind) {
      case gauge::ElementKind::static_image: break;
      case gauge::ElementKind::needle: calls_.push_back({Kind::needle, &r, 0}); break;
      case gauge::ElementKind::string:
        some(Kind::string, reinterpret_cast<const void*>(r.string.callback), 0);
        break;
      case gauge::ElementKind::slider:
        some(Kind::slider, reinterpret_cast<const void*>(r.slider.x_callback), 0);
        some(Kind::slider, reinterpret_cast<const void*>(r.slider.y_callback), 1);
        break;
      case gauge::ElementKind::icon:
        some(Kind::icon, reinterpret_cast<const void*>(r.icon.callback), 0);
        break;
      case gauge::ElementKind::moving_image:
        some(Kind::moving_image, reinterpret_cast<const void*>(r.moving_image.x_callback), 0);
        some(Kind::moving_image, reinterpret_cast<const void*>(r.moving_image.y_callback), 1);
        break;
      case gauge::ElementKind::sprite:
        some(Kind::sprite, reinterpret_cast<const void*>(r.sprite.x_callback), 0);
        some(Kind::sprite, reinterpret_cast<const void*>(r.sprite.y_callback), 1);
        some(Kind::sprite, reinterpret_cast<const void*>(r.sprite.rotation_callback), 2);
        break;
    }
  }

  std::vector<Call> calls_;
};

void count_allocations(benchmark::State& state, long long before, const WholePanel& panel) {
  // Counted before the counters themselves allocate.
  const long long made = allocations.load() - before;
  state.counters["gauges"] = static_cast<double>(panel.gauges);
  state.counters["allocations_per_cycle"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
  // Seconds per gauge and cycle: the cycle's time shared out over the gauges.
  state.counters["time_per_gauge"] = benchmark::Counter(
      static_cast<double>(panel.gauges),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The cycle's time over its floor's, measured in pairs of short runs one after the other so that
// both see the same machine; the median of the pairs.
double cycle_over_floor(WholePanel& panel) {
  using clock = std::chrono::steady_clock;
  FloorCycle floor(panel.host());
  constexpr int PAIRS = 31, CYCLES = 200;
  std::vector<double> ratios;
  double sink = 0;
  for (int pair = 0; pair < PAIRS; ++pair) {
    const auto t0 = clock::now();
    for (int i = 0; i < CYCLES; ++i) panel.cycle();
    const auto t1 = clock::now();
    for (int i = 0; i < CYCLES; ++i) sink += floor.run();
    const auto t2 = clock::now();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                     std::chrono::duration<double>(t2 - t1).count());
  }
  benchmark::DoNotOptimize(sink);
  std::nth_element(ratios.begin(), ratios.begin() + PAIRS / 2, ratios.end());
  return ratios[PAIRS / 2];
}

static void whole_panel_cycle(benchmark::State& state,
                              std::initializer_list<ModuleFlight> modules) {
  WholePanel panel(modules);
  const long long before = allocations.load();
  for (auto _ : state) panel.cycle();
  count_allocations(state, before, panel);
}

static void BM_WholeModuleCycle_Orvalen_Instr(benchmark::State& state) {
  whole_panel_cycle(state, {{ORVALEN_MODULE, ORVALEN_FLIGHT}});
}
BENCHMARK(BM_WholeModuleCycle_Orvalen_Instr);
#ifdef ZANDREL_MODULE
static void BM_WholeModuleCycle_Zandrel_Instr(benchmark::State& state) {
  whole_panel_cycle(state, {{ZANDREL_MODULE, ZANDREL_FLIGHT}});
}
BENCHMARK(BM_WholeModuleCycle_Zandrel_Instr);

// Both modules' every gauge on one panel, and the cycle's time over its floor's (below).
static void BM_BothModulesCycle(benchmark::State& state) {
  WholePanel panel({{ORVALEN_MODULE, ORVALEN_FLIGHT}, {ZANDREL_MODULE, ZANDREL_FLIGHT}});
  const long long before = allocations.load();
  for (auto _ : state) panel.cycle();
  count_allocations(state, before, panel);
  state.counters["cycle_over_floor"] = cycle_over_floor(panel);
}
BENCHMARK(BM_BothModulesCycle);

// The same gauges' module calls from a flat list, and a sine and cosine per needle.
static void BM_BothModulesFloor(benchmark::State& state) {
  WholePanel panel({{ORVALEN_MODULE, ORVALEN_FLIGHT}, {ZANDREL_MODULE, ZANDREL_FLIGHT}});
  FloorCycle floor(panel.host());
  const long long before = allocations.load();
  double sink = 0;
  for (auto _ : state) sink += floor.run();
  benchmark::DoNotOptimize(sink);
  count_allocations(state, before, panel);
}
BENCHMARK(BM_BothModulesFloor);
#endif

// The engine, electrical, hydraulic and fuel instruments and the throttle quadrant.
static void BM_EngineInstrumentsCycle(benchmark::State& state) {
  host::Host host;
  host::Module& module = host.load_module(ORVALEN_MODULE);
  const char* gauges[] = {"Tachometer",           "Manifold_Pressure", "CHT_Indicator",
                          "Oil_Temp_Press_1",     "Oil_Temp_Press_2",  "OAT_Indicator",
                          "Hydr_Press_Indicator", "Voltmeter",         "Fuel_Quantity",
                          "Throttle_Quadrant"};
  for (const char* name : gauges) host.place(name, module, name, 0);
  const struct {
    std::uint32_t token;
    double value;
  } cruise[] = {{390, 2300},      {391, 1980.5184}, {415, 851.67},  {561, 635.67},
                {562, 10800},     {425, 2880},      {341, 12},      {732, 216000},
                {753, 28.2},      {289, 6291457.5}, {383, 5872027}, {291, 4194305},
                {297, 3774874.5}, {558, 0.85},      {559, 0.9},     {560, 0.75}};
  for (const auto& c : cruise) host.aircraft().set_token(c.token, c.value);
  host.open_window(0);
  host.update();

  const long long before = allocations.load();
  double rpm = 2300;
  for (auto _ : state) {
    host.aircraft().set_token(390, rpm += 0.5);  // the engine speed moves every cycle
    host.update();
  }
  state.counters["allocations_per_cycle"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["gauges"] = static_cast<double>(std::size(gauges));
}
BENCHMARK(BM_EngineInstrumentsCycle);

BENCHMARK_MAIN();
