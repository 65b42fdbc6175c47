// What both aircraft's COM and NAV sets read alike: the host's frequency word decoded to whole
// megahertz and hundredths, the four digits a row of drums shows of them, and the lighting of a
// drum with its set. Both decode the BCD word themselves, digit by digit, without a conversion
// library.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame/maths.h"
#include "frame/records.h"

namespace instruments {

// The BCD word's tens of megahertz above 100 select a band; the band's base comes off before the
// rest is read. A word below every band's base reads from 100 MHz: a host that has not set its
// COM yet (a word of 0) shows 100.00, not a wrapped subtraction of millions of megahertz.
struct FrequencyBand {
  std::uint32_t base;
  double megahertz;
};
inline constexpr FrequencyBand COM_BANDS[] = {
    {0x3000, 130}, {0x2000, 120}, {0x1000, 110}, {0, 100}};
inline constexpr FrequencyBand NAV_BANDS[] = {{0x1000, 110}, {0, 100}};

// The low byte read as two BCD digits; a byte below 16 counts as it stands.
constexpr double bcd_hundredths(std::uint32_t word) {
  const std::uint32_t b = word & 0xFF;
  return b >= 16 ? (b % 16) + 10 * (b / 16) : b;
}

// The whole megahertz of a frequency word, in the first of `bands` (highest base first) whose
// base it reaches.
template <std::size_t N>
constexpr double bcd_megahertz(std::uint32_t word, const FrequencyBand (&bands)[N]) {
  for (const FrequencyBand& band : bands) {
    if (word >= band.base) return band.megahertz + ((word - band.base) >> 8);
  }
  return bands[N - 1].megahertz;
}

// The digits the drums show, from whole megahertz and hundredths: 118.50 shows 1, 8, 5, 0
// behind the leading one.
inline double hundredths_digit(double hundredths) {
  return hundredths - 10 * gauge::maths::floor(hundredths / 10);
}
inline double tenths_digit(double hundredths) { return gauge::maths::floor(hundredths / 10); }
inline double megahertz_units_digit(double mhz) { return mhz - 10 * gauge::maths::floor(mhz / 10); }
inline double megahertz_tens_digit(double mhz) {
  return gauge::maths::floor((mhz - 100 * gauge::maths::floor(mhz / 100)) / 10);
}

// A drum or digit is lit with its set, and never carries the host's high bit.
inline void light_with_power(gauge::ELEMENT_HEADER& element, bool power) {
  if (power) {
    element.image_flags |= gauge::IMAGE_LIT;
  } else {
    element.image_flags &= ~gauge::IMAGE_LIT;
  }
  element.image_flags &= ~gauge::IMAGE_HIGH_BIT;
}

}  // namespace instruments
