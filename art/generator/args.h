// Reading the arguments of a manifest line: positional values first, then named options
// ("width 2", "colour cream") and flags ("bold") in any order. Anything left unread is an error,
// so a misspelt option never passes silently.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest.h"

namespace art {

class Args {
 public:
  Args(const Line& line, const Manifest& manifest);

  double number();
  std::string word();  // an unquoted word
  std::string text();  // a quoted text
  Colour colour();     // a colour name
  // A set of values: items separated by commas, each a number or a range FROM..TO/STEP.
  std::vector<double> values();
  bool more() const { return next_ < line_.args.size(); }
  // Whether the next positional argument is a number: lists of corners end at the first option.
  bool number_follows() const;

  double option(std::string_view name, double fallback);
  std::optional<double> option(std::string_view name);
  Colour option(std::string_view name, Colour fallback);
  std::string option(std::string_view name, std::string fallback);
  bool flag(std::string_view name);
  // An option that must be there: "colour cream".
  Colour need_colour(std::string_view name);
  std::optional<Colour> option_colour(std::string_view name);
  // An option of several numbers: "within 131 127 88".
  std::optional<std::vector<double>> option_numbers(std::string_view name, std::size_t count);

  // Throws on any argument that was not read.
  void finish();

  [[noreturn]] void fail(const std::string& message) const;
  const Location& where() const { return line_.where; }

 private:
  const Token& take(const char* what);
  // The token after option `name`, marked as read; null when the line has no such option.
  const Token* named(std::string_view name, std::size_t count = 1);
  double to_number(const Token& token) const;
  Colour to_colour(const Token& token) const;

  const Line& line_;
  const Manifest& manifest_;
  std::size_t next_ = 0;
  std::vector<bool> used_;
};

}  // namespace art
