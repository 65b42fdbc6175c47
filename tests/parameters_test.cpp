// The parameter language's readers, with a host that only records the events it is sent.
#include "frame/parameters.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "frame/host_calls.h"

namespace {

// Events in the order they were sent, as "5" for a zero value and "5=3" otherwise. The list
// outlives a call, so clear it before counting.
std::vector<std::string> sent;

std::int32_t FSAPI record_event(std::uint32_t event, std::uint32_t value) {
  sent.push_back(value == 0 ? std::to_string(event)
                            : std::to_string(event) + "=" + std::to_string(value));
  return 0;
}

// Starts all null. A test must fill the slot its calls go through before making them; ImportTable
// points at this array, so the new entry is seen at once.
void* table[gauge::HOST_TABLE_ENTRIES] = {};

}  // namespace

// The frame reaches its host through this module-level symbol, as in a module.
extern "C" {
gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, table}, {0, nullptr}};
}

namespace {

using namespace gauge::parameters;

// A key after a comment mark is missed, while one before it is still found: "o75 / o80" gives 0.
// An empty key matches nothing.
TEST(Parameters, KeySearchStopsAtTheFirstComment) {
  const struct {
    const char* text;
    const char* key;
    int at;  // -1: not found
  } cases[] = {
      {"t50 o75", "o", 4},    {"t50 / o75", "o", -1}, {"t50 # o75", "o", -1},
      {"t50 ' o75", "o", -1}, {"o75 / o80", "o", 0},  {"abc", "", -1},
      {"x_y z", "_", 1},      {"x y_z", " ", 1},      {"", "o", -1},
  };
  for (const auto& c : cases) {
    const char* found = find_key(c.text, c.key);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.text), c.at) << c.text;
  }
  EXPECT_EQ(find_key(nullptr, "o"), nullptr);
}

// Empty text and an unknown name differ for windows: "" gives -1, "FOO" gives 0. Help ids start at
// 40960, so 40959 gives 0. Numbers too long for 32 bits clamp to the nearest limit.
TEST(Parameters, NumbersNamesAndTheirFallbacks) {
  const struct {
    const char* text;
    std::int32_t decimal;
    std::int32_t window;
    std::uint32_t help;
  } cases[] = {
      {"", 0, -1, 0},
      {"  -12x", -12, -12, 0},
      {"+7", 7, 7, 0},
      {"FOO", 0, 0, 0},
      {"RADIO_STACK_PANEL", 0, 50, 0},
      {"ANNUNCIATOR2_PANEL", 0, 150, 0},
      {"GPS_PANEL cMAIN_PANEL", 0, 225, 0},
      {"45000", 45000, 45000, 45000},
      {"40959", 40959, 40959, 0},
      {"40960", 40960, 40960, 40960},
      {"TOGGLE_FUEL_WINDOW", 0, 0, 43914},
      {"TOGGLE_COLLECTIVE_WINDOWS", 0, 0, 43915},
      {"99999999999999999999", INT_MAX, INT_MAX, static_cast<std::uint32_t>(INT_MAX)},
      {"-99999999999999999999", INT_MIN, INT_MIN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_decimal(c.text), c.decimal) << c.text;
    EXPECT_EQ(window_ident(c.text), c.window) << c.text;
    EXPECT_EQ(help_id(c.text), c.help) << c.text;
  }
}

TEST(Parameters, AHugeViewCountIsCappedNotSpun) {
  table[gauge::slot_entry(gauge::SLOT_TRIGGER_KEY_EVENT)] = reinterpret_cast<void*>(record_event);
  sent.clear();
  EXPECT_TRUE(window_actions("p99999999999"));
  EXPECT_EQ(sent.size(), static_cast<std::size_t>(MAX_VIEW_STEPS));
  sent.clear();
  // The lowest 32-bit value has no positive counterpart, so a plain sign change would overflow;
  // the step count must still end at the cap.
  EXPECT_TRUE(window_actions("p-2147483648"));
  EXPECT_EQ(sent.size(), static_cast<std::size_t>(MAX_VIEW_STEPS));
  // No "=" here: each step's event carries the value zero.
  EXPECT_EQ(sent.front(), "65735");
  sent.clear();
  EXPECT_FALSE(window_actions(""));
  EXPECT_FALSE(window_actions(nullptr));
  EXPECT_TRUE(sent.empty());
}

}  // namespace
