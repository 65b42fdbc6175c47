/*
 * Turns the tokens of one manifest line into typed values and throws on whatever does not fit.
 * Positional reads go through take, which moves next_ on by one token; options and flags are
 * looked up by name from next_ onwards, so their order is free. Both routes mark tokens in used_,
 * and finish refuses a line that still has an unmarked one. Callers read the positional values
 * from left to right and call finish last.
 */
#include "args.h"

#include <charconv>
#include <cmath>

namespace art {

// Keeps references to both arguments, so the line and the manifest must outlive this object.
Args::Args(const Line& line, const Manifest& manifest)
    : line_(line), manifest_(manifest), used_(line.args.size(), false) {}

void Args::fail(const std::string& message) const {
  throw ManifestError(line_.where, "'" + line_.key + "': " + message);
}

// Option and flag lookups mark tokens without moving next_. If one has already claimed the token
// here, it counts as missing instead of being read twice.
const Token& Args::take(const char* what) {
  if (next_ >= line_.args.size() || used_[next_]) fail(std::string("missing ") + what);
  used_[next_] = true;
  return line_.args[next_++];
}

double Args::to_number(const Token& token) const {
  double value = 0;
  const char* end = token.text.data() + token.text.size();
  // from_chars ignores the locale and takes no leading plus sign or space. The end check refuses a
  // tail, as in 12px; isfinite refuses inf and nan, which from_chars itself would parse.
  const auto [at, error] = std::from_chars(token.text.data(), end, value);
  if (token.quoted || error != std::errc() || at != end || !std::isfinite(value)) {
    fail("expected a number, got '" + token.text + "'");
  }
  return value;
}

Colour Args::to_colour(const Token& token) const {
  const auto found = manifest_.colours.find(token.text);
  if (token.quoted || found == manifest_.colours.end()) {
    fail("unknown colour '" + token.text + "'");
  }
  return found->second;
}

double Args::number() { return to_number(take("a number")); }

bool Args::number_follows() const {
  // Looks at the next token without marking it, so a loop can ask before each read.
  if (next_ >= line_.args.size() || used_[next_] || line_.args[next_].quoted) return false;
  const std::string& text = line_.args[next_].text;
  double value = 0;
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && at == text.data() + text.size();
}

std::string Args::word() {
  const Token& token = take("a word");
  if (token.quoted) fail("expected a word, got \"" + token.text + "\"");
  return token.text;
}

std::string Args::text() {
  const Token& token = take("a quoted text");
  if (!token.quoted) fail("expected a quoted text, got '" + token.text + "'");
  return token.text;
}

Colour Args::colour() { return to_colour(take("a colour")); }

std::vector<double> Args::values() {
  const Token& token = take("values");
  std::vector<double> out;
  std::string_view rest = token.text;
  // Each pass cuts one item off the front of rest; an empty item between two commas fails in
  // to_number.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::size_t dots = item.find("..");
    if (dots == std::string_view::npos) {
      out.push_back(to_number({std::string(item), false}));
      continue;
    }
    // For 0..10/2.5 the dots and the slash part the item into from 0, to 10 and step 2.5.
    const std::size_t slash = item.find('/', dots);
    if (slash == std::string_view::npos) fail("a range needs a step: FROM..TO/STEP");
    const double from = to_number({std::string(item.substr(0, dots)), false});
    const double to = to_number({std::string(item.substr(dots + 2, slash - dots - 2)), false});
    const double step = to_number({std::string(item.substr(slash + 1)), false});
    if (!(step > 0) || to < from) fail("a range runs upwards by a positive step");
    // The 1e-9 rescues a quotient just below a whole number: 0..0.3/0.1 divides to
    // 2.9999999999999996 and would lose its last value. A step that does not land on the end stops
    // short of it, so 0..10/4 gives 0, 4, 8.
    const double count = std::floor((to - from) / step + 1e-9);
    // Must come before the casts to int below, which are undefined for a double too large for an
    // int.
    if (count > 100000) fail("a range of more than 100000 values");
    // Each value from its index, so that steps such as 0.1 do not accumulate error.
    for (int i = 0; i <= static_cast<int>(count); ++i) {
      const double v = from + i * step;
      // Rounding can leave a tiny remainder where zero is meant: in -0.3..0.3/0.1 the fourth value
      // comes to about 5.6e-17. It is replaced by a plain 0.
      out.push_back(std::abs(v) < 1e-9 * step ? 0.0 : v);
    }
  }
  if (out.empty()) fail("no values");
  return out;
}

// Finds the first unread, unquoted token equal to the name. If an option is given twice, the
// second stays unread for finish to report.
const Token* Args::named(std::string_view name, std::size_t count) {
  for (std::size_t i = next_; i < line_.args.size(); ++i) {
    if (!used_[i] && !line_.args[i].quoted && line_.args[i].text == name) {
      // Claims the name and its values together: with a count of 3, k runs from 0 for the name to
      // 3 for the last value.
      for (std::size_t k = 0; k <= count; ++k) {
        if (i + k >= line_.args.size() || used_[i + k]) {
          fail("option '" + std::string(name) + "' needs " + std::to_string(count) +
               (count == 1 ? " value" : " values"));
        }
        used_[i + k] = true;
      }
      // The tokens lie side by side, so option_numbers can index onwards from this pointer.
      return &line_.args[i + 1];
    }
  }
  return nullptr;
}

Colour Args::need_colour(std::string_view name) {
  const Token* token = named(name);
  if (token == nullptr) fail("needs '" + std::string(name) + " COLOUR'");
  return to_colour(*token);
}

std::optional<Colour> Args::option_colour(std::string_view name) {
  const Token* token = named(name);
  if (token == nullptr) return std::nullopt;
  return to_colour(*token);
}

std::optional<std::vector<double>> Args::option_numbers(std::string_view name, std::size_t count) {
  const Token* first = named(name, count);
  if (first == nullptr) return std::nullopt;
  std::vector<double> out;
  for (std::size_t k = 0; k < count; ++k) out.push_back(to_number(first[k]));
  return out;
}

std::optional<double> Args::option(std::string_view name) {
  const Token* token = named(name);
  if (token == nullptr) return std::nullopt;
  return to_number(*token);
}

double Args::option(std::string_view name, double fallback) {
  return option(name).value_or(fallback);
}

Colour Args::option(std::string_view name, Colour fallback) {
  const Token* token = named(name);
  return token == nullptr ? fallback : to_colour(*token);
}

std::string Args::option(std::string_view name, std::string fallback) {
  const Token* token = named(name);
  return token == nullptr ? fallback : token->text;
}

bool Args::flag(std::string_view name) {
  for (std::size_t i = next_; i < line_.args.size(); ++i) {
    if (!used_[i] && !line_.args[i].quoted && line_.args[i].text == name) {
      used_[i] = true;
      return true;
    }
  }
  return false;
}

void Args::finish() {
  for (std::size_t i = 0; i < line_.args.size(); ++i) {
    if (!used_[i]) fail("unexpected '" + line_.args[i].text + "'");
  }
}

}  // namespace art
