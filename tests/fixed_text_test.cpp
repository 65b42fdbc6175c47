// The readouts' fixed-point text against glibc's printf: every kind of double (NaN, infinities,
// huge, tiny, halves), every width up to 8 and 0 to 3 decimals, space and zero padding, and
// texts cut at a small buffer.
#include "frame/fixed_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

// The seed is fixed, so a failing value comes back on the next run. The remainder of i picks the
// kind of number, 60000 of each, and both formatters get the same value, width, decimals and
// padding.
TEST(FixedText, AsPrintfWritesIt) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 300000; ++i) {
    double v = 0;
    switch (i % 5) {
      // Raw bits reach what arithmetic rarely gives: about one pattern in 2048 has every exponent
      // bit set and is a NaN or an infinity.
      case 0: v = std::bit_cast<double>(random()); break;
      case 1: v = std::uniform_real_distribution<double>(-2000, 2000)(random); break;
      case 2:  // eighths: exact halves at every decimal place asked for
        v = std::round(std::uniform_real_distribution<double>(-200000, 200000)(random) * 8) / 8;
        break;
      case 3:
        v = std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 20));
        break;
      default:
        v = std::uniform_real_distribution<double>(-1, 1)(random) *
            std::pow(10.0, static_cast<int>(random() % 30) - 10);
    }
    const int width = static_cast<int>(random() % 9);
    const int decimals = static_cast<int>(random() % 4);
    const bool zeros = (random() & 1) != 0;
    char format[16];
    std::snprintf(format, sizeof format, zeros ? "%%0%d.%df" : "%%%d.%df", width, decimals);
    // The longest text, 309 digits with sign, point and three decimals, fits in 400; a capacity of
    // 5 leaves four characters and the terminator.
    for (const std::size_t capacity : {std::size_t{400}, std::size_t{5}}) {
      char ours[400], theirs[400];
      const int n = gauge::format_fixed(ours, capacity, v, width, decimals, zeros);
      const int m = std::snprintf(theirs, capacity, format, v);
      ASSERT_EQ(std::string(ours), std::string(theirs)) << format << " of " << v;
      // snprintf returns the length of the uncut text, so the two results must agree even when the
      // buffer was too small.
      ASSERT_EQ(n, m) << format << " of " << v;
    }
  }
}

TEST(FixedText, Cases) {
  // Ties go to the even digit (0.125 to 0.12, 0.375 to 0.38), negative zero keeps its sign, and
  // NaN is padded with spaces even when zeros are asked for.
  const struct {
    double value;
    int width, decimals;
    bool zeros;
    const char* text;
  } cases[] = {
      {118.025, 7, 3, false, "118.025"},
      {0.125, 5, 2, false, " 0.12"},
      {0.375, 5, 2, false, " 0.38"},
      {-0.0, 7, 3, false, " -0.000"},
      {7.0, 3, 0, true, "007"},
      {-7.0, 4, 0, true, "-007"},
      {NAN, 5, 0, true, "  nan"},
      {-INFINITY, 5, 1, false, " -inf"},
      {2.5, 1, 0, false, "2"},
      {3.5, 1, 0, false, "4"},
      {1e21, 0, 0, false, "1000000000000000000000"},
  };
  for (const auto& c : cases) {
    char text[64];
    gauge::format_fixed(text, sizeof text, c.value, c.width, c.decimals, c.zeros);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

}  // namespace
