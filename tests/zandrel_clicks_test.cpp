// Zandrel_Instr's knobs as the simulator may call them: a click that reports both buttons, or
// neither. The bench clicks with one button at a time, so these call the mouse callbacks directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace {

constexpr std::uint32_t LEFT = gauge::CLICK_LEFT;
constexpr std::uint32_t RIGHT = gauge::CLICK_RIGHT;

// The mouse callbacks of a placed gauge, in list order.
std::vector<gauge::MouseCallback> callbacks(host::Placement& placement) {
  std::vector<gauge::MouseCallback> found;
  for (const gauge::MOUSERECT& rect : placement.mouse_rects()) {
    if (rect.callback != nullptr) found.push_back(rect.callback);
  }
  return found;
}

std::vector<std::string> events(host::Host& host) {
  std::vector<std::string> words;
  for (const host::Event& event : host.events()) words.push_back(host::to_string(event));
  host.clear_events();
  return words;
}

void press(host::Placement& placement, gauge::MouseCallback callback, std::uint32_t flags) {
  gauge::MOUSE_CLICK click = {{0, 0}, &placement.header()};
  EXPECT_EQ(callback(&click, flags), 0);
}

TEST(ZandrelKnobs, TheLeftButtonWinsOnTheCourseKnobAndNoButtonDoesNothing) {
  host::Host host;
  host::Module& module = host.load_module(ZANDREL_MODULE);
  host::Placement& compass = host.place("mc", module, "Magnetic_Compass", 0);
  host.open_window(0);
  host.aircraft().set_token(855, 100);
  const auto knob = callbacks(compass);
  ASSERT_EQ(knob.size(), 2u);  // down, up

  press(compass, knob[0], LEFT | RIGHT);
  press(compass, knob[1], LEFT | RIGHT);
  press(compass, knob[0], 0);
  press(compass, knob[1], gauge::CLICK_REPEAT);
  EXPECT_EQ(events(host), (std::vector<std::string>{"66042=99", "66042=101"}));
}

TEST(ZandrelKnobs, TheRightButtonWinsOnTheTimer) {
  host::Host host;
  host::Module& module = host.load_module(ZANDREL_MODULE);
  host::Placement& timer = host.place("t", module, "Timer", 0);
  host.open_window(0);
  host.aircraft().set_token(557, 3600);
  const auto parts = callbacks(timer);
  ASSERT_EQ(parts.size(), 3u);  // back, forward, knob

  press(timer, parts[1], LEFT | RIGHT);  // five minutes, not one
  press(timer, parts[1], 0);
  EXPECT_EQ(events(host), (std::vector<std::string>{"66044=1", "66045=5"}));

  press(timer, parts[2], LEFT | RIGHT);  // the mode switches; the stopwatch does not start
  host.aircraft().set_token(604, 10);
  host.update();
  host.aircraft().set_token(604, 20);
  host.update();
  host.update();
  EXPECT_EQ(timer.elements()[1]->value, 0);  // stopwatch mode, reset
  press(timer, parts[1], RIGHT);             // no clock shifts in stopwatch mode
  press(timer, parts[2], 0);
  EXPECT_TRUE(events(host).empty());
  press(timer, parts[2], RIGHT);  // back to the clock, for the tests that follow in this process
}

}  // namespace
