/*
 * Reads a gauge's parameter text and turns its one-letter keys into window and view events, or
 * into changes to the gauge header. find_key locates a key, and the text just after it is read as
 * a known name or a decimal number. Keys match anywhere in the text and are lower-case, while the
 * names in HELP are upper-case, so those names hold no keys. No state is kept between calls.
 */
#include "frame/parameters.h"

#include <cstring>
#include <limits>

#include "frame/host_calls.h"

namespace gauge::parameters {
namespace {

struct Named {
  const char* name;
  std::int32_t value;
};

constexpr Named HELP[] = {
    {"TOGGLE_RADIO_WINDOW", 43910},    {"TOGGLE_GPS_WINDOW", 43911},
    {"TOGGLE_THROTTLE_WINDOW", 43912}, {"TOGGLE_COMPASS_WINDOW", 43913},
    {"TOGGLE_FUEL_WINDOW", 43914},     {"TOGGLE_COLLECTIVE_WINDOW", 43915},
};

constexpr std::uint32_t LOWEST_HELP_ID = 40960;

bool is_comment(char c) { return c == '/' || c == '#' || c == '\''; }

template <typename Entry, std::size_t N>
const Entry* named(const char* argument, const Entry (&table)[N]) {
  for (const Entry& entry : table) {
    // Only the name's own length is compared, so other text may follow it. The first match in
    // table order wins: a name that begins with another must come before the shorter one.
    if (std::strncmp(argument, entry.name, std::strlen(entry.name)) == 0) return &entry;
  }
  return nullptr;
}

// Every occurrence of `key`, each sending `event` with the ident after it.
void each_window_key(const char* text, const char* key, std::uint32_t event) {
  for (const char* at = find_key(text, key); at != nullptr; at = find_key(at + 1, key)) {
    const std::int32_t ident = window_ident(at + 1);
    if (ident >= 0) trigger_key_event(event, static_cast<std::uint32_t>(ident));
  }
}

}  // namespace

const char* find_key(const char* text, const char* key) {
  if (text == nullptr || key == nullptr || *key == '\0') return nullptr;
  const std::size_t length = std::strlen(key);
  for (const char* at = text; *at != '\0'; ++at) {
    if (std::strncmp(at, key, length) == 0) return at;
    // The key is tested before the comment mark, and the mark ends the search: "c" is not found in
    // "o5/c6".
    if (is_comment(*at)) return nullptr;
  }
  return nullptr;
}

std::int32_t read_decimal(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t value = 0;
  constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Held at 2147483648, one past the positive limit, so that the lowest negative value can still
    // be reached and further digits cannot overflow.
    if (value > limit + 1) value = limit + 1;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(value > limit ? limit : value);
}

// An empty argument gives -1, which callers skip; text with neither a known name nor digits gives
// 0, which they send.
std::int32_t window_ident(const char* argument) {
  if (argument == nullptr || *argument == '\0') return -1;
  if (const WindowName* window = named(argument, WINDOW_NAMES)) return window->ident;
  return read_decimal(argument);
}

// Numbers below 40960 become 0: "43911" is kept, "500" is not.
std::uint32_t help_id(const char* argument) {
  if (argument == nullptr || *argument == '\0') return 0;
  if (const Named* help = named(argument, HELP)) return static_cast<std::uint32_t>(help->value);
  const std::int32_t id = read_decimal(argument);
  return id >= static_cast<std::int32_t>(LOWEST_HELP_ID) ? static_cast<std::uint32_t>(id) : 0;
}

bool window_actions(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  // Events go out by kind, not in text order: "c5 o6" opens 6 before closing 5.
  each_window_key(text, "o", EVENT_OPEN_WINDOW);
  each_window_key(text, "c", EVENT_CLOSE_WINDOW);
  each_window_key(text, "t", EVENT_TOGGLE_WINDOW);
  if (const char* view = find_key(text, "p")) {
    const std::int32_t steps = read_decimal(view + 1);
    if (steps == 0) {
      trigger_key_event(EVENT_VIEW_NORMAL);
    } else {
      const std::uint32_t event = steps > 0 ? EVENT_VIEW_NEXT : EVENT_VIEW_PREVIOUS;
      // Widened to 64 bits first, because negating the lowest 32-bit value would overflow.
      const std::int64_t count = steps > 0 ? std::int64_t{steps} : -std::int64_t{steps};
      for (std::int64_t i = 0; i < count && i < MAX_VIEW_STEPS; ++i) trigger_key_event(event);
    }
  }
  return true;
}

void auto_close(const char* text) {
  if (const char* at = find_key(text, "a")) {
    const std::int32_t ident = window_ident(at + 1);
    if (ident >= 0) trigger_key_event(EVENT_CLOSE_WINDOW, static_cast<std::uint32_t>(ident));
  }
}

void picture_and_help_keys(GAUGEHDR* gauge, std::int32_t lowest, std::int32_t highest) {
  if (gauge == nullptr || gauge->parameters == nullptr || *gauge->parameters == '\0') return;
  const char* text = gauge->parameters;
  if (const char* at = find_key(text, "b")) {
    const std::int32_t picture = read_decimal(at + 1);
    if (gauge->elements == nullptr || gauge->elements[0] == nullptr || picture % 10 != 0 ||
        picture < lowest || picture > highest) {
      // A refused picture also leaves the "h" key unread.
      return;
    }
    // The header, its elements and its mouse list are the host's copies for this placement,
    // made for the gauge to change.
    const_cast<ELEMENT_HEADER*>(gauge->elements[0])->bitmap_id = picture;
  }
  if (const char* at = find_key(text, "h")) {
    if (gauge->mouse_rects != nullptr) {
      const_cast<MOUSERECT*>(gauge->mouse_rects)->help_id = help_id(at + 1);
    }
  }
}

}  // namespace gauge::parameters
