// The modules' own elementary functions against glibc's: within 1 ulp over a million inputs
// each, spread over the whole domain (random bit patterns) and over the ranges gauges use, and
// the very same special values.
#include "frame/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

namespace {

namespace maths = gauge::maths;

// Distance in representable doubles; NaNs are alike whatever their payload.
std::int64_t ulps_apart(double a, double b) {
  // A NaN against a number returns the largest distance there is, so it fails a limit of 1 instead
  // of slipping through a comparison.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
  auto ordered = [](double x) {
    // The bits of a negative double read as a negative integer that grows as the double falls, so
    // they are mirrored to make integer order follow numeric order. -0.0 has the bits INT64_MIN
    // and maps to 0, like 0.0; the smallest negative subnormal maps to -1. The two zeros are
    // therefore 0 apart, and callers that care about a zero's sign must check it themselves.
    const auto i = std::bit_cast<std::int64_t>(x);
    return i < 0 ? INT64_MIN - i : i;
  };
  const std::int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

// Bit for bit, zeros' signs included; any NaN is a NaN.
bool same_bits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Comparing with == would take 0.0 and -0.0 for equal, hence the comparison of the bits.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

using Draw = std::function<double(std::mt19937_64&)>;

double any_double(std::mt19937_64& random) {
  // About one bit pattern in 2048 is a NaN and is drawn again. Infinities and subnormals are kept.
  for (;;) {
    const double x = std::bit_cast<double>(random());
    if (!std::isnan(x)) return x;
  }
}
Draw uniform(double low, double high) {
  // The bounds are captured by value because the returned function outlives this call.
  return [=](std::mt19937_64& random) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
}
// Magnitudes spread evenly over binary exponents from 2^low to 2^high, either sign.
Draw exponents(double low, double high) {
  return [=](std::mt19937_64& random) {
    // A uniform draw between 2^-30 and 2^30 would hardly ever come near 1; drawing the exponent
    // instead gives 2^-30 to 2^-29 as many inputs as 2^29 to 2^30. Exponents below -1022 give
    // subnormals.
    const double e = std::uniform_real_distribution<double>(low, high)(random);
    return (random() & 1 ? -1 : 1) * std::exp2(e);
  };
}

// The total for one function, shared out among its draws in turn: with four draws, 250,000 inputs
// each.
constexpr int INPUTS = 1000000;

// Keeps only the worst input and checks it once after the loop, so a broken function gives one
// message and not a million. The fixed seed makes a failure come back at the same input. The list
// of draws must not be empty, since its size is the divisor that picks the draw.
void within_one_ulp(const char* name, double (*ours)(double), double (*theirs)(double),
                    const std::vector<Draw>& draws) {
  std::mt19937_64 random(21);
  std::int64_t worst = 0;
  double worst_at = 0;
  for (int i = 0; i < INPUTS; ++i) {
    const double x = draws[static_cast<std::size_t>(i) % draws.size()](random);
    const std::int64_t d = ulps_apart(ours(x), theirs(x));
    if (d > worst) {
      worst = d;
      worst_at = x;
    }
  }
  EXPECT_LE(worst, 1) << name << "(" << worst_at << "): " << ours(worst_at) << " against "
                      << theirs(worst_at);
}

void within_one_ulp(const char* name, double (*ours)(double, double),
                    double (*theirs)(double, double), const std::vector<Draw>& draws) {
  std::mt19937_64 random(21);
  std::int64_t worst = 0;
  double worst_a = 0, worst_b = 0;
  for (int i = 0; i < INPUTS; ++i) {
    const Draw& draw = draws[static_cast<std::size_t>(i) % draws.size()];
    // Both arguments come from the same draw, in two statements, so that their order in the random
    // sequence is fixed; as arguments of one call they could be evaluated in either order.
    const double a = draw(random);
    const double b = draw(random);
    const std::int64_t d = ulps_apart(ours(a, b), theirs(a, b));
    if (d > worst) {
      worst = d;
      worst_a = a;
      worst_b = b;
    }
  }
  EXPECT_LE(worst, 1) << name << "(" << worst_a << ", " << worst_b << ")";
}

// The functions in std are overloaded for several types; these wrappers give each one a single
// double signature whose address can go into a table or a call.
double glibc_sin(double x) { return std::sin(x); }
double glibc_cos(double x) { return std::cos(x); }
double glibc_tan(double x) { return std::tan(x); }
double glibc_asin(double x) { return std::asin(x); }
double glibc_acos(double x) { return std::acos(x); }
double glibc_atan(double x) { return std::atan(x); }
double glibc_sqrt(double x) { return std::sqrt(x); }
double glibc_atan2(double y, double x) { return std::atan2(y, x); }
double glibc_hypot(double x, double y) { return std::hypot(x, y); }
double glibc_fmod(double x, double y) { return std::fmod(x, y); }
double glibc_floor(double x) { return std::floor(x); }
double glibc_ceil(double x) { return std::ceil(x); }
double glibc_trunc(double x) { return std::trunc(x); }
double glibc_round(double x) { return std::round(x); }

TEST(Maths, TrigonometryWithinOneUlp) {
  // Every double, the gauges' radians, and the range where the short reduction ends (2^20 pi/2).
  const std::vector<Draw> draws = {any_double, uniform(-7, 7), uniform(-2e6, 2e6),
                                   exponents(-30, 30)};
  within_one_ulp("sin", maths::sin, glibc_sin, draws);
  within_one_ulp("cos", maths::cos, glibc_cos, draws);
  within_one_ulp("tan", maths::tan, glibc_tan, draws);
}

TEST(Maths, InverseTrigonometryWithinOneUlp) {
  // About half of the random bit patterns lie outside [-1, 1], where asin and acos must both give
  // NaN, which counts as a distance of 0. The draw from 0.97 to 1 crowds the end where acos goes
  // to 0.
  const std::vector<Draw> unit = {uniform(-1, 1), exponents(-60, 0), uniform(0.97, 1), any_double};
  within_one_ulp("asin", maths::asin, glibc_asin, unit);
  within_one_ulp("acos", maths::acos, glibc_acos, unit);
  within_one_ulp("atan", maths::atan, glibc_atan, {any_double, uniform(-3, 3), exponents(-70, 70)});
  // With exponents from -1074 to 1023 the quotient of the two arguments can leave the range of a
  // double, as 2^1000 over 2^-1000 does, while the angle is still well defined.
  within_one_ulp("atan2", maths::atan2, glibc_atan2,
                 {any_double, uniform(-10, 10), exponents(-1074, 1023)});
}

TEST(Maths, RootsAndExactFunctions) {
  const std::vector<Draw> draws = {any_double, uniform(-1000, 1000), exponents(-1074, 1023)};
  // Here too the extremes matter: the square of 2^1000 overflows, though the hypotenuse itself
  // fits in a double.
  within_one_ulp("hypot", maths::hypot, glibc_hypot, draws);
  within_one_ulp("sqrt", maths::sqrt, glibc_sqrt, draws);
  // These are exact: not an ulp apart anywhere.
  std::mt19937_64 random(21);
  for (int i = 0; i < INPUTS; ++i) {
    const Draw& draw = draws[static_cast<std::size_t>(i) % draws.size()];
    const double x = draw(random);
    // There are three draws and every fourth divisor is 360; as 3 and 4 share no factor, inputs of
    // each draw meet the 360.
    const double y = i % 4 == 0 ? 360.0 : draw(random);
    ASSERT_TRUE(same_bits(maths::fmod(x, y), glibc_fmod(x, y))) << x << " " << y;
    // Small values too, where the sign of a zero result shows.
    const double s = i % 3 == 0 ? x : std::ldexp(x, -std::ilogb(x) + i % 60 - 5);
    // Two inputs in three are rescaled to a binary exponent from -5 to 54, that is from 1/32 to
    // just under 2^55. This covers results of zero, ordinary fractions and the numbers from 2^52
    // up, which have no fraction left.
    ASSERT_TRUE(same_bits(maths::portable::floor(s), glibc_floor(s))) << s;
    ASSERT_TRUE(same_bits(maths::portable::ceil(s), glibc_ceil(s))) << s;
    ASSERT_TRUE(same_bits(maths::portable::trunc(s), glibc_trunc(s))) << s;
    ASSERT_TRUE(same_bits(maths::portable::round(s), glibc_round(s))) << s;
  }
}

// Zeros keep their sign, infinities and NaN give what C's functions give: bit for bit.
TEST(Maths, SpecialValuesAsC) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  // Chosen for the edges of rounding: 2.5 tells halves away from zero (3) from halves to even (2),
  // and 0.49999999999999994 rounds to 0, though adding 0.5 and taking the floor gives 1. The sum
  // 0x1p52 + 0.5 is itself rounded to 2^52.
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             inf,
                             -inf,
                             nan,
                             tiny,
                             -tiny,
                             0.5,
                             -0.5,
                             2.5,
                             -2.5,
                             0x1p52 + 0.5,
                             0x1p53,
                             1e300,
                             -1e300,
                             0.49999999999999994,
                             1.5707963267948966,
                             3.141592653589793};
  struct One {
    const char* name;
    double (*ours)(double);
    double (*theirs)(double);
  };
  const One ones[] = {{"sin", maths::sin, glibc_sin},
                      {"cos", maths::cos, glibc_cos},
                      {"tan", maths::tan, glibc_tan},
                      {"asin", maths::asin, glibc_asin},
                      {"acos", maths::acos, glibc_acos},
                      {"atan", maths::atan, glibc_atan},
                      {"sqrt", maths::sqrt, glibc_sqrt},
                      {"floor", maths::portable::floor, glibc_floor},
                      {"ceil", maths::portable::ceil, glibc_ceil},
                      {"trunc", maths::portable::trunc, glibc_trunc},
                      {"round", maths::portable::round, glibc_round}};
  for (const One& f : ones) {
    for (const double x : specials) {
      const double a = f.ours(x), b = f.theirs(x);
      if (std::isnan(b)) {
        EXPECT_TRUE(std::isnan(a)) << f.name << "(" << x << ")";
      } else if (b == 0 || std::isinf(b) || std::fabs(x) < 1e-300 || x == std::floor(x)) {
        // Bits are compared because ulps_apart takes both zeros as equal. Whole-number inputs must
        // match exactly too, so the 1 ulp below is left for the halves, 0.49999999999999994 and
        // the two multiples of pi.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b))
            << f.name << "(" << x << ")";
      } else {
        EXPECT_LE(ulps_apart(a, b), 1) << f.name << "(" << x << ")";
      }
    }
  }
  struct Two {
    const char* name;
    double (*ours)(double, double);
    double (*theirs)(double, double);
  };
  const Two twos[] = {{"atan2", maths::atan2, glibc_atan2},
                      {"hypot", maths::hypot, glibc_hypot},
                      {"fmod", maths::fmod, glibc_fmod}};
  for (const Two& f : twos) {
    for (const double a : specials) {
      // All 400 ordered pairs, since swapping the arguments matters: atan2(0, -1) is pi and
      // atan2(-1, 0) is -pi/2.
      for (const double b : specials) {
        const double got = f.ours(a, b), want = f.theirs(a, b);
        if (std::isnan(want)) {
          EXPECT_TRUE(std::isnan(got)) << f.name << "(" << a << ", " << b << ")";
        } else {
          // The remainder of fmod is always representable, so it gets no tolerance.
          EXPECT_LE(ulps_apart(got, want), f.ours == maths::fmod ? 0 : 1)
              << f.name << "(" << a << ", " << b << ") = " << got << ", not " << want;
          // ulps_apart cannot see a zero of the wrong sign, so the sign is checked apart.
          if (want == 0 || std::isinf(want)) {
            EXPECT_EQ(std::signbit(got), std::signbit(want))
                << f.name << "(" << a << ", " << b << ")";
          }
        }
      }
    }
  }
}

}  // namespace
