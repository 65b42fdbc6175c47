// The modules' elementary functions against glibc's, each over the same 4,096 inputs from the
// ranges gauges use (radians of a few turns, cosines, coordinates), one call after another.
#include "frame/maths.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

namespace maths = gauge::maths;

// The fixed seed makes every call with the same bounds return the same values, so both sides of a
// pair work on identical inputs. The distribution is half-open: low can be drawn, high is
// excluded.
std::vector<double> inputs(double low, double high) {
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> draw(low, high);
  std::vector<double> x(4096);
  for (double& v : x) v = draw(random);
  return x;
}

// F is a template argument, so the call target is fixed at compile time. Inputs are drawn before
// the timed loop.
template <double (*F)(double)>
void one(benchmark::State& state, double low, double high) {
  const std::vector<double> x = inputs(low, high);
  for (auto _ : state) {
    double sum = 0;
    for (const double v : x) sum += F(v);
    // Without a use of the sum, the compiler could drop calls whose results go nowhere.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}

// Operands are overlapping neighbours: F(x[0], x[1]), then F(x[1], x[2]), up to F(x[4094],
// x[4095]).
template <double (*F)(double, double)>
void two(benchmark::State& state, double low, double high) {
  const std::vector<double> x = inputs(low, high);
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) sum += F(x[i], x[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  // 4,096 values make 4,095 pairs, hence the minus one.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size() - 1));
}

// Each wrapper has a single double signature and the name that MATHS_PAIR pastes together as
// glibc_##NAME.
double glibc_sin(double x) { return std::sin(x); }
double glibc_cos(double x) { return std::cos(x); }
double glibc_tan(double x) { return std::tan(x); }
double glibc_asin(double x) { return std::asin(x); }
double glibc_acos(double x) { return std::acos(x); }
double glibc_atan(double x) { return std::atan(x); }
double glibc_atan2(double y, double x) { return std::atan2(y, x); }
double glibc_hypot(double x, double y) { return std::hypot(x, y); }
double glibc_fmod(double x, double y) { return std::fmod(x, y); }
double glibc_floor(double x) { return std::floor(x); }
double glibc_round(double x) { return std::round(x); }

// MATHS_PAIR(sin, one, ...) defines and registers sin_ours and sin_glibc. NAME must exist in
// gauge::maths and as a glibc_ wrapper, and KIND must match its argument count.
#define MATHS_PAIR(NAME, KIND, LOW, HIGH)                                              \
  void NAME##_ours(benchmark::State& state) { KIND<maths::NAME>(state, LOW, HIGH); }   \
  void NAME##_glibc(benchmark::State& state) { KIND<glibc_##NAME>(state, LOW, HIGH); } \
  BENCHMARK(NAME##_ours);                                                              \
  BENCHMARK(NAME##_glibc);

// The bounds for asin and acos stay within -1 to 1, outside which they have no real result.
MATHS_PAIR(sin, one, -20.0, 20.0)
MATHS_PAIR(cos, one, -20.0, 20.0)
MATHS_PAIR(tan, one, -20.0, 20.0)
MATHS_PAIR(asin, one, -1.0, 1.0)
MATHS_PAIR(acos, one, -1.0, 1.0)
MATHS_PAIR(atan, one, -50.0, 50.0)
MATHS_PAIR(atan2, two, -200.0, 200.0)
MATHS_PAIR(hypot, two, -200.0, 200.0)
MATHS_PAIR(fmod, two, -2000.0, 2000.0)
MATHS_PAIR(floor, one, -2000.0, 2000.0)
MATHS_PAIR(round, one, -2000.0, 2000.0)

}  // namespace

BENCHMARK_MAIN();
