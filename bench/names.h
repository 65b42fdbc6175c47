// What the numbers a panel author meets stand for, in the words of the gauges' own tables: the
// tokens (the simulator's variables a gauge reads) and the key events a gauge sends.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace bench {

// "" for a number the modules' tables give no words for.
std::string_view token_name(std::uint32_t token);
std::string_view event_name(std::uint32_t event);
// A numbered simulator variable a gauge asks the host for (aircraft_varget).
std::string_view variable_name(std::uint32_t variable);

// Every number with its words, in increasing order: for a page that names them itself.
using NamedNumber = std::pair<std::uint32_t, std::string_view>;
std::span<const NamedNumber> named_tokens();
std::span<const NamedNumber> named_events();
std::span<const NamedNumber> named_variables();

}  // namespace bench
