/*
 * Turns each window's wish for a place into a pixel rectangle, and separately works out the
 * drawing order. The layout first settles a window's size, because the grid needs it to centre or
 * end-align the window, then its corner. Both results refer to windows by their place in the input
 * list, so the input must keep its order between the two calls.
 */
#include "bench/screen_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace bench {
namespace {

// Fractions beyond this are a mistake; kept finite so that the pixel arithmetic stays in range.
constexpr double MAX_FRACTION = 64;

// NaN and infinities become 0, since clamping alone would let NaN through.
double fraction(double value) {
  return std::isfinite(value) ? std::clamp(value, -MAX_FRACTION, MAX_FRACTION) : 0;
}

int pixels(double value) { return static_cast<int>(std::lround(value)); }

// Where along one axis the grid puts a window: 0 at the start, 1 centred, 2 at the end.
double grid(int cell, double screen, double size) {
  return cell == 0 ? 0 : cell == 1 ? (screen - size) / 2 : screen - size;
}

}  // namespace

std::vector<ScreenRect> lay_out_screen(const std::vector<ScreenPlace>& windows, int screen_width,
                                       int screen_height) {
  const double sw = screen_width;
  const double sh = screen_height;
  // The first window is the measure of the others; without a size of its own, a unit is a pixel.
  double reference_width = sw;
  double reference_height = sh;
  if (!windows.empty() && windows.front().units_width > 0 && windows.front().units_height > 0) {
    reference_width = windows.front().units_width;
    reference_height = windows.front().units_height;
  }
  std::vector<ScreenRect> rects;
  for (const ScreenPlace& w : windows) {
    // Height over width, used only when window_size gives no height: 200 x 100 units at half of a
    // 1024 pixel screen gives 512 x 256.
    const double aspect = w.units_width > 0 && w.units_height > 0
                              ? w.units_height / w.units_width
                              : reference_height / reference_width;
    double width = 0;
    double height = 0;
    if (w.size_width) {
      width = fraction(*w.size_width) * sw;
      height = w.size_height ? fraction(*w.size_height) * sh : width * aspect;
    } else {
      const double ratio = fraction(w.size_ratio);
      // With a first window 400 units wide on a 1000 pixel screen, a 100 unit window at ratio 1
      // gets 250 pixels.
      width = w.units_width / reference_width * sw * ratio;
      height = w.units_height / reference_height * sh * ratio;
    }
    width = std::max(width, 0.0);
    height = std::max(height, 0.0);
    double x = 0;
    double y = 0;
    // pos_x alone decides: a pos_y without it is ignored and the grid applies.
    if (w.pos_x) {
      x = fraction(*w.pos_x) * sw;
      y = w.pos_y ? fraction(*w.pos_y) * sh : 0;
    } else {
      const int cell =
          w.position && *w.position >= 0 && *w.position <= 8 ? *w.position : DEFAULT_POSITION;
      // Cell 7 gives column 1 (centred) and row 2 (bottom).
      x = grid(cell % 3, sw, width);
      y = grid(cell / 3, sh, height);
    }
    rects.push_back({pixels(x), pixels(y), pixels(width), pixels(height)});
  }
  return rects;
}

std::vector<std::size_t> screen_order(const std::vector<ScreenPlace>& windows) {
  std::vector<std::size_t> order(windows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability keeps equal zorders in the file's order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return windows[a].zorder < windows[b].zorder;
  });
  return order;
}

bool parse_screen_size(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const auto number = [](const char* begin, const char* end, int& out) {
    const auto [rest, error] = std::from_chars(begin, end, out);
    return error == std::errc() && rest == end && out >= 1 && out <= 8192;
  };
  // The width is stored before the height is read, so use the outputs only on true.
  return number(text.data(), text.data() + x, width) &&
         number(text.data() + x + 1, text.data() + text.size(), height);
}

}  // namespace bench
