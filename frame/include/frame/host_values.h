// Reading host values, and the one way a gauge turns a host value into an integer.
//
// The host hands gauges 64-bit floats that may be anything: not a number, infinite, or far past
// 32 bits. A C++ cast of such a value is undefined, so every whole number a gauge derives from a
// host value (an event value, a truncated heading, a BCD word) goes through these.
#pragma once

#include <cstdint>

#include "frame/host_calls.h"
#include "frame/records.h"

namespace gauge {

// A token's current value, looked up afresh.
inline double looked_up(std::uint32_t token) {
  MODULE_VAR var = {token, 0, 0};
  lookup_var(&var);
  return var.value;
}

// A token looked up afresh, with its 32-bit integer member.
inline MODULE_VAR looked_up_var(std::uint32_t token) {
  MODULE_VAR var = {token, 0, 0};
  lookup_var(&var);
  return var;
}

// The whole part of a value, truncated toward zero; 0 for what is not a number or does not fit
// in 32 signed bits.
constexpr std::int32_t truncated(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
  return static_cast<std::int32_t>(value);
}

// The whole part of a value read as an unsigned 32-bit word (a negative whole part wraps, as the
// host's integer member does); 0 for what is not a number or lies outside the 32-bit range.
constexpr std::uint32_t truncated_unsigned(double value) {
  if (!(value > -2147483649.0 && value < 4294967296.0)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

}  // namespace gauge
