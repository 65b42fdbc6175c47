// Tooltip texts: "%1!s!" and "%1!07.3f!" placeholders filled from the argument callbacks, and
// host expressions such as "%((A:HYDRAULIC PRESSURE, psi))%!d!" evaluated by the host.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct TooltipValue {
  bool is_text = false;
  double number = 0;
  std::string text;
};

// `argument(n)` gives argument n (1-based), or nothing when the text has no such argument;
// `variable(name)` gives a named simulator variable. A placeholder that is not well formed
// stands as written: its conversion is never handed to printf unchecked.
std::string expand_tooltip(std::string_view text,
                           const std::function<std::optional<TooltipValue>(int)>& argument,
                           const std::function<double(std::string_view)>& variable);

}  // namespace host
