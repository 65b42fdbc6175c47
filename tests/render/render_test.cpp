// The renderer, driven as the bench drives it: a fixture module placed on a panel window, tokens
// set, a cycle run, the window drawn, and the pixels read where the gauge should put them.
#include "host/render.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bmp_files.h"
#include "host/host.h"
#include "raster.h"

namespace {

namespace fs = std::filesystem;
using host::render::Image;
using host::render::Options;
using render_test::Rgb;

constexpr Rgb FACE = {128, 128, 128};
constexpr Rgb READOUT_FACE = {64, 64, 64};
constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb RED = {255, 0, 0};
constexpr Rgb GREEN = {0, 255, 0};
constexpr Rgb BLUE = {0, 0, 255};
constexpr Rgb YELLOW = {255, 255, 0};

Rgb rgb(std::uint32_t pixel) {
  return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

std::vector<char> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::function<Rgb(int, int)> solid(Rgb colour) {
  return [colour](int, int) { return colour; };
}

// The pictures the fixture's gauges name, by id.
void write_pictures(const fs::path& dir) {
  // The face is 8-bit, as many panel faces are.
  write(dir / "1.bmp", render_test::bmp_file(64, 64, 8, {FACE}, [](int, int) { return 0u; }));
  write(dir / "2.bmp", render_test::bmp24(28, 4, solid(WHITE)));
  write(dir / "3.bmp", render_test::bmp24(96, 48, solid(READOUT_FACE)));
  write(dir / "10.bmp", render_test::bmp24(8, 8, solid(RED)));
  write(dir / "11.bmp", render_test::bmp24(8, 8, solid(GREEN)));
  write(dir / "20.bmp", render_test::bmp24(8, 8, solid(BLUE)));
  // Four cells of ten rows: red, green, blue, yellow.
  write(dir / "30.bmp", render_test::bmp24(8, 40, [](int, int y) {
          const Rgb cells[] = {RED, GREEN, BLUE, YELLOW};
          return cells[y / 10];
        }));
  // Quadrants: red top left, green top right, blue bottom left, yellow bottom right.
  write(dir / "31.bmp", render_test::bmp24(16, 16, [](int x, int y) {
          return y < 8 ? (x < 8 ? RED : GREEN) : (x < 8 ? BLUE : YELLOW);
        }));
  // A 16 x 16 picture cut off in its pixel rows.
  std::vector<std::uint8_t> damaged = render_test::bmp24(16, 16, solid(GREEN));
  damaged.resize(damaged.size() / 2);
  write(dir / "98.bmp", damaged);
}

class Render : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("render_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    write_pictures(dir_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    module_ = &host_.load_module(RENDER_FIXTURE);
    bitmaps_.set_directory(module_->name(), dir_.string());
  }

  host::Placement& show(const char* gauge, std::uint32_t window = 0) {
    host::Placement& placement = host_.place(gauge, *module_, gauge, window);
    host_.open_window(window);
    return placement;
  }

  Image render(Options options = {}, std::uint32_t window = 0) {
    host_.update();
    warnings_.clear();
    return host::render::render_window(host_, window, bitmaps_, options, warnings_);
  }

  static fs::path dir_;
  host::Host host_;
  host::Module* module_ = nullptr;
  host::render::DirectoryBitmaps bitmaps_;
  std::vector<std::string> warnings_;
};

fs::path Render::dir_;

TEST_F(Render, NeedleLiesAlongTheRayToItsCalibrationPoint) {
  show("Dial");
  const struct {
    double value;
    double x, y;  // the calibration point of that value
  } cases[] = {{0, 32, 4}, {100, 52, 52}, {200, 12, 52}};
  for (const auto& c : cases) {
    host_.aircraft().set_token(10, c.value);
    const Image image = render();
    const double length = std::hypot(c.x - 32, c.y - 32);
    const double dx = (c.x - 32) / length;
    const double dy = (c.y - 32) / length;
    auto at = [&](double along, double across) {
      return rgb(image.at(static_cast<int>(std::floor(32 + along * dx - across * dy)),
                          static_cast<int>(std::floor(32 + along * dy + across * dx))));
    };
    for (double along : {6.0, 12.0, 18.0})
      EXPECT_EQ(at(along, 0), WHITE) << c.value << " " << along;
    EXPECT_EQ(at(-12, 0), FACE) << c.value << ": the needle points away from the pivot";
    EXPECT_EQ(at(12, 8), FACE) << c.value;
    EXPECT_EQ(at(12, -8), FACE) << c.value;
  }
}

TEST_F(Render, IconShowsThePictureItsValueSelects) {
  show("Dial");
  const struct {
    double value;
    Rgb shown;
  } cases[] = {{0, RED}, {1, GREEN}, {0, RED}, {5, GREEN}, {-1, FACE}};
  for (const auto& c : cases) {
    host_.aircraft().set_token(11, c.value);
    EXPECT_EQ(rgb(render().at(8, 8)), c.shown) << c.value;
  }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(Render, HiddenElementVanishesAndComesBack) {
  show("Dial");
  EXPECT_EQ(rgb(render().at(56, 8)), BLUE);
  host_.aircraft().set_token(12, 1);
  EXPECT_EQ(rgb(render().at(56, 8)), FACE);
  host_.aircraft().set_token(12, 0);
  EXPECT_EQ(rgb(render().at(56, 8)), BLUE);
}

// At night a lamp keeps its light when the panel light reaches it or it is bright; what is
// neither dims towards the night's blue, as the face around them does.
TEST_F(Render, NightDimsOnlyWhatIsNeitherLitNorBright) {
  show("Lamps");
  const Image day = render();
  const Image night = render({.night = true});
  const struct {
    const char* lamp;
    int x;
    bool keeps_light;
  } lamps[] = {{"lit", 8, true}, {"bright", 32, true}, {"unlit", 56, false}};
  for (const auto& lamp : lamps) {
    EXPECT_EQ(rgb(day.at(lamp.x, 8)), BLUE) << lamp.lamp;
    const Rgb shown = rgb(night.at(lamp.x, 8));
    if (lamp.keeps_light) {
      EXPECT_EQ(shown, BLUE) << lamp.lamp;
    } else {
      EXPECT_EQ(shown.r, 0) << lamp.lamp;
      EXPECT_EQ(shown.g, 0) << lamp.lamp;
      EXPECT_LT(shown.b, BLUE.b / 2) << lamp.lamp;
    }
  }
  const Rgb face = rgb(night.at(30, 40));
  EXPECT_LT(face.r, FACE.r / 2);
  EXPECT_GT(face.b, face.r) << "night light is blue";
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(Render, GaugeDrawsAtItsPlacedPositionAndWidth) {
  host::Placement& dial = show("Dial", 1);
  dial.x = 10;
  dial.y = 20;
  dial.width = 128;
  host_.aircraft().set_token(10, 100);
  const Image image = render({}, 1);
  ASSERT_EQ(image.width, 138);
  ASSERT_EQ(image.height, 148);
  EXPECT_NE(rgb(image.at(5, 5)), FACE) << "the panel around the gauge";
  EXPECT_EQ(rgb(image.at(10 + 2 * 8, 20 + 2 * 8)), RED);
  EXPECT_EQ(rgb(image.at(10 + 2 * 3, 20 + 2 * 3)), FACE);
  // Along the needle, at radius 20 of the gauge's own pixels.
  EXPECT_EQ(rgb(image.at(10 + 2 * 46, 20 + 2 * 46)), WHITE);
}

TEST_F(Render, StripShowsTheCellOfItsValueThroughItsWindow) {
  show("Drums");
  const struct {
    double value;
    Rgb shown;
  } cases[] = {{0, RED}, {1, GREEN}, {2, BLUE}, {3, YELLOW}, {7, YELLOW}, {-2, RED}};
  for (const auto& c : cases) {
    host_.aircraft().set_token(20, c.value);
    const Image image = render();
    EXPECT_EQ(rgb(image.at(8, 5)), c.shown) << c.value;
    EXPECT_EQ(rgb(image.at(8, 13)), c.shown) << c.value;
    EXPECT_EQ(rgb(image.at(8, 15)), FACE) << c.value << ": beyond the window";
  }
}

TEST_F(Render, SpriteTurnsAnticlockwiseThenShiftsAlongItsOwnAxis) {
  show("Drums");
  const struct {
    double turns;  // quarter turns
    double shift;
    int x, y;
    Rgb shown;
  } cases[] = {
      {0, 0, 36, 28, RED},    {1, 0, 36, 28, GREEN}, {2, 0, 36, 28, YELLOW},
      {1, 0, 44, 28, YELLOW}, {0, 8, 44, 28, RED},   {0, 8, 36, 28, FACE},
      {1, 0, 36, 36, RED},    {1, 8, 36, 36, FACE},  {1, 8, 36, 20, GREEN},
  };
  for (const auto& c : cases) {
    host_.aircraft().set_token(21, c.turns);
    host_.aircraft().set_token(22, c.shift);
    EXPECT_EQ(rgb(render().at(c.x, c.y)), c.shown)
        << c.turns << " turns, shift " << c.shift << " at " << c.x << "," << c.y;
  }
}

TEST_F(Render, StringsAlignInTheirBoxes) {
  show("Readouts");
  const Image image = render();
  ASSERT_TRUE(warnings_.empty()) << warnings_.front();
  EXPECT_EQ(rgb(image.at(1, 1)), READOUT_FACE) << "a transparent readout leaves its box";
  EXPECT_EQ(rgb(image.at(1, 17)), BLUE) << "an opaque readout paints its box";
  // Where the ink of each row's "88" falls.
  const struct {
    const char* what;
    int top;
    int lowest_left, highest_left, lowest_right, highest_right;
  } cases[] = {
      {"left", 0, 0, 4, 0, 40},
      {"centre", 16, 30, 48, 48, 66},
      {"right", 32, 56, 96, 91, 96},
  };
  for (const auto& c : cases) {
    int left = 96, right = -1, top = 16, bottom = -1;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 96; ++x) {
        if (rgb(image.at(x, c.top + y)).r > 160) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    ASSERT_GE(right, 0) << c.what << ": no text";
    EXPECT_GE(left, c.lowest_left) << c.what;
    EXPECT_LE(left, c.highest_left) << c.what;
    EXPECT_GE(right, c.lowest_right) << c.what;
    EXPECT_LE(right, c.highest_right) << c.what;
    EXPECT_LE(std::abs(top + bottom - 15), 2) << c.what << ": centred in the box's height";
  }
}

TEST_F(Render, MissingBitmapDrawsAChequerboardAndWarnsOnce) {
  show("Broken");
  const Image image = render();
  for (int corner : {8, 40}) {
    // The 16 x 16 board where the picture would be; left of it, the face.
    std::vector<Rgb> seen;
    for (int y = 8; y < 24; ++y) {
      for (int x = 8; x < 24; ++x) seen.push_back(rgb(image.at(x, corner == 8 ? y : y + 32)));
    }
    EXPECT_GT(std::count(seen.begin(), seen.end(), WHITE), 100) << corner;
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](Rgb c) { return c.r > 200 && c.g == 0; }),
              100)
        << corner;
  }
  EXPECT_EQ(rgb(image.at(7, 8)), FACE);
  EXPECT_EQ(
      std::count(warnings_.begin(), warnings_.end(), "module Render_Fixture: bitmap 99 missing"),
      1);
}

TEST_F(Render, DamagedBitmapIsMissingWithAWarning) {
  show("Broken");
  const Image image = render();
  EXPECT_GT(rgb(image.at(40, 8)).r, 200);
  EXPECT_EQ(rgb(image.at(44, 8)), WHITE);
  EXPECT_TRUE(std::any_of(warnings_.begin(), warnings_.end(), [](const std::string& w) {
    return w.find("bitmap 98: ") != std::string::npos && w.find("98.bmp") != std::string::npos &&
           w.find("truncated") != std::string::npos;
  })) << testing::PrintToString(warnings_);
}

TEST_F(Render, HotspotsOutlineParentAndClickBoxes) {
  show("Dial");
  const Image image = render({.hotspots = true});
  const Rgb area = rgb(image.at(0, 30));
  const Rgb click = rgb(image.at(40, 48));
  EXPECT_TRUE(area.r > 200 && area.b < 50) << area;
  EXPECT_TRUE(click.r < 50 && click.b > 200) << click;
  EXPECT_EQ(rgb(image.at(41, 48)), FACE) << "one pixel wide";
}

TEST_F(Render, SameStateGivesTheSameBytes) {
  host::Placement& readouts = show("Readouts", 2);
  host::Placement& dial = show("Dial", 2);
  readouts.x = 64;
  dial.width = 100;
  host_.aircraft().set_token(10, 37.5);
  const fs::path first = dir_ / "first.png";
  const fs::path second = dir_ / "second.png";
  std::string error;
  ASSERT_TRUE(host::render::write_png(render({.hotspots = true}, 2), first.string(), error))
      << error;
  host::render::DirectoryBitmaps fresh(
      std::map<std::string, std::string>{{module_->name(), dir_.string()}});
  host_.update();
  ASSERT_TRUE(host::render::write_png(
      host::render::render_window(host_, 2, fresh, {.hotspots = true}, warnings_), second.string(),
      error))
      << error;
  const std::vector<char> bytes = file_bytes(first);
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[25], 2) << "colour type RGB: an opaque window has no alpha";
  EXPECT_EQ(bytes, file_bytes(second));
}

std::uint32_t alpha(std::uint32_t pixel) { return pixel >> 24; }

// Stretched pictures are filtered in fixed point: a cell's centre is within a step or two.
::testing::AssertionResult near(Rgb actual, Rgb expected) {
  if (std::abs(actual.r - expected.r) <= 3 && std::abs(actual.g - expected.g) <= 3 &&
      std::abs(actual.b - expected.b) <= 3) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// 4 x 2 cells: red, green, black (the outside shows), blue along the top; white below.
Image background_picture() {
  Image picture(4, 2);
  const std::uint32_t top[] = {0xFFFF0000u, 0xFF00FF00u, 0u, 0xFF0000FFu};
  for (int x = 0; x < 4; ++x) {
    picture.pixels[static_cast<std::size_t>(x)] = top[x];
    picture.pixels[static_cast<std::size_t>(4 + x)] = 0xFFFFFFFFu;
  }
  return picture;
}

TEST_F(Render, BackgroundBitmapFillsTheWindowWithItsBlackTransparent) {
  const Image picture = background_picture();
  // Stretched ninefold: cell n spans window pixels 9n to 9n + 8, its centre at 9n + 4. The dial
  // stands on the black cell.
  host::Placement& dial = show("Dial");
  dial.x = 18;
  dial.y = 0;
  dial.width = 9;
  const Options options = {.width = 36, .height = 18, .background = &picture};
  const Image image = render(options);
  ASSERT_EQ(image.width, 36);
  EXPECT_TRUE(near(rgb(image.at(4, 4)), RED));
  EXPECT_TRUE(near(rgb(image.at(13, 4)), GREEN));
  EXPECT_TRUE(near(rgb(image.at(31, 4)), BLUE));
  EXPECT_TRUE(near(rgb(image.at(22, 13)), WHITE));
  EXPECT_EQ(alpha(image.at(22, 4)), 255u) << "a gauge over the outside is drawn";
  EXPECT_EQ(image.at(0, 17), 0xFFFFFFFFu) << "the stretched edge stays sharp";

  // Without the gauge, the black cell is clear.
  dial.x = 100;
  const Image clear = render(options);
  EXPECT_EQ(alpha(clear.at(22, 4)), 0u);
  EXPECT_EQ(clear.at(22, 4), 0u) << "premultiplied: nothing where nothing is";
  EXPECT_EQ(alpha(clear.at(22, 13)), 255u);
}

TEST_F(Render, WindowWithoutABitmapTakesItsColourElseTheBenchGrey) {
  const Image grey = render({.width = 8, .height = 8});
  const Image own =
      render({.width = 8, .height = 8, .background_colour = host::render::Colour{20, 40, 60}});
  EXPECT_EQ(rgb(own.at(3, 3)), (Rgb{20, 40, 60}));
  EXPECT_NE(rgb(grey.at(3, 3)), rgb(own.at(3, 3)));
  EXPECT_EQ(alpha(grey.at(3, 3)), 255u);
}

TEST_F(Render, NightShowsANightBitmapAsItIsAndDimsTheDayOne) {
  const Image picture = background_picture();
  const Options night = {.width = 4, .height = 2, .background = &picture, .night = true};
  const Rgb day_red_at_night = rgb(render(night).at(0, 0));
  EXPECT_LT(day_red_at_night.r, 128);
  Options night_picture = night;
  night_picture.background_is_night = true;
  EXPECT_EQ(rgb(render(night_picture).at(0, 0)), RED);
}

TEST_F(Render, PanelNightColoursTintUnlitAndLitElements) {
  show("Dial");
  // Night multiplies what is not lit: the grey face keeps only its red; the lit lamp (blue)
  // takes the luminous colour.
  Options options = {.night = true};
  options.night_colour = host::render::Colour{255, 0, 0};
  options.luminous_colour = host::render::Colour{255, 255, 128};
  const Image image = render(options);
  EXPECT_EQ(rgb(image.at(30, 58)), (Rgb{FACE.r, 0, 0}));
  EXPECT_EQ(rgb(image.at(56, 8)), (Rgb{0, 0, 128}));
  // Without the panel's colours the lamp keeps its light and the face takes the bench's blue.
  EXPECT_EQ(rgb(render({.night = true}).at(56, 8)), BLUE);
  // By day the panel's night colours change nothing.
  options.night = false;
  EXPECT_EQ(rgb(render(options).at(30, 58)), FACE);
}

TEST_F(Render, WindowUnitsScaleToTheCanvas) {
  host::Placement& dial = show("Dial");
  dial.x = 10;
  // Twice as many pixels across, half as many down as the window has units.
  const Image image = render({.scale_x = 2, .scale_y = 0.5});
  EXPECT_EQ(image.width, 2 * (10 + 64));
  EXPECT_EQ(image.height, 32);
  EXPECT_EQ(rgb(image.at(2 * 10 + 2 * 30, 29)), FACE);
  EXPECT_NE(rgb(image.at(2 * 10 - 2, 16)), FACE) << "the gauge starts at x = 10 units";
}

// A part of a window drawn alone is the pixels of that part of the whole window, whatever it cuts
// through: a gauge, the stretched background, a placeholder, the hotspots, at a scale. (Within 2
// levels a channel: a stretched picture's samples are found from the part's own origin.)
TEST_F(Render, APartIsThePixelsOfTheWholeThere) {
  const Image picture = background_picture();
  host::Placement& dial = show("Dial");
  dial.x = 30;
  dial.y = 5;
  Options options = {.width = 150,
                     .height = 90,
                     .scale_x = 1.5,
                     .scale_y = 1.25,
                     .background = &picture,
                     .hotspots = true};
  options.placeholders.push_back({.x = 2, .y = 40, .width = 40, .height = 20, .label = "x!y"});
  const Image whole = render(options);
  for (const auto& [x, y, w, h] : std::vector<std::array<int, 4>>{
           {0, 0, 150, 90}, {40, 10, 37, 23}, {1, 49, 60, 41}, {149, 89, 1, 1}, {90, 0, 60, 90}}) {
    Options part = options;
    part.part_x = x;
    part.part_y = y;
    part.part_width = w;
    part.part_height = h;
    const Image cut = render(part);
    ASSERT_EQ(cut.width, w);
    ASSERT_EQ(cut.height, h);
    int differ = 0;
    std::string first;
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        const std::uint32_t a = cut.at(i, j);
        const std::uint32_t b = whole.at(x + i, y + j);
        bool near_enough = true;
        for (int shift = 0; shift < 32; shift += 8) {
          const int d =
              static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
          near_enough = near_enough && d >= -2 && d <= 2;
        }
        if (near_enough) continue;
        if (differ++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, " first at %d,%d: %08x, whole %08x", x + i, y + j,
                        cut.at(i, j), whole.at(x + i, y + j));
          first = text;
        }
      }
    }
    EXPECT_EQ(differ, 0) << "part " << x << "," << y << " " << w << "x" << h << first;
  }
}

// Samples kept between drawings (the live panel's parts drawn again and again) give the pixels
// drawn afresh, byte for byte: the face scaled up (bilinear) and down (box filtered), the needle
// turned as it moves, the whole window and parts of it, seen once, sampled, then copied.
TEST_F(Render, KeptSamplesDrawThePixelsDrawnAfresh) {
  show("Dial").x = 7;
  host::render::SampleCache samples;
  for (const auto [scale_x, scale_y] :
       std::vector<std::array<double, 2>>{{1.5, 1.25}, {0.4, 0.55}, {1, 1}}) {
    for (const double needle : {0.0, 37.0, 100.0, 37.0}) {
      host_.aircraft().set_token(10, needle);
      Options options = {.scale_x = scale_x, .scale_y = scale_y};
      for (const auto& [x, y, w, h] :
           std::vector<std::array<int, 4>>{{0, 0, 0, 0}, {9, 6, 40, 31}, {20, 30, 5, 3}}) {
        options.part_x = x;
        options.part_y = y;
        options.part_width = w;
        options.part_height = h;
        options.samples = nullptr;
        const Image afresh = render(options);
        options.samples = &samples;
        for (int time = 1; time <= 3; ++time) {
          EXPECT_EQ(render(options).pixels, afresh.pixels)
              << "scale " << scale_x << "x" << scale_y << ", needle " << needle << ", part " << x
              << "," << y << " " << w << "x" << h << ", drawing " << time;
        }
      }
    }
  }
  EXPECT_GT(samples.pictures().bytes, 0u) << "nothing was kept: the copies were not tested";

  // Kept within its bounds, however many maps it sees (a needle at every angle it passes).
  host::render::SampleCache bounded;
  host::render::raster::SampledPictures& kept = bounded.pictures();
  kept.max_layers = 8;
  kept.max_bytes = 64 * 1024;
  const Options scaled = {.scale_x = 1.5, .scale_y = 1.25};
  for (int angle = 0; angle < 40; ++angle) {
    host_.aircraft().set_token(10, angle * 5);
    Options with = scaled;
    with.samples = &bounded;
    const Image afresh = render(scaled);
    EXPECT_EQ(render(with).pixels, afresh.pixels) << "needle at " << angle * 5;
    EXPECT_EQ(render(with).pixels, afresh.pixels) << "needle at " << angle * 5;
    EXPECT_LE(kept.layers.size(), kept.max_layers);
    EXPECT_LE(kept.bytes, kept.max_bytes);
  }
}

TEST_F(Render, PlaceholdersAreHatchedOutlinedLabelledAndClipped) {
  host::render::Placeholder gps = {
      .x = 10, .y = 10, .width = 160, .height = 60, .label = "fs9gps!gps_500"};
  // A second one hangs over the top left corner: only its part inside the window shows.
  host::render::Placeholder off = {
      .x = -30, .y = -30, .width = 40, .height = 35, .label = "Vendor!Thing"};
  const Image image = render({.width = 200,
                              .height = 80,
                              .background_colour = host::render::Colour{0, 0, 255},
                              .placeholders = {gps, off}});
  const Rgb background = {0, 0, 255};
  EXPECT_EQ(rgb(image.at(180, 30)), background);
  // The outline: dark on the box's edge.
  const Rgb edge = rgb(image.at(40, 10));
  EXPECT_LT(edge.r + edge.g + edge.b, 200) << edge;
  // Hatched: along a row inside, both the pale face and the darker hatch lines.
  std::set<int> shades;
  for (int x = 14; x < 166; ++x) {
    const Rgb c = rgb(image.at(x, 14));
    shades.insert(c.r);
    EXPECT_NE(c, background);
  }
  EXPECT_GE(shades.size(), 2u);
  // Labelled: dark text in its middle that a plain hatch would not have.
  int ink = 0;
  for (int y = 25; y < 55; ++y) {
    for (int x = 14; x < 166; ++x) {
      const Rgb c = rgb(image.at(x, y));
      if (c.r + c.g + c.b < 200) ++ink;
    }
  }
  EXPECT_GT(ink, 20);
  // The clipped one covers the corner and ends at 10,5.
  EXPECT_NE(rgb(image.at(2, 2)), background);
  EXPECT_EQ(rgb(image.at(12, 7)), background);
  EXPECT_EQ(image.width, 200);
}

TEST_F(Render, PlaceholdersDrawInTheirPlaceAmongTheGaugesAndMarkErrors) {
  show("Dial");
  host::render::Placeholder under = {
      .x = 0, .y = 0, .width = 64, .height = 64, .label = "A!B", .after = 0};
  host::render::Placeholder over = under;
  over.after = 1;
  EXPECT_EQ(rgb(render({.placeholders = {under}}).at(30, 58)), FACE) << "the dial drawn over it";
  EXPECT_NE(rgb(render({.placeholders = {over}}).at(30, 58)), FACE) << "drawn over the dial";
  // A gauge of ours with a mistake: red.
  host::render::Placeholder error = over;
  error.error = true;
  const Image marked = render({.placeholders = {error}});
  const Rgb edge = rgb(marked.at(32, 0));
  EXPECT_GT(edge.r, 2 * (edge.g + edge.b)) << edge;
  // A placeholder alone sizes the canvas to reach it.
  host::Host empty;
  host::render::Placeholder alone = {.x = 5, .y = 6, .width = 30, .height = 20, .label = "A!B"};
  const Image sized =
      host::render::render_window(empty, 9, bitmaps_, {.placeholders = {alone}}, warnings_);
  EXPECT_EQ(sized.width, 35);
  EXPECT_EQ(sized.height, 26);
}

TEST(Screen, WindowsStretchOverASkyAndGroundBackdrop) {
  // 2 x 2: red, clear (the outside), green, blue.
  Image window(2, 2);
  window.pixels = {0xFFFF0000u, 0u, 0xFF00FF00u, 0xFF0000FFu};
  Image solid(1, 1, 0xFFFFFF00u);
  const Image screen = host::render::compose_screen(
      200, 100, {{&window, 100, 0, 90, 90}, {&solid, 180, 80, 40, 40}});
  ASSERT_EQ(screen.width, 200);
  ASSERT_EQ(screen.height, 100);
  const Rgb sky = rgb(screen.at(20, 10));
  const Rgb ground = rgb(screen.at(20, 90));
  EXPECT_GT(sky.b, sky.r) << sky;
  EXPECT_GT(ground.r, ground.b) << ground;
  // Stretched 45-fold: the cells' centres at 22 and 67.
  EXPECT_TRUE(near(rgb(screen.at(122, 22)), RED));
  EXPECT_TRUE(near(rgb(screen.at(167, 22)), rgb(screen.at(60, 22))))
      << "the sky through the clear part";
  EXPECT_TRUE(near(rgb(screen.at(122, 67)), GREEN));
  EXPECT_TRUE(near(rgb(screen.at(167, 67)), BLUE));
  EXPECT_EQ(rgb(screen.at(190, 90)), YELLOW) << "later windows over earlier ones, cut at the edge";
  for (std::uint32_t p : screen.pixels) ASSERT_EQ(alpha(p), 255u);
  // At night the outside is dark.
  const Image night = host::render::compose_screen(200, 100, {}, true);
  const Rgb night_sky = rgb(night.at(20, 10));
  EXPECT_LT(night_sky.r + night_sky.g + night_sky.b, (sky.r + sky.g + sky.b) / 4) << night_sky;
}

}  // namespace
