// Every gauge of Zandrel_Instr that takes clicks, installed, clicked in each of its click areas,
// updated and killed ten thousand times: each kill gives back every sound object the install
// took, and the process's heap does not grow round by round after the first hundred (the sound
// device's library sets itself up once, on first use).
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sound_device.h"

namespace {

void collect_click_points(const host::MouseArea& area, std::vector<gauge::PIXPOINT>& points) {
  for (const gauge::PIXRECT& box : area.child_boxes) {
    points.push_back({box.x + box.width / 2, box.y + box.height / 2});
  }
  for (const host::MouseArea& inner : area.areas) collect_click_points(inner, points);
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

TEST(ClickingGauges, TenThousandInstallsAndKillsOfEachLeaveNothingBehind) {
  constexpr int CYCLES = 10000;
  constexpr int WARM_UP = 100;
  host::Host host;
  host.set_simulation(true);  // the clicks move what they work, so every picture is visited
  host::Module& module = host.load_module(ZANDREL_MODULE);
  int clicking = 0;
  std::uint32_t window = 100;  // each gauge on a window of its own
  for (const gauge::GAUGEHDR* header : module.gauges()) {
    const std::string name = header->name;
    SCOPED_TRACE(name);
    host::Placement& gauge = host.place(name, module, name, ++window);
    std::vector<gauge::PIXPOINT> points;
    for (const host::MouseArea& area : gauge.mouse_areas()) collect_click_points(area, points);
    if (points.empty()) continue;
    ++clicking;
    std::size_t heap_after_warm_up = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < CYCLES; ++i) {
      host.open_window(window);
      for (const gauge::PIXPOINT& p : points) host.click(gauge, p.x, p.y, host::Click::left);
      host.update();
      host.close_window(window);
      host.clear_events();
      ASSERT_EQ(platform::live_sound_objects(), 0u) << "after cycle " << i;
      if (i == WARM_UP - 1) heap_after_warm_up = heap_in_use();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::size_t heap_after_last = heap_in_use();
    std::cout << name << ": " << CYCLES << " cycles of " << points.size() << " clicks in "
              << took.count() << " s, heap " << heap_after_warm_up << " -> " << heap_after_last
              << " bytes\n";
#if !defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer its own allocator keeps the books, and LeakSanitizer checks
    // them at exit. Otherwise: a leak of even one small block a round would add at least 16
    // bytes a round; the sound library's mixer thread keeps a few kilobytes in flight at any
    // moment, which the heap's count sees or not depending on when it is read.
    EXPECT_LT(heap_after_last, heap_after_warm_up + 16 * (CYCLES - WARM_UP));
#endif
  }
  EXPECT_GE(clicking, 30);
}

}  // namespace
