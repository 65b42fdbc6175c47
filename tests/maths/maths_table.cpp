// maths-table [N]: for each of the modules' elementary functions, a hash of the bits of its
// results over N inputs (200,000 by default) drawn the same way on every system: ordinary
// ranges, edges and every kind of double. The Linux and the Windows build must print the same.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frame/maths.h"

namespace {

namespace maths = gauge::maths;

// A generator of our own (xorshift64*), so the inputs owe nothing to a library.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
  // Uniform in [low, high), from 53 random bits: exact arithmetic on both systems.
  double between(double low, double high) {
    return low + (high - low) * static_cast<double>(next() >> 11) * 0x1p-53;
  }
  double any() { return std::bit_cast<double>(next()); }
};

double draw(Random& random, int kind) {
  switch (kind % 4) {
    case 0: return random.between(-10, 10);
    case 1: return random.between(-1, 1);
    case 2: return random.between(-4e6, 4e6);
    default: return random.any();
  }
}

struct Hash {
  std::uint64_t value = 0xCBF29CE484222325ULL;
  void add(double x) {
    std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    if (x != x) b = 0x7FF8000000000000ULL;  // a NaN is a NaN, whatever its payload
    for (int i = 0; i < 8; ++i) {
      value = (value ^ (b & 0xFF)) * 0x100000001B3ULL;
      b >>= 8;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
  struct One {
    const char* name;
    double (*f)(double);
  } ones[] = {{"sin", maths::sin},     {"cos", maths::cos},     {"tan", maths::tan},
              {"asin", maths::asin},   {"acos", maths::acos},   {"atan", maths::atan},
              {"sqrt", maths::sqrt},   {"floor", maths::floor}, {"ceil", maths::ceil},
              {"trunc", maths::trunc}, {"round", maths::round}};
  struct Two {
    const char* name;
    double (*f)(double, double);
  } twos[] = {{"atan2", maths::atan2}, {"hypot", maths::hypot}, {"fmod", maths::fmod}};
  for (const One& one : ones) {
    Random random;
    Hash hash;
    for (long i = 0; i < n; ++i) hash.add(one.f(draw(random, static_cast<int>(i))));
    std::printf("%s %016" PRIX64 "\n", one.name, hash.value);
  }
  for (const Two& two : twos) {
    Random random;
    Hash hash;
    for (long i = 0; i < n; ++i) {
      const double a = draw(random, static_cast<int>(i));
      const double b = i % 5 == 0 ? 360.0 : draw(random, static_cast<int>(i / 4));
      hash.add(two.f(a, b));
    }
    std::printf("%s %016" PRIX64 "\n", two.name, hash.value);
  }
  return 0;
}
