/*
 * Writes doubles and text in printable form and reads numbers back from text. A finite value gets
 * the shortest digits that read back as the same double, so format_number and parse_number agree
 * apart from the sign of zero. The parsers accept a text only when it is a number to its last
 * character; otherwise they return no value, not a partial one.
 */
#include "host/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace host {

std::string format_number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (value == 0) value = 0;  // no "-0"
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

void append_escaped(std::string& out, std::string_view text, bool quotes) {
  static const char digits[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Unsigned, because where char is signed, bytes from 0x80 up would count as below 0x20. As it
    // is they pass unchanged, so UTF-8 text survives, while a newline becomes \x0A.
    const auto byte = static_cast<unsigned char>(c);
    if (quotes && (c == '"' || c == '\\')) {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text, true);
  return out + "\"";
}

std::string printable(std::string_view text) {
  std::string out;
  append_escaped(out, text, false);
  return out;
}

namespace {

bool is_hex(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = text;
  if (body[0] == '-' || body[0] == '+') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (body == "inf") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (is_hex(body)) {
    std::uint64_t bits = 0;
    auto [end, error] = std::from_chars(body.data() + 2, body.data() + body.size(), bits, 16);
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    double value = static_cast<double>(bits);
    return negative ? -value : value;
  }
  // from_chars would itself take a minus or a word such as "infinity", so the first character is
  // checked: "--5" and "infinity" are refused.
  if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.')) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
  int base = 10;
  // "0x" alone is too short to count as hex and then fails as a decimal, the x being left over. A
  // sign or a value above 4294967295 fails too.
  if (is_hex(text)) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace host
