// The test aircraft's panel (tests/drawing/Aircraft/Plane/panel) copied where a test wants it,
// beside the bitmaps it names, written here: a main panel whose top is black (the outside shows
// through) with a marker in each variant, and a damaged file.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_files.h"

namespace test_panel {

using render_test::Rgb;

constexpr Rgb BLACK = {0, 0, 0};
constexpr Rgb PANEL = {110, 90, 70};
constexpr Rgb SMALL_PANEL = {100, 100, 100};
constexpr Rgb NIGHT_PANEL = {20, 20, 40};
constexpr Rgb MARKER = {255, 0, 255};        // in the 1024 bitmap
constexpr Rgb SMALL_MARKER = {0, 255, 255};  // in the other
constexpr Rgb NIGHT_MARKER = {0, 255, 0};    // in the night one
constexpr Rgb RADIO_STACK = {40, 60, 80};    // its Background_color
constexpr Rgb VC_BACKGROUND = {10, 10, 10};
constexpr Rgb BROKEN_WINDOW = {0, 128, 0};

constexpr Rgb GLARESHIELD = {60, 50, 40};

// The top of the panel: a glareshield curving down to row 340 at the middle; the outside above.
inline double glareshield(double x) {
  return 300 + 40 * (1 - (x - 512) * (x - 512) / (512.0 * 512));
}

// The main panel's 1024 x 768 pictures: the outside above the glareshield, a marker at the lower
// right.
inline std::vector<std::uint8_t> main_bitmap(Rgb panel, Rgb marker) {
  return render_test::bmp24(1024, 768, [=](int x, int y) {
    if (y < glareshield(x)) return BLACK;
    if (y < glareshield(x) + 12) return GLARESHIELD;
    if (x >= 960 && x < 1000 && y >= 700 && y < 740) return marker;
    return panel;
  });
}

// The 800 x 600 one, 8-bit: the same picture, smaller.
inline std::vector<std::uint8_t> small_bitmap() {
  return render_test::bmp_file(800, 600, 8, {BLACK, SMALL_PANEL, SMALL_MARKER, GLARESHIELD},
                               [](int x, int y) {
                                 const double top = glareshield(x * 1.28) / 1.28;
                                 if (y < top) return 0u;
                                 if (y < top + 9) return 3u;
                                 return x >= 750 && x < 781 && y >= 547 && y < 578 ? 2u : 1u;
                               });
}

inline void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Copies the test aircraft into `root` and writes its bitmaps; gives its panel.cfg.
inline std::filesystem::path write_test_panel(const std::filesystem::path& root,
                                              const std::filesystem::path& sources) {
  namespace fs = std::filesystem;
  fs::create_directories(root);
  fs::copy(sources / "Aircraft", root / "Aircraft",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path panel = root / "Aircraft" / "Plane" / "panel";
  // Named in other cases than the panel writes them: found as the simulator finds them.
  write(panel / "panel_1024.bmp", main_bitmap(PANEL, MARKER));
  write(panel / "PANEL.bmp", small_bitmap());
  write(panel / "Panel_1024_Night.BMP", main_bitmap(NIGHT_PANEL, NIGHT_MARKER));
  std::vector<std::uint8_t> broken = render_test::bmp24(100, 50, [](int, int) { return PANEL; });
  broken.resize(broken.size() / 3);
  write(panel / "broken.bmp", broken);
  return panel / "panel.cfg";
}

}  // namespace test_panel
