// What gauge-bench draws of a panel as aircraft ship it: the test panel copied beside bitmaps
// written here, rendered through the bench's command line, and the PNGs read back pixel by
// pixel: the bitmap where it must show, the outside where it is black, placeholders where the
// gauges of other makers stand, the night picture at night, the screen with its windows, and
// the virtual-cockpit texture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/picture.h"
#include "test_panel.h"

namespace {

namespace fs = std::filesystem;
using render_test::Rgb;
using namespace test_panel;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG as the bench's reader reads it back: straight RGBA.
struct Picture {
  int width = 0;
  int height = 0;
  host::render::Rgba rgba;

  Rgb rgb(int x, int y) const {
    const std::uint8_t* p = rgba.at(x, y);
    return {p[0], p[1], p[2]};
  }
  std::uint32_t alpha(int x, int y) const { return rgba.at(x, y)[3]; }
};

Picture read_png(const fs::path& path) {
  Picture picture;
  std::string error;
  if (!host::render::read_png_file(path.string(), picture.rgba, error)) {
    ADD_FAILURE() << path << ": " << error;
    return picture;
  }
  picture.width = picture.rgba.width;
  picture.height = picture.rgba.height;
  return picture;
}

// The placeholder's card: pale, and not the bitmap.
bool placeholder_at(const Picture& p, int x, int y) {
  const Rgb c = p.rgb(x, y);
  return p.alpha(x, y) == 255 && c.r > 140 && c.g > 140 && c.b > 140 && !(c == PANEL);
}

bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

class PanelPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("panel_pictures_" + std::to_string(getpid()));
    fs::remove_all(root_);
    cfg_ = test_panel::write_test_panel(root_, TEST_PANELS);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  static fs::path cfg() { return cfg_; }

  // gauge-bench with `args`; its exit status, and its error stream in `err_`.
  int bench(const std::string& command, const std::string& args, const fs::path& out = {},
            const fs::path& panel = cfg()) {
    const fs::path err = root_ / "stderr.txt";
    std::string line = std::string(GAUGE_BENCH) + " " + command + " '" + panel.string() + "' " +
                       args + (out.empty() ? "" : " --out '" + out.string() + "'") + " > '" +
                       (root_ / "stdout.txt").string() + "' 2> '" + err.string() + "'";
    const int status = std::system(line.c_str());
    err_ = slurp(err);
    out_ = slurp(root_ / "stdout.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Picture render(const std::string& args, const std::string& name) {
    const fs::path out = root_ / ("out-" + std::to_string(++renders_));
    EXPECT_EQ(bench("render", args, out), 0) << err_;
    return read_png(out / name);
  }

  static fs::path root_;
  static fs::path cfg_;
  static int renders_;
  std::string err_;
  std::string out_;
};

fs::path PanelPictures::root_;
fs::path PanelPictures::cfg_;
int PanelPictures::renders_ = 0;

TEST_F(PanelPictures, MainWindowShowsItsBitmapWithTheOutsideClearAndPlaceholders) {
  const Picture main = render("", "panel-window00-main-panel.png");
  // One size_mm number: the height follows the bitmap.
  ASSERT_EQ(main.width, 1024);
  ASSERT_EQ(main.height, 768);
  EXPECT_EQ(main.rgb(980, 720), MARKER);
  EXPECT_EQ(main.rgb(500, 360), PANEL);
  EXPECT_EQ(main.alpha(100, 100), 0u) << "black in the bitmap is the outside";
  EXPECT_EQ(main.alpha(500, 339), 0u);
  // fs9gps!gps_500 at 600, 400, 300 x 200: a placeholder, edge to edge.
  EXPECT_TRUE(placeholder_at(main, 610, 410));
  EXPECT_TRUE(placeholder_at(main, 890, 590));
  EXPECT_EQ(main.rgb(905, 500), PANEL);
  // Our airspeed indicator is drawn over the panel.
  EXPECT_NE(main.rgb(140, 480), PANEL);
  EXPECT_NE(err_.find("fs9gps"), std::string::npos) << err_;
}

TEST_F(PanelPictures, WindowsWithoutABitmapTakeTheirColourAndABrokenBitmapIsAWarning) {
  const fs::path out = root_ / "colours";
  ASSERT_EQ(bench("render", "", out), 0) << err_;
  EXPECT_EQ(read_png(out / "panel-window01-radio-stack.png").rgb(290, 190), RADIO_STACK);
  const Picture broken = read_png(out / "panel-window03-broken-bitmap.png");
  ASSERT_EQ(broken.width, 100);
  EXPECT_EQ(broken.rgb(50, 25), BROKEN_WINDOW);
  EXPECT_NE(err_.find("broken.bmp"), std::string::npos) << err_;
  // A GPS window of another maker's module: all placeholder.
  EXPECT_TRUE(placeholder_at(read_png(out / "panel-window02-gps.png"), 190, 140));
  // The window past the break in the titles is not created.
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().filename().string().find("window05"), std::string::npos);
  }
}

TEST_F(PanelPictures, TheScreenAndTheHourPickTheBitmap) {
  // Below 1024 the other bitmap, 8-bit, stretched to the window.
  const Picture small = render("--screen 800x600", "panel-window00-main-panel.png");
  ASSERT_EQ(small.width, 1024);
  EXPECT_EQ(small.rgb(980, 720), SMALL_MARKER);
  EXPECT_EQ(small.rgb(500, 360), SMALL_PANEL);
  // At night the night picture, as it is.
  const Picture night = render("--night", "panel-window00-main-panel.png");
  EXPECT_EQ(night.rgb(980, 720), NIGHT_MARKER);
  EXPECT_EQ(night.rgb(500, 360), NIGHT_PANEL);
  EXPECT_EQ(night.alpha(100, 100), 0u);
  // The panel's [Color] Night= on a window without a night picture.
  const Picture radios = render("--night", "panel-window01-radio-stack.png");
  EXPECT_TRUE(near(radios.rgb(290, 190), {13, 19, 41})) << radios.rgb(290, 190);
}

TEST_F(PanelPictures, TheScreenLaysOutTheVisibleWindowsOverTheOutside) {
  const fs::path out = root_ / "screen";
  ASSERT_EQ(bench("render", "--screen 1024x768", out), 0) << err_;
  const Picture screen = read_png(out / "panel-screen.png");
  ASSERT_EQ(screen.width, 1024);
  ASSERT_EQ(screen.height, 768);
  // The main panel is the first window: it fills the screen, the sky above its top.
  EXPECT_EQ(screen.rgb(980, 720), MARKER);
  const Rgb sky = screen.rgb(500, 20);
  EXPECT_GT(sky.b, sky.r + 40) << sky;
  EXPECT_EQ(screen.alpha(500, 20), 255u);
  // The GPS window at 0.02, 0.05, a fifth of the screen each way: all placeholder.
  EXPECT_TRUE(placeholder_at(screen, 120, 110));
  EXPECT_FALSE(placeholder_at(screen, 10, 110));
  // The radio stack at 0.7, 0.05, a quarter of the width, its proportions kept: 256 x 171.
  EXPECT_TRUE(near(screen.rgb(965, 200), RADIO_STACK)) << screen.rgb(965, 200);
  EXPECT_FALSE(near(screen.rgb(965, 215), RADIO_STACK));
  // Not visible: the broken bitmap's green window is not on the screen.
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) ASSERT_NE(screen.rgb(x, y), BROKEN_WINDOW);
  }

  // The guide's pictures of a panel and its screen (scripts/docs-pictures copies them).
  for (const char* name : {"screen", "window00-main-panel"}) {
    fs::copy_file(out / ("panel-" + std::string(name) + ".png"),
                  fs::path(OUT_DIR) / ("real-panel-" + std::string(name) + ".png"),
                  fs::copy_options::overwrite_existing);
  }

  const Picture small = render("--screen 640x480", "panel-screen.png");
  EXPECT_EQ(small.width, 640);
  EXPECT_EQ(small.height, 480);
}

TEST_F(PanelPictures, VirtualCockpitTexturesAtTheirPixelSize) {
  const fs::path out = root_ / "vc";
  ASSERT_EQ(bench("render", "", out), 0) << err_;
  fs::path texture;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().filename().string().rfind("panel-vcockpit01-panel", 0) == 0) {
      texture = entry.path();
    }
  }
  ASSERT_FALSE(texture.empty()) << out_;
  const Picture vc = read_png(texture);
  ASSERT_EQ(vc.width, 256);
  ASSERT_EQ(vc.height, 256);
  EXPECT_EQ(vc.rgb(200, 50), VC_BACKGROUND);
  // Vendor!Clock at 256, 256 units: from 128 pixels on (its label in the middle).
  EXPECT_TRUE(placeholder_at(vc, 136, 136));
  EXPECT_TRUE(placeholder_at(vc, 250, 245));
  EXPECT_FALSE(placeholder_at(vc, 120, 136));
  EXPECT_NE(vc.rgb(64, 64), VC_BACKGROUND) << "the airspeed indicator, 256 units: 128 pixels";
}

TEST_F(PanelPictures, CheckNamesEveryBitmapItCannotRead) {
  EXPECT_EQ(bench("check", ""), 1) << out_ << err_;
  const std::string all = out_ + err_;
  EXPECT_NE(all.find("panel.cfg:43: warning: background bitmap \"broken.bmp\" (file) not a "
                     "readable BMP (truncated pixel data)"),
            std::string::npos)
      << all;
  EXPECT_EQ(all.find("Panel_1024.BMP"), std::string::npos) << "found in another case";
}

TEST_F(PanelPictures, AMistakeInAGaugeOfOursIsARedPlaceholder) {
  // The panel model's test panel: Orvalen_Instr!airspeed (the name's case wrong) beside a
  // foreign gauge and a live one; every window written, then exit status 2.
  const fs::path out = root_ / "mistake";
  const fs::path panel =
      fs::path(TEST_PANELS) / ".." / "panels" / "Aircraft" / "Mistake" / "panel" / "panel.cfg";
  ASSERT_EQ(bench("render", "", out, panel), 2) << err_;
  const Picture main = read_png(out / "panel-window00-main-panel.png");
  ASSERT_EQ(main.width, 600);
  // Its outline red, at gauge00's place (10, 10, 200 wide); the foreign one's dark.
  const Rgb error_edge = main.rgb(110, 11);
  EXPECT_GT(error_edge.r, 2 * (error_edge.g + error_edge.b)) << error_edge;
  const Rgb foreign_edge = main.rgb(320, 11);
  EXPECT_LT(foreign_edge.r + foreign_edge.g + foreign_edge.b, 200) << foreign_edge;
  EXPECT_TRUE(placeholder_at(main, 225, 15));
  EXPECT_NE(err_.find("error: module Orvalen_Instr has no gauge \"airspeed\""), std::string::npos)
      << err_;
}

}  // namespace
