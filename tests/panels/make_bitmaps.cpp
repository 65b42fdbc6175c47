// The background bitmaps of the test panels, written into a copy of tests/panels (they are not
// kept in the tree). Each is a plain fill with pure black (transparent) over its top quarter and
// a 16-pixel marker square near its bottom left corner, 8 pixels in from each edge, in a colour
// of its own, so that a test tells which bitmap a window shows and where:
//
//   Carrier/panel/carrier.bmp             512 x 384, 24 bits, fill (96,104,112), marker red
//   Carrier/panel/carrier_1024.bmp       1024 x 768, 24 bits, fill (112,104,96), marker magenta
//   Carrier/panel/carrier_night.bmp       512 x 384, 24 bits, fill (20,24,40),   marker green
//   Carrier/panel/carrier_1024_night.bmp 1024 x 768, 24 bits, fill (24,20,40),   marker cyan
//   Carrier/panel/radios.bmp              370 x 340, 8 bits,  fill (80,80,90),   marker blue
//   Trainer/panel/trainer.bmp             400 x 300, 8 bits,  fill (90,96,80),   marker yellow
//
// The panels name some of them in other cases ("Carrier_1024.BMP"), as authors coming from a
// case-insensitive file system do.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "bmp_files.h"

namespace {

using render_test::Rgb;

struct Picture {
  const char* file;
  int width, height, bits;
  Rgb fill, marker;
};

constexpr Picture PICTURES[] = {
    {"Carrier/panel/carrier.bmp", 512, 384, 24, {96, 104, 112}, {255, 0, 0}},
    {"Carrier/panel/carrier_1024.bmp", 1024, 768, 24, {112, 104, 96}, {255, 0, 255}},
    {"Carrier/panel/carrier_night.bmp", 512, 384, 24, {20, 24, 40}, {0, 255, 0}},
    {"Carrier/panel/carrier_1024_night.bmp", 1024, 768, 24, {24, 20, 40}, {0, 255, 255}},
    {"Carrier/panel/radios.bmp", 370, 340, 8, {80, 80, 90}, {0, 0, 255}},
    {"Trainer/panel/trainer.bmp", 400, 300, 8, {90, 96, 80}, {255, 255, 0}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-panel-bitmaps AIRCRAFT_DIR\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const Picture& p : PICTURES) {
    auto colour = [&](int x, int y) {
      if (y < p.height / 4) return 0;  // black
      if (x >= 8 && x < 24 && y >= p.height - 24 && y < p.height - 8) return 2;
      return 1;
    };
    const Rgb black{0, 0, 0};
    const std::vector<Rgb> table = {black, p.fill, p.marker};
    auto pixel = [&](int x, int y) -> std::uint32_t {
      const int index = colour(x, y);
      if (p.bits == 8) return static_cast<std::uint32_t>(index);
      return render_test::packed(table[static_cast<std::size_t>(index)]);
    };
    const std::vector<std::uint8_t> bytes = render_test::bmp_file(
        p.width, p.height, p.bits, p.bits == 8 ? table : std::vector<Rgb>{}, pixel);
    std::ofstream out(root / p.file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << (root / p.file).string() << ": cannot be written\n";
      return 1;
    }
  }
  return 0;
}
