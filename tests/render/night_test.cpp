// Orvalen_Instr's own lamps at night, by their pixels: the gear-down lamp is bright and keeps its
// light, the airspeed dial is lit by the panel light and keeps it, and the generator lamp,
// neither, dims with the panel round it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/render.h"

namespace {

struct Mean {
  double r = 0, g = 0, b = 0;
};

// The mean colour of a square of window pixels.
Mean mean(const host::render::Image& image, int x0, int y0, int size) {
  Mean m;
  for (int y = y0; y < y0 + size; ++y) {
    for (int x = x0; x < x0 + size; ++x) {
      const std::uint32_t p = image.at(x, y);
      m.r += p >> 16 & 0xFF;
      m.g += p >> 8 & 0xFF;
      m.b += p & 0xFF;
    }
  }
  const double n = static_cast<double>(size) * size;
  return {m.r / n, m.g / n, m.b / n};
}

TEST(Night, BrightAndLitKeepTheirLightWhatIsNeitherDims) {
  host::Host host;
  host::Module& module = host.load_module(ORVALEN_MODULE);
  struct Lamp {
    const char* gauge;
    int x;  // placed 48 px wide at (x, 0): the lamp's lens is the middle 16 px
    bool keeps_light;
  };
  const Lamp lamps[] = {
      {"Gear_Warning_Light", 0, true},  // bright
      {"Airspeed", 60, true},           // lit: its face, at its centre's left
      {"Generator_Light", 120, false},  // neither
  };
  for (const Lamp& lamp : lamps) {
    host::Placement& placed = host.place(lamp.gauge, module, lamp.gauge, 0);
    placed.x = lamp.x;
    placed.width = 48;
  }
  host.aircraft().set_token(333, 16384);  // gear down and locked
  host.aircraft().set_token(334, 16384);
  host.aircraft().set_token(364, 1);  // battery on, generator off: its lamp is on
  host.aircraft().set_token(565, 0);
  host.open_window(0);
  host.update();

  host::render::ResourceBitmaps bitmaps;
  std::vector<std::string> warnings;
  const auto day = host::render::render_window(host, 0, bitmaps, {}, warnings);
  const auto night = host::render::render_window(host, 0, bitmaps, {.night = true}, warnings);
  EXPECT_TRUE(warnings.empty());
  for (const Lamp& lamp : lamps) {
    // The lamps' lenses; the middle of the dial.
    const Mean by_day = mean(day, lamp.x + 16, 16, 16);
    const Mean at_night = mean(night, lamp.x + 16, 16, 16);
    SCOPED_TRACE(lamp.gauge);
    if (lamp.keeps_light) {
      EXPECT_NEAR(at_night.r, by_day.r, 0.5);
      EXPECT_NEAR(at_night.g, by_day.g, 0.5);
      EXPECT_NEAR(at_night.b, by_day.b, 0.5);
    } else {
      EXPECT_LT(at_night.r + at_night.g + at_night.b, (by_day.r + by_day.g + by_day.b) / 2);
    }
  }
  // The lamps shine by day: a bright lamp that kept a dark lens would prove nothing.
  const Mean gear = mean(day, 16, 16, 16);
  EXPECT_GT(gear.g, 150);
  const Mean generator = mean(day, 136, 16, 16);
  EXPECT_GT(generator.r, 150);
}

}  // namespace
