#include "frame/conversions.h"

namespace gauge {

std::uint32_t radix_convert(std::uint32_t n, std::uint32_t from, std::uint32_t to) {
  if (from < 2) return 0;
  // Digit by digit from the lowest: the sum of digit * to^place, wrapping at 2^32 as unsigned
  // arithmetic does.
  std::uint32_t result = 0;
  std::uint32_t place = 1;
  while (n != 0) {
    result += (n % from) * place;
    place *= to;
    n /= from;
  }
  return result;
}

std::uint32_t frequency_to_bcd(std::int32_t megahertz, std::int32_t hundredths) {
  const std::int64_t decimal = (std::int64_t{megahertz} - 100) * 100 + hundredths;
  return radix_convert(static_cast<std::uint32_t>(decimal), 10, 16);
}

std::int32_t bcd5_to_decimal(std::int32_t bcd) {
  std::int32_t result = 0;
  std::int32_t place = 1;
  for (int digit = 0; digit < 5; ++digit) {
    result += (bcd % 16) * place;
    bcd /= 16;
    place *= 10;
  }
  return result;
}

std::int32_t decimal_to_bcd4(std::int32_t decimal) {
  std::int32_t result = 0;
  for (int digit = 0; digit < 4; ++digit) {
    result += (decimal % 10) * (1 << (4 * digit));
    decimal /= 10;
  }
  return result;
}

// The day arithmetic runs in 64 bits, so a time code or second count near the ends of the
// 32-bit range gives its remainder instead of overflowing.
std::int32_t time_code_to_seconds(std::int32_t time_code) {
  const std::int64_t t = time_code;
  return static_cast<std::int32_t>(((t % 1000) * 6 + (t / 1000) * 3600 + 86400) % 86400);
}

std::int32_t seconds_to_time_code(std::int32_t seconds) {
  const std::int64_t day = (std::int64_t{seconds} + 86400) % 86400;
  const std::int64_t tenths = day / 6;
  return static_cast<std::int32_t>(((tenths / 600) % 24) * 1000 + tenths % 600);
}

}  // namespace gauge
