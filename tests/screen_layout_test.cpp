// Where a panel's windows land on the screen, and which background bitmap a window shows.
#include "bench/screen_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "bench/background.h"

namespace {

using bench::ScreenPlace;
using bench::ScreenRect;

// Checks how windows are placed on a screen, in what order they are drawn, how a screen size is
// parsed, and which background bitmap is chosen. The layout tests build windows with this helper,
// then set the fields a case is about. Placement is relative: the first window in the list sets
// the scale, so each case passes it along with the window under test.
ScreenPlace sized(double w, double h) {
  ScreenPlace p;
  p.units_width = w;
  p.units_height = h;
  return p;
}

TEST(ScreenLayout, WindowsTakeTheirPlaceAndShareOfTheScreen) {
  // 1024 units span 1000 pixels and 768 units span 500, so 512 x 192 becomes 500 x 125.
  const ScreenPlace main = sized(1024, 768);  // the measure of the others: the whole screen
  const struct {
    const char* what;
    ScreenPlace place;
    ScreenRect expected;  // on a 1000 x 500 screen
  } cases[] = {
      {"the first window fills the screen", main, {0, 0, 1000, 500}},
      {"a share of the first's size, at the bottom centre", sized(512, 192), {250, 375, 500, 125}},
      {"window_size_ratio grows it",
       [] {
         ScreenPlace p = sized(256, 192);
         p.size_ratio = 2;
         return p;
       }(),
       {250, 250, 500, 250}},
      {"window_pos and window_size as fractions",
       [] {
         ScreenPlace p = sized(100, 100);
         // Fractions of the screen, not of the first window: x is 0.1 * 1000 = 100, y is 0.2 * 500
         // = 100.
         p.pos_x = 0.1, p.pos_y = 0.2, p.size_width = 0.3, p.size_height = 0.4;
         return p;
       }(),
       {100, 100, 300, 200}},
      {"one window_size value: the height keeps the proportions",
       [] {
         ScreenPlace p = sized(200, 100);
         // 0.5 * 1000 = 500 pixels wide; the height is 500 * 100 / 200 = 250, from the window's
         // own units.
         p.size_width = 0.5;
         p.size_ratio = 3;  // ignored beside window_size
         return p;
       }(),
       {250, 250, 500, 250}},
      {"window_pos without y: at the top",
       [] {
         ScreenPlace p = sized(512, 384);
         p.pos_x = 0.5;
         // Position 8 alone would put y at 250; the expected 0 shows it is not used.
         p.position = 8;  // window_pos wins
         return p;
       }(),
       {500, 0, 500, 250}},
  };
  for (const auto& c : cases) {
    // The window under test is passed second, so back() is its rectangle.
    EXPECT_EQ(bench::lay_out_screen({main, c.place}, 1000, 500).back(), c.expected) << c.what;
  }
  // The grid of position=0..8, and 7 for anything else.
  const int xs[] = {0, 450, 900};
  const int ys[] = {0, 200, 400};
  for (int position = -1; position <= 9; ++position) {
    // Scales to 100 x 100 pixels, which leaves 900 x 400 to spread over the grid's three columns
    // and rows.
    ScreenPlace p = sized(102.4, 153.6);
    p.position = position;
    const int cell = position >= 0 && position <= 8 ? position : 7;
    EXPECT_EQ(bench::lay_out_screen({main, p}, 1000, 500).back(),
              (ScreenRect{xs[cell % 3], ys[cell / 3], 100, 100}))
        << "position " << position;
  }
}

TEST(ScreenLayout, DrawnByZorderThenInTheFilesOrder) {
  std::vector<ScreenPlace> windows(5, sized(10, 10));
  windows[0].zorder = 2;
  windows[1].zorder = 0;
  windows[2].zorder = 2;
  windows[3].zorder = -1;
  windows[4].zorder = 0;
  // The result holds indices into windows, lowest zorder first; equal values keep their order, so
  // 1 precedes 4 and 0 precedes 2.
  EXPECT_EQ(bench::screen_order(windows), (std::vector<std::size_t>{3, 1, 4, 0, 2}));
}

TEST(ScreenLayout, ScreenSizesAreWidthByHeight) {
  int w = 0;
  int h = 0;
  EXPECT_TRUE(bench::parse_screen_size("1280x1024", w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  for (const char* bad :
       {"", "1024", "x768", "1024x", "0x768", "1024x-1", "9000x10", "10 x 10", "1024x768x2"}) {
    EXPECT_FALSE(bench::parse_screen_size(bad, w, h)) << bad;
  }
}

TEST(Background, PicksTheVariantOfTheScreenAndTheHour) {
  const bench::panel::Bitmaps all = {"day.bmp", "day1024.bmp", "night.bmp", "night1024.bmp"};
  const bench::panel::Bitmaps day_only = {"day.bmp", "day1024.bmp", "", ""};
  const bench::panel::Bitmaps small_only = {"day.bmp", "", "", ""};
  const struct {
    bench::panel::Bitmaps files;
    int width;
    bool night;
    const char* file;
    // Tells whether the chosen file is a night one, not whether it is night: day_only at night
    // expects false.
    bool night_picture;
  } cases[] = {
      {all, 1024, false, "day1024.bmp", false},
      {all, 1023, false, "day.bmp", false},
      {all, 1280, true, "night1024.bmp", true},
      {all, 800, true, "night.bmp", true},
      {day_only, 1600, true, "day1024.bmp", false},
      {small_only, 1600, false, "day.bmp", false},
      {{}, 1024, false, "", false},
  };
  for (const auto& c : cases) {
    const bench::BackgroundChoice choice = bench::choose_background(c.files, c.width, c.night);
    EXPECT_EQ(choice.file, c.file) << c.width << (c.night ? " night" : " day");
    EXPECT_EQ(choice.night, c.night_picture) << c.file;
  }
}

}  // namespace
