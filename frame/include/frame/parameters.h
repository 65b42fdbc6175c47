// The language of a gauge's parameter string, as panel authors write it for the panel-toggle
// buttons: one-letter keys, each followed by its argument, and comments from the first "/", "#"
// or "'" on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/records.h"

namespace gauge::parameters {

// The first occurrence of `key` in `text`, or null when it does not occur or a comment
// character comes before it.
const char* find_key(const char* text, const char* key);

// A leading decimal integer: optional blanks, an optional sign, then digits up to the first
// non-digit; 0 without digits. Values past the 32-bit range stop at its ends.
std::int32_t read_decimal(const char* text);

// The window idents panel authors name in parameter strings and in panel.cfg's ident= keys,
// tested in this order, each as a prefix of an argument.
struct WindowName {
  const char* name;
  std::int32_t ident;
};
inline constexpr WindowName WINDOW_NAMES[] = {
    {"MAIN_PANEL", 0},          {"RADIO_STACK_PANEL", 50},    {"COMPASS_PANEL", 75},
    {"ANNUNCIATOR_PANEL", 125}, {"ANNUNCIATOR2_PANEL", 150},  {"COLLECTIVE_PANEL", 200},
    {"THROTTLE_PANEL", 10},     {"MINI_CONTROLS_PANEL", 100}, {"IFR_MAIN_PANEL", 175},
    {"GPS_PANEL", 225},         {"OVERHEAD_PANEL", 250},
};

// A window name ("RADIO_STACK_PANEL") or decimal ident; -1 (no window) for an empty argument,
// 0 (the main panel) for anything else.
std::int32_t window_ident(const char* argument);

// A help name ("TOGGLE_FUEL_WINDOW") or decimal help id (kept from 40960 up, else 0).
std::uint32_t help_id(const char* argument);

// Event ids the keys send.
inline constexpr std::uint32_t EVENT_OPEN_WINDOW = 66507;
inline constexpr std::uint32_t EVENT_CLOSE_WINDOW = 66508;
inline constexpr std::uint32_t EVENT_TOGGLE_WINDOW = 66506;
inline constexpr std::uint32_t EVENT_VIEW_NORMAL = 65875;
inline constexpr std::uint32_t EVENT_VIEW_NEXT = 65734;
inline constexpr std::uint32_t EVENT_VIEW_PREVIOUS = 65735;

// The most view steps one click takes: a count past it is a typo, not a wish to spin the views
// for minutes.
inline constexpr std::int32_t MAX_VIEW_STEPS = 1000;

// The click keys: every "o", then every "c", then every "t", then the first "p". False when the
// string is missing or empty: the button is not configured.
bool window_actions(const char* text);

// The key "a": close a window when the gauge first comes up.
void auto_close(const char* text);

// The keys "b" (the root picture, accepted from `lowest` to `highest` in steps of 10) and "h"
// (the help id of the gauge-wide mouse rectangle), applied to the gauge's own copy.
void picture_and_help_keys(GAUGEHDR* gauge, std::int32_t lowest, std::int32_t highest);

}  // namespace gauge::parameters
