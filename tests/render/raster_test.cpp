// The compositor under the renderer, on pictures small enough to know every pixel of: what a copy,
// a clip edge, a scale and the font table come to.
#include "raster.h"

#include <gtest/gtest.h>

#include "text.h"

namespace {

using host::render::Image;
using namespace host::render::raster;

constexpr std::uint32_t OPAQUE_RED = 0xFFFF0000u;
constexpr std::uint32_t OPAQUE_BLUE = 0xFF0000FFu;

// An unscaled picture at whole pixels is copied exactly, transparent pixels leaving the canvas.
TEST(Raster, UnscaledPictureIsCopiedExactly) {
  Image picture(3, 2);
  picture.pixels = {OPAQUE_RED, 0x80400000u, 0, 0xFF123456u, 0xFF000001u, 0x01010101u};
  Image canvas(6, 5, OPAQUE_BLUE);
  Transform t;
  t.translate(2, 1);
  paint_picture(canvas, picture, t.to_user(), Extend::none, Filter::good, Clip::pixels(0, 0, 6, 5));
  EXPECT_EQ(canvas.at(2, 1), OPAQUE_RED);
  EXPECT_EQ(canvas.at(4, 1), OPAQUE_BLUE);  // transparent
  EXPECT_EQ(canvas.at(2, 2), 0xFF123456u);
  EXPECT_EQ(canvas.at(3, 2), 0xFF000001u);
  // Half-transparent red over blue: red plus half the blue, rounded as 8-bit channels are.
  EXPECT_EQ(canvas.at(3, 1), 0xFF40007Fu);
  EXPECT_EQ(canvas.at(1, 1), OPAQUE_BLUE);
  EXPECT_EQ(canvas.at(5, 3), OPAQUE_BLUE);
}

// A clip edge in the middle of a pixel covers it by its area: half a pixel half the colour, a
// quarter pixel (both edges halfway) a quarter.
TEST(Raster, ClipCoversPixelsByArea) {
  Image canvas(4, 4, 0xFF000000u);
  Transform t;
  paint_solid(canvas, 0xFFFFFFFFu, Clip::rectangle(t, 0.5, 0.5, 2, 2));
  EXPECT_EQ(canvas.at(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.at(1, 0) & 0xFF, 128u);
  EXPECT_EQ(canvas.at(0, 1) & 0xFF, 128u);
  EXPECT_EQ(canvas.at(0, 0) & 0xFF, 64u);
  EXPECT_EQ(canvas.at(3, 3), 0xFF000000u);
}

// Scaled down to half, a box filter averages each 2 x 2 block of a black and white checker to
// grey; scaled up, bilinear sampling runs from one pixel's colour to the next.
TEST(Raster, ScalesFilterAsTheyShould) {
  Image checker(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) checker.pixels[y * 8 + x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  Image small(4, 4);
  Transform half;
  half.scale(0.5, 0.5);
  paint_picture(small, checker, half.to_user(), Extend::none, Filter::good,
                Clip::pixels(0, 0, 4, 4));
  for (int y = 1; y < 3; ++y) {
    for (int x = 1; x < 3; ++x) EXPECT_NEAR(static_cast<int>(small.at(x, y) & 0xFF), 128, 1);
  }

  Image two(2, 1);
  two.pixels = {0xFF000000u, 0xFFFFFFFFu};
  Image wide(8, 1);
  Transform four;
  four.scale(4, 1);
  paint_picture(wide, two, four.to_user(), Extend::pad, Filter::good, Clip::pixels(0, 0, 8, 1));
  EXPECT_EQ(wide.at(0, 0), 0xFF000000u);
  EXPECT_EQ(wide.at(7, 0), 0xFFFFFFFFu);
  for (int x = 1; x < 8; ++x) EXPECT_GE(wide.at(x, 0) & 0xFF, wide.at(x - 1, 0) & 0xFF);
  EXPECT_NEAR(static_cast<int>(wide.at(4, 0) & 0xFF), 159, 2);  // 5/8 of the way to white
}

// One table chooses the font for a family name, whatever its case and spaces; every other name
// is the default face, and a weight picks the bold file.
TEST(Raster, FamilyNamesChooseFontFiles) {
  using host::render::text::font_file_for;
  EXPECT_EQ(font_file_for("Arial", false), "LiberationSans-Regular.ttf");
  EXPECT_EQ(font_file_for(" arial ", true), "LiberationSans-Bold.ttf");
  EXPECT_EQ(font_file_for("Times New Roman", false), "LiberationSerif-Regular.ttf");
  EXPECT_EQ(font_file_for("Courier New", true), "LiberationMono-Bold.ttf");
  EXPECT_EQ(font_file_for("Quartz", false), "DejaVuSans.ttf");
  EXPECT_EQ(font_file_for("", true), "DejaVuSans-Bold.ttf");
}

}  // namespace
