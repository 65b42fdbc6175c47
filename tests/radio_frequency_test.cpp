// The radios' own decoding of the host's frequency word agrees with the BCD conversion for every
// frequency a set's bands reach: the COM's to 139.99 MHz, the NAV's to 119.99, both from 100.00
// (a COM word below its lowest band reads from 100 MHz, as a NAV word does).
#include "instruments/radio_frequency.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "frame/conversions.h"

namespace {

using namespace instruments;

TEST(RadioFrequency, EveryHostFrequencyDecodesAsItsBcd) {
  for (std::uint32_t d = 0; d <= 3999; ++d) {
    const std::uint32_t word = gauge::radix_convert(d, 10, 16);
    const double mhz = 100.0 + d / 100;
    ASSERT_EQ(bcd_hundredths(word), d % 100) << d;
    ASSERT_EQ(bcd_megahertz(word, COM_BANDS), mhz) << d;
    if (d <= 1999) {
      ASSERT_EQ(bcd_megahertz(word, NAV_BANDS), mhz) << d;
    }
  }
}

TEST(RadioFrequency, DrumDigits) {
  const struct {
    double mhz, hundredths, tens, units, tenths, last;
  } cases[] = {
      {118, 50, 1, 8, 5, 0},
      {108, 5, 0, 8, 0, 5},
      {136, 97, 3, 6, 9, 7},
      {100, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(megahertz_tens_digit(c.mhz), c.tens) << c.mhz;
    EXPECT_EQ(megahertz_units_digit(c.mhz), c.units) << c.mhz;
    EXPECT_EQ(tenths_digit(c.hundredths), c.tenths) << c.hundredths;
    EXPECT_EQ(hundredths_digit(c.hundredths), c.last) << c.hundredths;
  }
}

}  // namespace
