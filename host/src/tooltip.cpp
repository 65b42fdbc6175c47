/*
 * Expands a tooltip template from left to right into plain text. A '%' is tried as a host-variable
 * expression, then as a numbered argument, then as a doubled percent sign; one that fits none of
 * these, or whose conversion is rejected, is copied as it stands. The format between the
 * exclamation marks is checked before it reaches snprintf, and the values come from the caller's
 * two callbacks.
 */
#include "host/tooltip.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "host/numbers.h"

namespace host {
namespace {

// A printf conversion for one value: flags, width, precision and one conversion letter, nothing
// else. Width and precision are bounded so the result fits its buffer.
struct Conversion {
  std::string printf_format;  // "%07.3f"
  char letter = 0;
};

// Exactly one letter must remain after flags, width and precision: "07.3f" becomes "%07.3f", while
// "ld", "*d" and empty text give nullopt. This keeps the format to one conversion, matching the
// single value that apply() passes to snprintf.
std::optional<Conversion> parse_conversion(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::string_view("-+ 0#").find(text[i]) != std::string_view::npos) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (digits > 2) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (digits > 2) return std::nullopt;
  }
  if (i + 1 != text.size()) return std::nullopt;
  const char letter = text[i];
  if (std::string_view("sdiufFeEgGxXc").find(letter) == std::string_view::npos) return std::nullopt;
  return Conversion{"%" + std::string(text), letter};
}

std::string apply(const Conversion& conversion, const TooltipValue& value) {
  char buffer[160];
  if (conversion.letter == 's') {
    // The 's' conversion reads a char pointer, so a number has to become text first.
    const std::string text = value.is_text ? value.text : format_number(value.number);
    std::snprintf(buffer, sizeof buffer, conversion.printf_format.c_str(), text.c_str());
    return buffer;
  }
  // Text that does not start with a number counts as 0 here.
  const double number = value.is_text ? std::atof(value.text.c_str()) : value.number;
  if (std::string_view("fFeEgG").find(conversion.letter) != std::string_view::npos) {
    std::snprintf(buffer, sizeof buffer, conversion.printf_format.c_str(), number);
    return buffer;
  }
  // Integer conversions take the value truncated toward zero; a non-number shows as 0.
  const long long whole = number > -9.2e18 && number < 9.2e18 ? static_cast<long long>(number) : 0;
  if (conversion.letter == 'c') {
    std::snprintf(buffer, sizeof buffer, conversion.printf_format.c_str(),
                  static_cast<int>(whole & 0xFF));
    return buffer;
  }
  // The argument is a long long, so the length modifier must go in just before the letter: "%5d"
  // becomes "%5lld".
  std::string with_length = conversion.printf_format;
  with_length.insert(with_length.size() - 1, "ll");
  std::snprintf(buffer, sizeof buffer, with_length.c_str(), whole);
  return buffer;
}

// "%N!fmt!" at `text[at]`: the argument number and the conversion, and where it ends.
bool placeholder(std::string_view text, std::size_t at, int& number, std::string_view& format,
                 std::size_t& end) {
  std::size_t i = at + 1;
  number = 0;
  std::size_t digits = 0;
  // Stopping after three digits keeps the number within 999; a fourth digit then fails the '!'
  // test below.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 3) {
    number = number * 10 + (text[i] - '0');
    ++i, ++digits;
  }
  if (digits == 0 || i >= text.size() || text[i] != '!') return false;
  const std::size_t close = text.find('!', i + 1);
  if (close == std::string_view::npos) return false;
  format = text.substr(i + 1, close - i - 1);
  end = close + 1;
  return true;
}

// "%((A:NAME, unit))%!fmt!" at `text[at]`.
bool expression(std::string_view text, std::size_t at, std::string_view& name,
                std::string_view& format, std::size_t& end) {
  if (text.substr(at, 3) != "%((") return false;
  const std::size_t close = text.find("))%!", at + 3);
  if (close == std::string_view::npos) return false;
  const std::size_t format_end = text.find('!', close + 4);
  if (format_end == std::string_view::npos) return false;
  std::string_view inner = text.substr(at + 3, close - at - 3);
  if (inner.substr(0, 2) != "A:") return false;
  inner.remove_prefix(2);
  // The unit is dropped, not passed on: "A:FOO , feet" yields "FOO". Without a comma, find gives
  // npos and substr keeps the whole text.
  const std::size_t comma = inner.find(',');
  name = inner.substr(0, comma);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  format = text.substr(close + 4, format_end - close - 4);
  end = format_end + 1;
  return true;
}

}  // namespace

std::string expand_tooltip(std::string_view text,
                           const std::function<std::optional<TooltipValue>(int)>& argument,
                           const std::function<double(std::string_view)>& variable) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    std::string_view format, name;
    std::size_t end = 0;
    int number = 0;
    if (expression(text, i, name, format, end)) {
      if (auto conversion = parse_conversion(format)) {
        out += apply(*conversion, TooltipValue{false, variable(name), {}});
        i = end;
        continue;
      }
    } else if (placeholder(text, i, number, format, end)) {
      if (auto conversion = parse_conversion(format)) {
        // A missing argument adds nothing, yet its placeholder is still consumed.
        if (auto value = argument(number)) out += apply(*conversion, *value);
        i = end;
        continue;
      }
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      // Skipping both signs keeps the second from opening a placeholder, so "%%1!d!" comes out as
      // "%1!d!".
      i += 2;
      continue;
    }
    // Only the '%' is copied; scanning resumes at the character right after it.
    out += text[i++];
  }
  return out;
}

}  // namespace host
