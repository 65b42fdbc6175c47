// Integer conversions for radio values: between bases (decimal and binary-coded decimal above
// all), and between a packed hours-and-tenths-of-minutes time code and seconds of the day.
//
// A BCD word keeps one decimal digit in each four bits, the lowest digit lowest: 4100 is 0x4100.
// A radio frequency of M MHz and H hundredths travels as the BCD of (M - 100) * 100 + H, so
// 118.50 MHz is 0x1850. A time code is hours * 1000 + tenths of a minute (12:30 is 12300).
//
// All pure; integers are 32 bits wide.
#pragma once

#include <cstdint>

namespace gauge {

// n's digits in base `from` read as digits in base `to`, modulo 2^32. A digit is not compared
// with `to`, so one of `to` or more carries into the next place (0x1A from 16 to 10 gives 20).
// A base below 2 has no digits: the result is 0.
std::uint32_t radix_convert(std::uint32_t n, std::uint32_t from, std::uint32_t to);

// The radio BCD of a frequency of `megahertz` MHz and `hundredths`: frequency_to_bcd(118, 50)
// is 0x1850.
std::uint32_t frequency_to_bcd(std::int32_t megahertz, std::int32_t hundredths);

// The decimal value of the lowest five BCD digits; a nibble above 9 counts at its face value.
std::int32_t bcd5_to_decimal(std::int32_t bcd);

// The BCD of the lowest four decimal digits.
std::int32_t decimal_to_bcd4(std::int32_t decimal);

// Seconds of the day (0 to 86399) of a time code.
std::int32_t time_code_to_seconds(std::int32_t time_code);

// The time code of a second of the day; odd seconds within a tenth of a minute are dropped.
std::int32_t seconds_to_time_code(std::int32_t seconds);

}  // namespace gauge
