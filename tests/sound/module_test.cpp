// Clicking gauges of the fixture module, driven through the host emulator as the simulator
// would drive the modules' switches.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "host/host.h"
#include "platform/sound_device.h"

namespace {

// Joins the events from index seen to the end with single spaces, then moves the caller's seen to
// the end, so the next call starts where this one stopped. With no new events it returns an empty
// string.
std::string events_since(host::Host& host, std::size_t& seen) {
  std::string out;
  for (std::size_t i = seen; i < host.events().size(); ++i) {
    out += (out.empty() ? "" : " ") + host::to_string(host.events()[i]);
  }
  seen = host.events().size();
  return out;
}

TEST(ClickingGauges, TheHostHearsWhichResourcePlays) {
  host::Host host;
  host::Module& module = host.load_module(SOUND_FIXTURE);
  host::Placement& eight = host.place("eight", module, "Click_8bit", 0);
  host::Placement& sixteen = host.place("sixteen", module, "Click_16bit", 0);
  // Starting at 0 before the window opens puts the loads into the first comparison: one key event
  // per gauge, whose value is the length loaded, 1914 or 6014.
  std::size_t seen = 0;
  host.open_window(0);
  EXPECT_EQ(events_since(host, seen), "92010=1914 92030=6014");
  host.click(eight, 10, 10, host::Click::left);
  host.click(sixteen, 10, 10, host::Click::left);
  host.click(eight, 10, 10, host::Click::left);  // still ringing: asked for, not restarted
  EXPECT_EQ(events_since(host, seen),
            "93010 play:10 94010=1 93030 play:30 94030=1 93010 play:10 94010=1");
  host.close_window(0);
  EXPECT_EQ(platform::live_sound_objects(), 0u);
}

TEST(ClickingGauges, CopiesOnTwoWindowsShareOneSound) {
  host::Host host;
  host::Module& module = host.load_module(SOUND_FIXTURE);
  host.place("left", module, "Click_8bit", 0);
  host::Placement& right = host.place("right", module, "Click_8bit", 1);
  host.open_window(0);
  host.open_window(1);
  // Both placements install the same gauge, so a sound for each copy would make four live objects;
  // two means the second copy uses what the first one made.
  EXPECT_EQ(platform::live_sound_objects(), 2u) << "one device and one buffer";
  host.close_window(0);  // the first copy goes; the second still clicks
  // Taken after the close, so that the events of the installs and the kill stay out of the
  // comparison.
  std::size_t seen = host.events().size();
  host.click(right, 10, 10, host::Click::left);
  EXPECT_EQ(events_since(host, seen), "93010 play:10 94010=1");
  host.close_window(1);
  EXPECT_EQ(platform::live_sound_objects(), 0u);
}

TEST(ClickingGauges, TenThousandInstallsAndKillsOfAClickingGaugeLeaveNothingBehind) {
  constexpr int CYCLES = 10000;
  host::Host host;
  host::Module& module = host.load_module(SOUND_FIXTURE);
  host::Placement& gauge = host.place("switch", module, "Click_8bit", 0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < CYCLES; ++i) {
    host.open_window(0);
    host.click(gauge, 10, 10, host::Click::left);
    host.close_window(0);
    // An assert, not an expect: the first cycle that leaves an object alive ends the test and
    // gives its number.
    ASSERT_EQ(platform::live_sound_objects(), 0u) << "after cycle " << i;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout << CYCLES << " install, click, kill cycles in " << took.count() << " s\n";
  // Each comparison below adds 0 or 1, so a load of another length or a play that answers anything
  // but 1 leaves its total short of CYCLES.
  int loaded = 0, played = 0, heard = 0;
  for (const host::Event& e : host.events()) {
    loaded += e.kind == host::Event::Kind::key && e.id == 92010 && e.value == 1914;
    played += e.kind == host::Event::Kind::key && e.id == 94010 && e.value == 1;
    heard += e.kind == host::Event::Kind::sound && e.id == 10;
  }
  EXPECT_EQ(loaded, CYCLES);
  EXPECT_EQ(played, CYCLES);
  EXPECT_EQ(heard, CYCLES);
}

}  // namespace
