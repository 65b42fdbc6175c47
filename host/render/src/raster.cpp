// The compositor. Its arithmetic follows the pictures of the earlier renderer step by step:
// a picture's map to the canvas is rounded to 16.16 fixed point, corrected at the middle of what
// it covers, and stepped pixel by pixel in fixed point; bilinear weights have 7 bits; a box
// filter is a table of phases; colours multiply with rounding as 8-bit channels do; clip edges
// fall on 1/256 pixel.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace host::render::raster {
namespace {

using Fixed16 = std::int32_t;  // 16.16
constexpr Fixed16 FIXED16_ONE = 1 << 16;
// The smallest 16.16 step, taken off before flooring so that a point exactly on a pixel border
// falls to the pixel before it.
constexpr Fixed16 FIXED16_E = 1;
constexpr double MAX_PIXMAN_INT = 32767.0;

// Rounds to the nearest multiple of 2^-bits (half to even) as the FPU adds a magic number:
// no library call, the same on every IEEE machine.
std::int32_t magic_round(double v, double magic) {
  // The magic number is so large that the sum's last mantissa bit is worth 2^-bits; the addition
  // itself rounds, and the low 32 bits are the fixed-point value in two's complement. With 16
  // bits, 1.5 gives 98304 and -0.5 gives -32768. The factor 1.5 keeps the exponent unchanged for
  // negative values too. It relies on the default rounding mode.
  const double sum = v + magic;
  std::uint64_t bits;
  std::memcpy(&bits, &sum, sizeof bits);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
}

Fixed16 to_fixed16(double v) { return magic_round(v, 103079215104.0); }  // 1.5 * 2^36
// The right shift floors negative values as well: -1, which is -1/256, lands in pixel -1.
int fixed_floor(Fixed f) { return f >> 8; }
int fixed_ceil(Fixed f) { return (f + 255) >> 8; }
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int round_half_up(double v) { return static_cast<int>(std::floor(v + 0.5)); }

double determinant(const Affine& m) { return m.xx * m.yy - m.yx * m.xy; }

// True when the determinant is near 1 or -1 and either the off-diagonal or the diagonal terms are
// near zero, which takes in mirrors and quarter turns. paint_picture() then samples by nearest
// pixel if the translation is whole, and fix_map() leaves out its correction.
bool has_unity_scale(const Affine& m) {
  constexpr double epsilon = 1.0 / 256;
  const double det = determinant(m);
  if (std::fabs(det * det - 1.0) < epsilon) {
    if (std::fabs(m.xy) < epsilon && std::fabs(m.yx) < epsilon) return true;
    if (std::fabs(m.xx) < epsilon && std::fabs(m.yy) < epsilon) return true;
  }
  return false;
}

// Compared exactly on purpose: a scale of 1.0001 drifts by a pixel over 10000, so it has to go
// through the full map.
bool is_translation(const Affine& m) {
  return m.xx == 1.0 && m.yx == 0.0 && m.xy == 0.0 && m.yy == 1.0;
}

bool fixed_is_integer(Fixed f) { return (f & 0xFF) == 0; }

// 8-bit channel arithmetic: x * a / 255, rounded.
inline std::uint32_t mul8(std::uint32_t x, std::uint32_t a) {
  // Divides by 255 without a division. For 200 and 128: t = 25728, t >> 8 = 100, and (100 + 25728)
  // >> 8 = 100, where the true value is 100.39. Multiplying by 255 gives x back unchanged.
  const std::uint32_t t = x * a + 0x80;
  return ((t >> 8) + t) >> 8;
}

// Scales alpha along with the colours, which keeps a premultiplied pixel premultiplied.
inline std::uint32_t mul_pixel(std::uint32_t p, std::uint32_t a) {
  return mul8(p >> 24, a) << 24 | mul8(p >> 16 & 0xFF, a) << 16 | mul8(p >> 8 & 0xFF, a) << 8 |
         mul8(p & 0xFF, a);
}

// Source over destination for premultiplied pixels: source plus the destination weighted by 255 -
// alpha. Half red 0x80800000 over white keeps 127 of each white channel and gives 0xFFFF7F7F.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t alpha = src >> 24;
  if (alpha == 0xFF) return src;
  if (src == 0) return dst;
  const std::uint32_t keep = 255 - alpha;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t c = (src >> shift & 0xFF) + mul8(dst >> shift & 0xFF, keep);
    // The cap stops a channel from carrying into the next one when a source colour exceeds its
    // alpha.
    out |= std::min(c, 0xFFu) << shift;
  }
  return out;
}

// How much of each pixel a clip box covers, 0 to 255, as a rectangle's edges fall in 1/256.
class Coverage {
 public:
  explicit Coverage(const Clip& c) : c_(c) {}

  // The box's rows and columns in whole pixels.
  int left() const { return fixed_floor(c_.x0); }
  int top() const { return fixed_floor(c_.y0); }
  int right() const { return fixed_ceil(c_.x1); }
  int bottom() const { return fixed_ceil(c_.y1); }

  // 0 to 256.
  int row(int y) const {
    const int y1 = fixed_floor(c_.y0);
    const int y2 = fixed_floor(c_.y1);
    // Both edges fall in one row, so its coverage is the height itself: edges at 576 and 704 give
    // row 2 a coverage of 128.
    if (y2 <= y1) return y == y1 ? c_.y1 - c_.y0 : 0;
    if (y < y1 || y > y2) return 0;
    // A box starting at 576, a quarter into row 2, covers 256 - 64 = 192 of it.
    if (y == y1 && (c_.y0 & 0xFF) != 0) return 256 - (c_.y0 & 0xFF);
    // Gives 0 when the lower edge is on a pixel border, so the row after the box is left alone.
    if (y == y2) return c_.y1 & 0xFF;
    return 256;
  }

  // Multiplies the row's coverage, 0 to 256, by the column's share. A result of 255 stands for
  // full.
  int at(int x, int row_coverage) const {
    const int x1 = fixed_floor(c_.x0);
    const int x2 = fixed_floor(c_.x1);
    const int cy = row_coverage;
    if (x2 <= x1) return x == x1 ? cy * (c_.x1 - c_.x0) >> 8 : 0;
    if (x < x1 || x > x2) return 0;
    if (x == x1 && (c_.x0 & 0xFF) != 0) return cy * (256 - (c_.x0 & 0xFF)) >> 8;
    if (x == x2) return cy * (c_.x1 & 0xFF) >> 8;
    // Brings a full 256 down to 255 and leaves smaller values as they are.
    return cy - (cy >> 8);
  }

 private:
  Clip c_;
};

// Half open: x1 and y1 are the first column and row outside.
struct PixelBox {
  int x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Boxes that do not meet give an inverted box, which empty() reports.
PixelBox intersect(PixelBox a, PixelBox b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The device pixels a picture can touch: its box mapped to the canvas, widened by half a pixel
// where a filter blurs its edge.
PixelBox picture_extents(const Affine& to_picture, int width, int height, Filter filter) {
  // The box starts in picture pixels and is widened there or, for a shrunk axis, on the canvas
  // after mapping. round_x and round_y record which axes have had their margin.
  double x1 = 0, y1 = 0, x2 = width, y2 = height;
  bool round_x = false;
  bool round_y = false;
  if (filter == Filter::nearest) {
    round_x = round_y = true;
    // A small margin, so that pixels whose centres map right onto the edge are not lost to
    // rounding.
    x1 -= 0.004;
    y1 -= 0.004;
    x2 += 0.004;
    y2 += 0.004;
  } else {
    // One canvas step moves less than one picture pixel: the picture is enlarged, and its blurred
    // edge reaches half a picture pixel out. At xx = 0.25 a picture 10 wide goes from -0.5..10.5
    // to canvas columns -2..42.
    if (std::sqrt(to_picture.xx * to_picture.xx + to_picture.yx * to_picture.yx) < 1.0) {
      x1 -= 0.5;
      x2 += 0.5;
      round_x = true;
    }
    if (std::sqrt(to_picture.xy * to_picture.xy + to_picture.yy * to_picture.yy) < 1.0) {
      y1 -= 0.5;
      y2 += 0.5;
      round_y = true;
    }
  }
  // The matrix leads from canvas to picture, so going back subtracts the translation.
  if (is_translation(to_picture)) {
    x1 -= to_picture.x0;
    x2 -= to_picture.x0;
    y1 -= to_picture.y0;
    y2 -= to_picture.y0;
  } else {
    Affine to_canvas = to_picture;
    to_canvas.invert();
    if (to_canvas.xy == 0. && to_canvas.yx == 0.) {
      if (to_canvas.xx != 1.) {
        // A negative scale mirrors the edges, so they are put back in order.
        const double a = x1 * to_canvas.xx, b = x2 * to_canvas.xx;
        x1 = std::min(a, b);
        x2 = std::max(a, b);
      }
      x1 += to_canvas.x0;
      x2 += to_canvas.x0;
      if (to_canvas.yy != 1.) {
        const double a = y1 * to_canvas.yy, b = y2 * to_canvas.yy;
        y1 = std::min(a, b);
        y2 = std::max(a, b);
      }
      y1 += to_canvas.y0;
      y2 += to_canvas.y0;
    } else {
      // Turned or sheared: the upright box around the four mapped corners.
      double qx[4] = {x1, x2, x1, x2};
      double qy[4] = {y1, y1, y2, y2};
      for (int i = 0; i < 4; ++i) to_canvas.apply(qx[i], qy[i]);
      x1 = *std::min_element(qx, qx + 4);
      x2 = *std::max_element(qx, qx + 4);
      y1 = *std::min_element(qy, qy + 4);
      y2 = *std::max_element(qy, qy + 4);
    }
  }
  // An axis that is not enlarged gets half a canvas pixel instead. At xx = 2 a picture 10 wide
  // covers 0..5, widened to -0.5..5.5 and rounded to columns 0..6.
  if (!round_x) {
    x1 -= 0.5;
    x2 += 0.5;
  }
  if (!round_y) {
    y1 -= 0.5;
    y2 += 0.5;
  }
  // Keeps the casts to int in range when the map sends the edges very far out.
  constexpr double limit = 1 << 24;
  return {
      round_half_up(std::clamp(x1, -limit, limit)), round_half_up(std::clamp(y1, -limit, limit)),
      round_half_up(std::clamp(x2, -limit, limit)), round_half_up(std::clamp(y2, -limit, limit))};
}

// A picture's map in 16.16 fixed point, and the whole-pixel offset of the canvas coordinates it
// takes: picture point = map(canvas pixel + offset + 1/2).
struct FixedMap {
  Fixed16 m[2][3] = {};
  int offset_x = 0;
  int offset_y = 0;
  // Set when the map is a whole-pixel shift: the offset then says everything and the picture can
  // be copied pixel for pixel.
  bool identity = false;

  // pixman's product of the map and a point, rounded at the last step.
  void point(std::int64_t x, std::int64_t y, std::int64_t& out_x, std::int64_t& out_y) const {
    std::int64_t t[2][2];
    for (int i = 0; i < 2; ++i) {
      // The whole part of the point multiplies exactly and only the fractions are rounded. Moving
      // x by one whole pixel therefore adds exactly m[0][0] and m[1][0], which is what lets
      // paint_picture() step along a row by addition and get the same values as a fresh call.
      t[i][0] = std::int64_t{m[i][0]} * (x >> 16) + std::int64_t{m[i][1]} * (y >> 16) + m[i][2];
      t[i][1] = std::int64_t{m[i][0]} * (x & 0xFFFF) + std::int64_t{m[i][1]} * (y & 0xFFFF);
    }
    out_x = t[0][0] + ((t[0][1] + 0x8000) >> 16);
    out_y = t[1][0] + ((t[1][1] + 0x8000) >> 16);
  }
};

// To the nearest whole number with halves going down: 2.5 gives 2 and 2.6 gives 3.
double nearest_sample(double d) { return std::ceil(d - .5); }

// Rounds the map and moves the error to the middle of what it covers, (xc, yc).
bool fix_map(const Affine& matrix, double xc, double yc, FixedMap& out) {
  out.m[0][0] = to_fixed16(matrix.xx);
  out.m[0][1] = to_fixed16(matrix.xy);
  out.m[0][2] = to_fixed16(matrix.x0);
  out.m[1][0] = to_fixed16(matrix.yx);
  out.m[1][1] = to_fixed16(matrix.yy);
  out.m[1][2] = to_fixed16(matrix.y0);
  if (has_unity_scale(matrix)) return true;
  // Such values do not fit 16.16; false makes paint_picture() draw nothing.
  if (std::fabs(matrix.xx) > MAX_PIXMAN_INT || std::fabs(matrix.xy) > MAX_PIXMAN_INT ||
      std::fabs(matrix.x0) > MAX_PIXMAN_INT || std::fabs(matrix.yx) > MAX_PIXMAN_INT ||
      std::fabs(matrix.yy) > MAX_PIXMAN_INT || std::fabs(matrix.y0) > MAX_PIXMAN_INT) {
    return false;
  }
  Affine inverse = matrix;
  // Without an inverse the error cannot be measured, so the rounded map stands as it is.
  if (!inverse.invert()) return true;
  for (int iteration = 0; iteration < 5; ++iteration) {
    std::int64_t vx, vy;
    // Sends the middle through the rounded map and back through the exact inverse. What it misses
    // by is turned into a picture distance and taken off the translation. A scale of 1/3 rounds to
    // 21845 and falls 200 units short at x = 600, so the translation gains 200. Rounding can leave
    // a rest, hence up to five rounds.
    out.point(to_fixed16(xc), to_fixed16(yc), vx, vy);
    double x = static_cast<double>(vx) / 65536.0;
    double y = static_cast<double>(vy) / 65536.0;
    inverse.apply(x, y);
    x -= xc;
    y -= yc;
    matrix.apply_distance(x, y);
    const Fixed16 dx = to_fixed16(x);
    const Fixed16 dy = to_fixed16(y);
    out.m[0][2] -= dx;
    out.m[1][2] -= dy;
    if (dx == 0 && dy == 0) break;
  }
  return true;
}

bool fix_map_with_offset(const Affine& matrix, bool nearest, double xc, double yc, FixedMap& out) {
  // A shift by whole pixels, or one that nearest sampling rounds to whole pixels, needs no
  // fixed-point map. A fractional shift for the other filters goes on to the general case.
  if (is_translation(matrix)) {
    double tx = matrix.x0;
    double ty = matrix.y0;
    bool whole = true;
    if (nearest) {
      tx = nearest_sample(tx);
      ty = nearest_sample(ty);
    } else if (tx != std::floor(tx) || ty != std::floor(ty)) {
      whole = false;
    }
    if (whole && std::fabs(tx) <= MAX_PIXMAN_INT && std::fabs(ty) <= MAX_PIXMAN_INT) {
      out.identity = true;
      out.offset_x = round_half_up(tx);
      out.offset_y = round_half_up(ty);
      // The unit steps are still needed, because paint_picture() advances by m[0][0] along a row.
      // The other terms stay at the zeros of a fresh FixedMap.
      out.m[0][0] = out.m[1][1] = FIXED16_ONE;
      return true;
    }
  }
  Affine m = matrix;
  if (m.x0 != 0.0 || m.y0 != 0.0) {
    // Half the translation goes into the offset, so that neither overflows.
    double tx = m.x0;
    double ty = m.y0;
    // Looks for a canvas shift (x, y) after which the translation left in the map is as large as
    // the shift itself, up to sign. The four sign choices are solved by Cramer's rule and the
    // smallest shift wins. For a scale of 2 and x0 = 100 it finds -33.3.
    double norm = std::max(std::fabs(tx), std::fabs(ty));
    for (int i = -1; i < 2; i += 2) {
      for (int j = -1; j < 2; j += 2) {
        double den = (m.xx + i) * (m.yy + j) - m.xy * m.yx;
        // This choice of signs has no usable solution.
        if (std::fabs(den) < std::numeric_limits<double>::epsilon()) continue;
        double x = m.y0 * m.xy - m.x0 * (m.yy + j);
        double y = m.x0 * m.yx - m.y0 * (m.xx + i);
        den = 1 / den;
        x *= den;
        y *= den;
        const double new_norm = std::max(std::fabs(x), std::fabs(y));
        if (norm > new_norm) {
          norm = new_norm;
          tx = x;
          ty = y;
        }
      }
    }
    // The offset counts whole pixels, so the shift is floored and the map takes up the difference:
    // -33.3 becomes -34, the offset 34 and the remaining x0 100 - 68 = 32. Canvas pixel c still
    // maps to 2 * (c + 34) + 32 = 2c + 100.
    tx = std::floor(tx);
    ty = std::floor(ty);
    out.offset_x = static_cast<int>(-tx);
    out.offset_y = static_cast<int>(-ty);
    m = then(Affine::translation(tx, ty), m);
  }
  return fix_map(m, xc, yc, out);
}

bool use_bilinear(double x, double y, double t) {
  // The squared number of picture pixels crossed per canvas pixel along one picture axis. Up to a
  // shrink of 4/3 bilinear skips nothing.
  const double h = x * x + y * y;
  if (h < 1.0 / (0.75 * 0.75)) return true;
  // An exact halving along the axes with a whole translation samples midway between two pixels,
  // where bilinear is already their plain average. Other shrinks take the box filter.
  return h > 3.99 && h < 4.01 && to_fixed(x * y) == 0 && fixed_is_integer(to_fixed(t));
}

// The box filter's weights, one row of taps for each of its phases.
struct BoxFilter {
  int width = 1;
  int phase_bits = 0;
  std::vector<Fixed16> taps;
  // Every tap within [0, 1]: a pixel's weighted channels then sum without overflow in 32 bits,
  // two channels to a 64-bit word.
  bool plain = false;

  // `r` is the number of picture pixels to one canvas pixel. For r = 3 it takes 4 taps; the phase
  // bits grow until 3 * 64 exceeds 128, so 6 bits, 64 phases. A larger shrink needs fewer phases,
  // since one phase step is then finer against the box.
  BoxFilter(double r) {
    width = r < 1.0 ? 2 : static_cast<int>(std::ceil(r + 1));
    if (width > 1) {
      while (r * (1 << phase_bits) <= 128.0) ++phase_bits;
    }
    const int phases = 1 << phase_bits;
    taps.assign(static_cast<std::size_t>(phases * width), 0);
    if (width <= 1) {
      std::fill(taps.begin(), taps.end(), FIXED16_ONE);
      return;
    }
    const double step = 1.0 / phases;
    for (int i = 0; i < phases; ++i) {
      Fixed16* p = &taps[static_cast<std::size_t>(i * width)];
      // The middle of the phase, matching the way box() snaps its point. x1 is the distance from
      // there to the centre of the first pixel under the filter.
      const double frac = (i + .5) * step;
      const double x1 = std::ceil(frac - width / 2.0 - 0.5) - frac + 0.5;
      double total = 0;
      for (int j = 0; j < width; ++j) {
        const double x = x1 + j;
        // The overlap of a box r wide with a picture pixel: flat near the middle, then falling to
        // zero at (r + 1) / 2. For r = 3 the weight is full up to a distance of 1 and gone at 2.
        const double v =
            std::max(0.0, std::min(std::min(r, 1.0), std::min((r + 1) / 2 - x, (r + 1) / 2 + x)));
        total += v;
        p[j] = static_cast<Fixed16>(v * 65536.0);
      }
      total = 1 / total;
      Fixed16 new_total = 0;
      for (int j = 0; j < width; ++j) {
        p[j] = static_cast<Fixed16>(p[j] * total);
        new_total += p[j];
      }
      // The casts above cut off fractions, so the middle tap takes the remainder and the row sums
      // to exactly 1.0. Without it flat areas would change brightness slightly.
      p[width / 2] += FIXED16_ONE - new_total;
    }
    plain = std::all_of(taps.begin(), taps.end(),
                        [](Fixed16 tap) { return tap >= 0 && tap <= FIXED16_ONE; });
  }
};

// Reads one filtered pixel at a 16.16 picture point. It keeps a reference to the picture, which
// has to outlive it.
class Sampler {
 public:
  Sampler(const Image& picture, Extend extend) : picture_(picture), extend_(extend) {}

  std::uint32_t pixel(int x, int y) const {
    if (extend_ == Extend::pad) {
      x = std::clamp(x, 0, picture_.width - 1);
      y = std::clamp(y, 0, picture_.height - 1);
    } else if (extend_ == Extend::repeat) {
      // The remainder of a negative number is negative, so it is lifted back into range: in a
      // picture 4 wide, column -1 becomes 3.
      x %= picture_.width;
      if (x < 0) x += picture_.width;
      y %= picture_.height;
      if (y < 0) y += picture_.height;
    } else if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) {
      return 0;
    }
    return picture_.pixels[static_cast<std::size_t>(y) * picture_.width + x];
  }

  std::uint32_t nearest(std::int64_t x, std::int64_t y) const {
    return pixel(static_cast<int>((x - FIXED16_E) >> 16), static_cast<int>((y - FIXED16_E) >> 16));
  }

  std::uint32_t bilinear(std::int64_t x, std::int64_t y) const {
    // Pixel centres lie at halves; after this shift a whole number means a pixel centre.
    x -= FIXED16_ONE / 2;
    y -= FIXED16_ONE / 2;
    // The top 7 bits of the fraction. A point at 3.25 is 2.75 after the shift: columns 2 and 3
    // with weights 128 - 96 = 32 and 96.
    const std::uint32_t dx = static_cast<std::uint32_t>(x >> 9) & 0x7F;
    const std::uint32_t dy = static_cast<std::uint32_t>(y >> 9) & 0x7F;
    const int x1 = static_cast<int>(x >> 16);
    const int y1 = static_cast<int>(y >> 16);
    std::uint32_t tl, tr, bl, br;
    if (x1 >= 0 && y1 >= 0 && x1 + 1 < picture_.width && y1 + 1 < picture_.height) {
      // Within the picture, whatever its extend: straight from its two rows.
      const std::uint32_t* top =
          picture_.pixels.data() + static_cast<std::size_t>(y1) * picture_.width + x1;
      tl = top[0];
      tr = top[1];
      bl = top[picture_.width];
      br = top[picture_.width + 1];
    } else {
      tl = pixel(x1, y1);
      tr = pixel(x1 + 1, y1);
      bl = pixel(x1, y1 + 1);
      br = pixel(x1 + 1, y1 + 1);
    }
    // Four transparent pixels give a transparent one, so the sums are left out.
    if ((tl | tr | bl | br) == 0) return 0;
    // The four weights add up to 128 * 128 = 2^14, hence the shifts by 14 below, and by 46 = 32 +
    // 14 for the upper halves.
    const std::uint64_t wtl = (128 - dx) * (128 - dy), wtr = dx * (128 - dy);
    const std::uint64_t wbl = (128 - dx) * dy, wbr = dx * dy;
    // Two channels to a 64-bit word, one in each half: a weighted sum stays below 2^22.
    const auto even = [](std::uint32_t p) {
      return (p & 0xFF) | (std::uint64_t{p >> 16 & 0xFF} << 32);
    };
    const auto odd = [](std::uint32_t p) {
      return (p >> 8 & 0xFF) | (std::uint64_t{p >> 24} << 32);
    };
    const std::uint64_t e = even(tl) * wtl + even(tr) * wtr + even(bl) * wbl + even(br) * wbr;
    const std::uint64_t o = odd(tl) * wtl + odd(tr) * wtr + odd(bl) * wbl + odd(br) * wbr;
    return static_cast<std::uint32_t>((e & 0xFFFFFFFF) >> 14) |
           static_cast<std::uint32_t>((o & 0xFFFFFFFF) >> 14) << 8 |
           static_cast<std::uint32_t>(e >> 46) << 16 | static_cast<std::uint32_t>(o >> 46) << 24;
  }

  std::uint32_t box(const BoxFilter& fx, const BoxFilter& fy, std::int64_t lx,
                    std::int64_t ly) const {
    // The phase nearest the point: the taps were laid out for it.
    const int x_shift = 16 - fx.phase_bits;
    const int y_shift = 16 - fy.phase_bits;
    std::int32_t x = static_cast<std::int32_t>(lx);
    std::int32_t y = static_cast<std::int32_t>(ly);
    // Moves the point to the middle of its phase. px and py then name the row of taps that was
    // computed for that very middle.
    x = ((x >> x_shift) << x_shift) + ((1 << x_shift) >> 1);
    y = ((y >> y_shift) << y_shift) + ((1 << y_shift) >> 1);
    const int px = (x & 0xFFFF) >> x_shift;
    const int py = (y & 0xFFFF) >> y_shift;
    // Half the distance between the first and last tap: 1.5 pixels for 4 taps. A point near 10.3
    // gives 8.8, so the taps lie on pixels 8 to 11.
    const std::int32_t x_off = ((fx.width << 16) - FIXED16_ONE) >> 1;
    const std::int32_t y_off = ((fy.width << 16) - FIXED16_ONE) >> 1;
    const int x1 = (x - FIXED16_E - x_off) >> 16;
    const int y1 = (y - FIXED16_E - y_off) >> 16;
    const Fixed16* y_taps = &fy.taps[static_cast<std::size_t>(py * fy.width)];
    std::uint32_t total[4] = {};
    if (fx.plain && fy.plain && x1 >= 0 && y1 >= 0 && x1 + fx.width <= picture_.width &&
        y1 + fy.width <= picture_.height) {
      // Within the picture, whatever its extend: the same sums, read straight from its rows,
      // channels 0 and 2 in one word's halves and 1 and 3 in another's.
      const Fixed16* x_taps = &fx.taps[static_cast<std::size_t>(px * fx.width)];
      std::uint64_t even = 0, odd = 0;
      for (int i = 0; i < fy.width; ++i) {
        const std::int64_t wy = y_taps[i];
        if (wy == 0) continue;
        const std::uint32_t* row =
            picture_.pixels.data() + static_cast<std::size_t>(y1 + i) * picture_.width + x1;
        for (int j = 0; j < fx.width; ++j) {
          const Fixed16 wx = x_taps[j];
          if (wx == 0) continue;
          const std::uint32_t p = row[j];
          // The product of two 16.16 weights, rounded back to 16.16.
          const auto f = static_cast<std::uint64_t>((wy * wx + 0x8000) >> 16);
          even += ((p & 0xFF) | (std::uint64_t{p >> 16 & 0xFF} << 32)) * f;
          odd += ((p >> 8 & 0xFF) | (std::uint64_t{p >> 24} << 32)) * f;
        }
      }
      total[0] = static_cast<std::uint32_t>(even);
      total[1] = static_cast<std::uint32_t>(odd);
      total[2] = static_cast<std::uint32_t>(even >> 32);
      total[3] = static_cast<std::uint32_t>(odd >> 32);
    } else {
      box_taps(fx, fy, px, x1, y1, y_taps, total);
    }
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
      // Rounds to the nearest channel value. The separately rounded weights can add up to slightly
      // more than 1.0, so the result is capped.
      out |= std::min((total[c] + 0x8000) >> 16, 0xFFu) << (8 * c);
    }
    return out;
  }

 private:
  // The box's sums tap by tap, each through pixel(): at the picture's edges and for any taps.
  void box_taps(const BoxFilter& fx, const BoxFilter& fy, int px, int x1, int y1,
                const Fixed16* y_taps, std::uint32_t (&total)[4]) const {
    for (int i = 0; i < fy.width; ++i) {
      const std::int64_t wy = y_taps[i];
      if (wy == 0) continue;
      const Fixed16* x_taps = &fx.taps[static_cast<std::size_t>(px * fx.width)];
      for (int j = 0; j < fx.width; ++j) {
        const Fixed16 wx = x_taps[j];
        if (wx == 0) continue;
        // Reading through pixel() applies the extend mode to taps that hang over the edge.
        const std::uint32_t p = pixel(x1 + j, y1 + i);
        const auto f = static_cast<std::uint32_t>((wy * wx + 0x8000) >> 16);
        for (int c = 0; c < 4; ++c) total[c] += (p >> (8 * c) & 0xFF) * f;
      }
    }
  }

  const Image& picture_;
  Extend extend_;
};

// Visits every canvas pixel the clip touches within `box`, with its coverage.
template <typename Visit>
void for_covered(Image& canvas, const Clip& clip, PixelBox box, Visit visit) {
  const Coverage coverage(clip);
  // The clip and the canvas both bound the box, so visit() receives pixels that exist. Rows run
  // top to bottom and columns left to right; the callers that carry values from one pixel to the
  // next depend on that order.
  box = intersect(box, {coverage.left(), coverage.top(), coverage.right(), coverage.bottom()});
  box = intersect(box, {0, 0, canvas.width, canvas.height});
  if (box.empty()) return;
  for (int y = box.y0; y < box.y1; ++y) {
    const int cy = coverage.row(y);
    if (cy == 0) continue;
    std::uint32_t* row = canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.width;
    for (int x = box.x0; x < box.x1; ++x) {
      const int c = coverage.at(x, cy);
      // Uncovered pixels are skipped, so a visitor can see gaps in x. The canvas pixel is passed
      // by reference for it to change.
      if (c > 0) visit(x, y, static_cast<std::uint32_t>(std::min(c, 255)), row[x]);
    }
  }
}

}  // namespace

void Affine::apply(double& x, double& y) const {
  apply_distance(x, y);
  x += x0;
  y += y0;
}

void Affine::apply_distance(double& x, double& y) const {
  // Both results are computed before either is stored, as x and y are input and output at once.
  const double new_x = xx * x + xy * y;
  const double new_y = yx * x + yy * y;
  x = new_x;
  y = new_y;
}

// Returns false and leaves the matrix as it was when it has no inverse. A plain scale and shift is
// handled apart, avoiding the determinant and its extra rounding.
bool Affine::invert() {
  if (xy == 0. && yx == 0.) {
    if (xx == 0. || yy == 0.) return false;
    x0 = -x0;
    y0 = -y0;
    if (xx != 1.) {
      xx = 1. / xx;
      x0 *= xx;
    }
    if (yy != 1.) {
      yy = 1. / yy;
      y0 *= yy;
    }
    return true;
  }
  const double det = determinant(*this);
  if (!std::isfinite(det) || det == 0) return false;
  const double a = xx, b = yx, c = xy, d = yy, tx = x0, ty = y0;
  const double s = 1 / det;
  xx = d * s;
  yx = -b * s;
  xy = -c * s;
  yy = a * s;
  x0 = (c * ty - d * tx) * s;
  y0 = (b * tx - a * ty) * s;
  return true;
}

// The map that applies `a` first and `b` after it: a shift by 5 and then a scale by 2 sends x to 2
// * (x + 5), so x0 is 10.
Affine then(const Affine& a, const Affine& b) {
  Affine r;
  r.xx = a.xx * b.xx + a.yx * b.xy;
  r.yx = a.xx * b.yx + a.yx * b.yy;
  r.xy = a.xy * b.xx + a.yy * b.xy;
  r.yy = a.xy * b.yx + a.yy * b.yy;
  r.x0 = a.x0 * b.xx + a.y0 * b.xy + b.x0;
  r.y0 = a.x0 * b.yx + a.y0 * b.yy + b.y0;
  return r;
}

void Transform::translate(double x, double y) {
  // The new step acts on coordinates before those already set: after scale(2, 2), a translate(5,
  // 0) moves by 10 on the canvas. The inverse takes the opposite step at its other end, which
  // keeps the two in step without inverting a matrix.
  ctm_ = then(Affine::translation(x, y), ctm_);
  inverse_ = then(inverse_, Affine::translation(-x, -y));
}

void Transform::scale(double x, double y) {
  ctm_ = then(Affine::scaling(x, y), ctm_);
  // Both factors have to be nonzero, since the inverse takes their reciprocals.
  inverse_ = then(inverse_, Affine::scaling(1 / x, 1 / y));
}

void Transform::rotate(double s, double c) {
  ctm_ = then(Affine::rotation(s, c), ctm_);
  // Negating s undoes the turn as long as s * s + c * c is 1.
  inverse_ = then(inverse_, Affine::rotation(-s, c));
}

Fixed to_fixed(double v) { return magic_round(v, 26388279066624.0); }  // 1.5 * 2^44

// Whole-pixel edges in 1/256, so the pixels inside get full coverage and none is partly covered.
Clip Clip::pixels(int x, int y, int width, int height) {
  return {x * 256, y * 256, (x + width) * 256, (y + height) * 256};
}

Clip Clip::rectangle(const Transform& transform, double x, double y, double w, double h) {
  // As a path is laid: the corner, then the sides as distances.
  transform.to_device().apply(x, y);
  double wx = w, wy = 0, hx = 0, hy = h;
  transform.to_device().apply_distance(wx, wy);
  transform.to_device().apply_distance(hx, hy);
  const Fixed ax = to_fixed(x), ay = to_fixed(y);
  // The two sides are rounded by themselves and added to the rounded corner, so the far edge can
  // differ by 1/256 from rounding the far corner directly. The box spans this corner and the
  // opposite one, which is the whole rectangle where its sides stay along the axes.
  const Fixed bx = ax + to_fixed(wx) + to_fixed(hx);
  const Fixed by = ay + to_fixed(wy) + to_fixed(hy);
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Clips that do not meet come out inverted; the paint functions test empty() before using them.
Clip Clip::intersect(const Clip& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

std::uint32_t solid_pixel(double red, double green, double blue) {
  auto channel = [](double c) {
    // Goes through 16 bits and keeps the high byte: 0.5 becomes 32768 and then 128, and 1.0
    // becomes 255. Channels are expected within 0 to 1.
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(c * 65535.0 + 0.5)) >> 8;
  };
  return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

void paint_solid(Image& canvas, std::uint32_t pixel, const Clip& clip) {
  if (clip.empty()) return;
  // The box is as good as unbounded, leaving the clip and the canvas to limit it; half the int
  // range leaves room for arithmetic on it.
  for_covered(canvas, clip, {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2},
              [&](int, int, std::uint32_t c, std::uint32_t& d) {
                // `pixel` is premultiplied, so partial coverage scales its alpha as well.
                d = over(c == 255 ? pixel : mul_pixel(pixel, c), d);
              });
}

void paint_mask(Image& canvas, std::uint32_t pixel, const Mask& mask, const Clip& clip) {
  if (clip.empty() || mask.width <= 0 || mask.height <= 0) return;
  for_covered(canvas, clip, {mask.x, mask.y, mask.x + mask.width, mask.y + mask.height},
              [&](int x, int y, std::uint32_t c, std::uint32_t& d) {
                std::uint32_t m =
                    mask.coverage[static_cast<std::size_t>(y - mask.y) * mask.width + (x - mask.x)];
                // A pixel on the clip's edge gets the product of the mask's and the clip's
                // coverage.
                if (c != 255) m = mul8(m, c);
                if (m != 0) d = over(mul_pixel(pixel, m), d);
              });
}

void paint_vertical_gradient(Image& canvas, const double top[3], const double bottom[3], double y0,
                             double y1, const Clip& clip) {
  if (clip.empty()) return;
  int row_y = INT32_MIN;
  std::uint32_t pixel = 0;
  for_covered(canvas, clip, {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2},
              [&](int, int y, std::uint32_t c, std::uint32_t& d) {
                // The colour is worked out once per row and reused, which holds because
                // for_covered() finishes a row before the next.
                if (y != row_y) {
                  // Taken at the row's centre: from y0 = 0 to y1 = 10, row 0 gets 0.05 and row 9
                  // gets 0.95. Rows outside hold the end colours, and an empty span uses the top
                  // one.
                  const double t = y1 > y0 ? std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
                  pixel = solid_pixel(top[0] + (bottom[0] - top[0]) * t,
                                      top[1] + (bottom[1] - top[1]) * t,
                                      top[2] + (bottom[2] - top[2]) * t);
                  row_y = y;
                }
                d = over(c == 255 ? pixel : mul_pixel(pixel, c), d);
              });
}

// Finds the canvas box the picture can touch, picks a sampling for the scale, fixes the map and
// then composites, either from samples kept in `sampled` or by sampling as it goes. The map leads
// from canvas to picture, so each canvas pixel looks up its colour.
void paint_picture(Image& canvas, const Image& picture, const Affine& to_picture, Extend extend,
                   Filter filter, const Clip& clip, SampledPictures* sampled) {
  if (clip.empty() || picture.width <= 0 || picture.height <= 0) return;
  const Coverage coverage(clip);
  PixelBox bounded = {coverage.left(), coverage.top(), coverage.right(), coverage.bottom()};
  // With the other extend modes the picture has a colour everywhere, so the clip alone bounds it.
  if (extend == Extend::none) {
    bounded =
        intersect(bounded, picture_extents(to_picture, picture.width, picture.height, filter));
  }
  if (bounded.empty()) return;

  // What the filter comes to at this map.
  enum class Sampling { nearest, bilinear, box } sampling = Sampling::bilinear;
  if (filter == Filter::nearest) {
    sampling = Sampling::nearest;
  } else if (has_unity_scale(to_picture) && fixed_is_integer(to_fixed(to_picture.x0)) &&
             fixed_is_integer(to_fixed(to_picture.y0))) {
    // No real scaling and a whole shift: pixel centres meet pixel centres, and a filter would just
    // cost time.
    sampling = Sampling::nearest;
  } else if (!(use_bilinear(to_picture.xx, to_picture.xy, to_picture.x0) &&
               use_bilinear(to_picture.yx, to_picture.yy, to_picture.y0))) {
    sampling = Sampling::box;
  }

  FixedMap map;
  if (!fix_map_with_offset(to_picture, sampling == Sampling::nearest,
                           bounded.x0 + (bounded.x1 - bounded.x0) / 2.,
                           bounded.y0 + (bounded.y1 - bounded.y0) / 2., map)) {
    return;
  }
  // A pure whole-pixel shift is a plain copy, whichever filter was asked for.
  if (map.identity) sampling = Sampling::nearest;

  double rx = std::sqrt(to_picture.xx * to_picture.xx + to_picture.xy * to_picture.xy);
  double ry = std::sqrt(to_picture.yx * to_picture.yx + to_picture.yy * to_picture.yy);
  // Written as a negated comparison so that a NaN is replaced as well.
  if (!(rx < 0x7FFF)) rx = 0x7FFF;
  if (!(ry < 0x7FFF)) ry = 0x7FFF;
  // Bounds the box filter to 17 taps an axis, however far the picture is shrunk.
  rx = std::min(rx, 16.0);
  ry = std::min(ry, 16.0);
  // An axis that is hardly shrunk, or enlarged, gets the narrowest filter while the other axis may
  // need a wide one.
  if (rx < 1.0 / 0.75) rx = 1.0;
  if (ry < 1.0 / 0.75) ry = 1.0;
  const BoxFilter box_x(sampling == Sampling::box ? rx : 1.0);
  const BoxFilter box_y(sampling == Sampling::box ? ry : 1.0);

  const Sampler sampler(picture, extend);
  const auto sample = [&](std::int64_t vx, std::int64_t vy) {
    switch (sampling) {
      case Sampling::nearest: return sampler.nearest(vx, vy);
      case Sampling::bilinear: return sampler.bilinear(vx, vy);
      case Sampling::box: return sampler.box(box_x, box_y, vx, vy);
    }
    return 0u;
  };
  const std::array<double, 6> matrix = {to_picture.xx, to_picture.yx, to_picture.xy,
                                        to_picture.yy, to_picture.x0, to_picture.y0};
  // Part of the key, so the same picture under a clip covering other pixels is kept apart.
  const PixelBox drawn = intersect(bounded, {0, 0, canvas.width, canvas.height});
  // Nearest samples are as cheap to read as kept ones. A NaN in the matrix would not compare equal
  // to itself and so cannot serve in a key.
  if (sampled != nullptr && sampling != Sampling::nearest && !drawn.empty() &&
      std::all_of(matrix.begin(), matrix.end(), [](double v) { return std::isfinite(v); })) {
    // The map's products are linear in whole pixels, so a pixel's sample is the same however
    // the row it is on was reached: sampled once over the box, it is copied after.
    const SampledPictures::Key key = {&picture, matrix, static_cast<int>(extend),
                                      static_cast<int>(filter),
                                      std::array<int, 4>{drawn.x0, drawn.y0, drawn.x1, drawn.y1}};
    const int width = drawn.x1 - drawn.x0;
    const std::size_t size = static_cast<std::size_t>(width) * (drawn.y1 - drawn.y0);
    auto found = sampled->layers.find(key);
    if (found == sampled->layers.end()) {
      if (sampled->layers.size() >= sampled->max_layers) {
        // What was seen once goes first (a needle at every angle it passes), then the rest.
        std::erase_if(sampled->layers, [](const auto& layer) { return layer.second.empty(); });
        // Dropping the empty entries leaves the byte count right, as they hold no pixels. If half
        // the limit is still in use, everything goes, so that this clean-up does not run again
        // soon.
        if (sampled->layers.size() >= sampled->max_layers / 2) {
          sampled->layers.clear();
          sampled->bytes = 0;
        }
      }
      // The first sighting merely leaves an empty mark; `found` still points at the end, so this
      // drawing takes the direct path below. The second one fills the layer and later ones copy
      // it.
      sampled->layers.emplace(key, std::vector<std::uint32_t>());
    } else if (found->second.empty() && size * 4 <= sampled->max_bytes / 4) {
      // Over budget the whole store is emptied. That invalidates `found`, so the entry is made
      // anew before it is filled. A layer larger than a quarter of the budget does not get here
      // and is sampled each time.
      if (sampled->bytes + size * 4 > sampled->max_bytes) {
        sampled->layers.clear();
        sampled->bytes = 0;
        found = sampled->layers.emplace(key, std::vector<std::uint32_t>()).first;
      }
      std::vector<std::uint32_t>& layer = found->second;
      layer.resize(size);
      for (int y = drawn.y0; y < drawn.y1; ++y) {
        std::int64_t vx = 0, vy = 0;
        // 0x8000 is half a pixel: the map is taken at the centre of the canvas pixel.
        map.point((std::int64_t{drawn.x0} + map.offset_x) * 65536 + 0x8000,
                  (std::int64_t{y} + map.offset_y) * 65536 + 0x8000, vx, vy);
        std::uint32_t* out = layer.data() + static_cast<std::size_t>(y - drawn.y0) * width;
        for (int x = 0; x < width; ++x, vx += map.m[0][0], vy += map.m[1][0])
          out[x] = sample(vx, vy);
      }
      sampled->bytes += size * 4;
    }
    if (found != sampled->layers.end() && !found->second.empty()) {
      const std::uint32_t* layer = found->second.data();
      // The kept samples do not include the clip's coverage; it is applied here, so clips that
      // share the box but differ in their fractional edges can use the same layer.
      for_covered(canvas, clip, drawn, [&](int x, int y, std::uint32_t c, std::uint32_t& d) {
        std::uint32_t s = layer[static_cast<std::size_t>(y - drawn.y0) * width + (x - drawn.x0)];
        if (c != 255) s = mul_pixel(s, c);
        d = over(s, d);
      });
      return;
    }
  }
  int row_y = INT32_MIN;
  std::int64_t vx = 0, vy = 0;
  int next_x = 0;
  for_covered(canvas, clip, bounded, [&](int x, int y, std::uint32_t c, std::uint32_t& d) {
    // A new row or a gap in x needs a fresh product; next to the last pixel, adding the step gives
    // the same point. The starting value of row_y makes the first pixel take this branch.
    if (y != row_y || x != next_x) {
      map.point((std::int64_t{x} + map.offset_x) * 65536 + 0x8000,
                (std::int64_t{y} + map.offset_y) * 65536 + 0x8000, vx, vy);
      row_y = y;
    } else {
      vx += map.m[0][0];
      vy += map.m[1][0];
    }
    next_x = x + 1;
    std::uint32_t s = sample(vx, vy);
    if (c != 255) s = mul_pixel(s, c);
    d = over(s, d);
  });
}

}  // namespace host::render::raster
