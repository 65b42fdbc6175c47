// The radio number conversions, on the cases a radio or a clock meets, and at the 32-bit edges.
#include "frame/conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

using namespace gauge;

TEST(Conversions, RadixConvert) {
  const struct {
    std::uint32_t n, from, to, expected;
  } cases[] = {
      {0, 10, 16, 0},
      {4100, 10, 16, 0x4100},
      {8500, 10, 16, 0x8500},
      {0x4100, 16, 10, 4100},
      {0x1A, 16, 10, 20},                  // a nibble above 9 carries
      {4294967295u, 10, 16, 0x94967295u},  // ten BCD digits wrap at 2^32
      {0x99999999u, 16, 10, 99999999u},
      {12345, 10, 0, 5},  // target base 0: only the units digit stays
      {12345, 0, 16, 0},  // a source base below 2 has no digits
      {12345, 1, 16, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(radix_convert(c.n, c.from, c.to), c.expected) << c.n << " " << c.from << "->" << c.to;
  }
}

TEST(Conversions, BcdHelpers) {
  EXPECT_EQ(frequency_to_bcd(118, 50), 0x1850u);
  EXPECT_EQ(frequency_to_bcd(108, 0), 0x0800u);
  EXPECT_EQ(frequency_to_bcd(136, 97), 0x3697u);
  EXPECT_EQ(bcd5_to_decimal(0x12345), 12345);
  EXPECT_EQ(bcd5_to_decimal(0x1A), 20);
  EXPECT_EQ(bcd5_to_decimal(0x123456), 23456);
  EXPECT_EQ(bcd5_to_decimal(-0x12), -12);  // signed remainders, truncating division
  EXPECT_EQ(decimal_to_bcd4(12345), 0x2345);
  EXPECT_EQ(decimal_to_bcd4(0), 0);
  EXPECT_EQ(decimal_to_bcd4(-12), -0x12);
}

TEST(Conversions, TimeCodes) {
  const struct {
    std::int32_t time_code, seconds;
  } to_seconds[] = {
      {12300, 45000}, {24000, 0},       {-1000, 82800},    {7455, 27930},
      {0, 0},         {INT_MAX, 43482}, {INT_MIN, -43488},  // no overflow at the ends of the range
  };
  for (const auto& c : to_seconds)
    EXPECT_EQ(time_code_to_seconds(c.time_code), c.seconds) << c.time_code;

  const struct {
    std::int32_t seconds, time_code;
  } to_code[] = {{45000, 12300}, {45005, 12300}, {-6, 23599}, {0, 0}, {86399, 23599}};
  for (const auto& c : to_code)
    EXPECT_EQ(seconds_to_time_code(c.seconds), c.time_code) << c.seconds;
  // Near the top of the range the day still comes out whole.
  const std::int32_t top = seconds_to_time_code(INT_MAX);
  EXPECT_GE(top, 0);
  EXPECT_LT(top % 1000, 600);
}

}  // namespace
