// Where the simulator puts a panel's windows on the screen, from what their sections say.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// What a window's section says of its place on the screen.
struct ScreenPlace {
  // The window's own size in its units (size_mm); 0 when it has none.
  double units_width = 0;
  double units_height = 0;
  // window_pos=x[,y]: the top left corner, as fractions of the screen.
  std::optional<double> pos_x;
  std::optional<double> pos_y;
  // window_size=w[,h]: fractions of the screen; without h the window keeps its proportions.
  std::optional<double> size_width;
  std::optional<double> size_height;
  // position=0..8: the 3 x 3 grid, 0 top left, 4 centre, 8 bottom right.
  std::optional<int> position;
  double size_ratio = 1;  // window_size_ratio
  int zorder = 0;
};

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
  return out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

// Where the grid puts a window when neither window_pos nor position says: bottom centre.
constexpr int DEFAULT_POSITION = 7;

// The screen rectangle of each window, in the order given (the file's). Without window_size a
// window's share of the screen is its size divided, axis by axis, by the first window's, times
// its window_size_ratio.
std::vector<ScreenRect> lay_out_screen(const std::vector<ScreenPlace>& windows, int screen_width,
                                       int screen_height);

// The order the windows are drawn in: lower zorder first, then the file's order.
std::vector<std::size_t> screen_order(const std::vector<ScreenPlace>& windows);

// "1024x768" to its numbers; false for anything else (each side 1 to 8192).
bool parse_screen_size(const std::string& text, int& width, int& height);

}  // namespace bench
