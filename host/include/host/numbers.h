// Number text as the bench reads and writes it: the same on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The shortest text that reads back as the same double ("120", "0.02", "nan", "-inf").
std::string format_number(double value);

// A decimal number, 0x hex integer, "nan" or "inf"; the whole text must be used.
std::optional<double> parse_number(std::string_view text);

// An unsigned integer in decimal or 0x hex.
std::optional<std::uint32_t> parse_unsigned(std::string_view text);

// A text in double quotes as a message shows it: `"` and `\` escaped as a script writes them,
// control bytes (NUL among them) and DEL as \xNN, so that nothing cuts or garbles the message.
std::string quoted(std::string_view text);

// The text with every control byte and DEL written as \xNN: safe to print as a message.
std::string printable(std::string_view text);

// What a host variable's 32-bit integer member holds for a value.
// Values outside the 32-bit range, and non-numbers, leave the member 0 rather than trap. Inline:
// every token a gauge reads goes through it.
inline std::uint32_t integer_member(double value) {
  if (!(value > -2147483649.0 && value < 4294967296.0)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

}  // namespace host
