// The compositor under the window renderer: premultiplied ARGB pictures drawn OVER a canvas,
// through a transform, inside a clip box, with the arithmetic of the pictures the bench has always
// drawn (pixman's fixed point and rounding), so that the same panel gives the same pixels. It
// draws only what the host draws: solid paint, pictures (copied when unscaled, bilinear above a
// scale of 0.75, a box filter below), a repeating tile sampled at the nearest pixel, coverage
// masks of text. Integer and IEEE arithmetic only, with sqrt the one library function, so that
// every build with SSE2 arithmetic draws the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "host/bitmap.h"

namespace host::render::raster {

// An affine map kept as cairo keeps one: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Affine {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

  static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scaling(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  // `s` and `c`: the sine and cosine of the angle, clockwise on the screen.
  static Affine rotation(double s, double c) { return {c, s, -s, c, 0, 0}; }

  void apply(double& x, double& y) const;
  void apply_distance(double& x, double& y) const;
  // False (and unchanged) when the map has no inverse.
  bool invert();
};

// `first` then `second`.
Affine then(const Affine& first, const Affine& second);

// The user-to-device map of a drawing and its inverse, changed together as the drawing moves
// its origin, scales and turns, so that both are what they would be step by step.
class Transform {
 public:
  void translate(double x, double y);
  void scale(double x, double y);
  void rotate(double s, double c);  // sine and cosine of the angle

  const Affine& to_device() const { return ctm_; }
  const Affine& to_user() const { return inverse_; }

 private:
  Affine ctm_;
  Affine inverse_;
};

// Device coordinates in 1/256 pixel.
using Fixed = std::int32_t;
Fixed to_fixed(double v);

// A clip: a box in device space with edges in 1/256 pixel; a pixel it covers in part is drawn in
// part.
struct Clip {
  Fixed x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static Clip pixels(int x, int y, int width, int height);
  // The user-space rectangle under `transform`, which must not turn.
  static Clip rectangle(const Transform& transform, double x, double y, double w, double h);
  Clip intersect(const Clip& other) const;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// A colour as the host's solid colours are kept: channels 0..1, opaque.
std::uint32_t solid_pixel(double red, double green, double blue);

// OVER the canvas inside the clip.
void paint_solid(Image& canvas, std::uint32_t pixel, const Clip& clip);

// Outside a picture: transparent, the picture again, or its nearest edge pixel.
enum class Extend { none, repeat, pad };
enum class Filter { good, nearest };

// Pictures sampled once and kept, for a caller that draws the same pictures at the same places
// again and again (the live panel drawing a gauge again where it stands): the second time a
// picture is drawn scaled or turned at one map over one box, what it samples to is kept, and later
// drawings there copy it (the same pixels). Only for pictures that stay as they are, and at the
// same address, while it is kept; one thread at a time. Bounded: past its limits it starts again.
struct SampledPictures {
  // The picture, its map, extend and filter, and the canvas box drawn.
  using Key = std::tuple<const Image*, std::array<double, 6>, int, int, std::array<int, 4>>;
  std::map<Key, std::vector<std::uint32_t>> layers;  // empty: seen once
  std::size_t bytes = 0;
  std::size_t max_bytes = 64u << 20;
  std::size_t max_layers = 4096;
};

// `picture` OVER the canvas inside the clip, placed by `to_picture`, the map from device to
// picture pixels. Outside the picture is transparent (Extend::none) or the picture again.
void paint_picture(Image& canvas, const Image& picture, const Affine& to_picture, Extend extend,
                   Filter filter, const Clip& clip, SampledPictures* sampled = nullptr);

// A coverage mask (one byte a pixel, `width` wide, its top left at device pixel (x, y)) of the
// colour OVER the canvas inside the clip.
struct Mask {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};
void paint_mask(Image& canvas, std::uint32_t pixel, const Mask& mask, const Clip& clip);

// Closed polygons in device pixels, filled by area coverage (non-zero winding) with the colour
// OVER the canvas inside the clip.
struct Point {
  double x, y;
};
void fill_polygons(Image& canvas, std::uint32_t pixel,
                   const std::vector<std::vector<Point>>& polygons, const Clip& clip);

// From `top` at device row y0 to `bottom` at y1 (each pixel's colour at its centre), OVER the
// canvas inside the clip; channels 0..1.
void paint_vertical_gradient(Image& canvas, const double top[3], const double bottom[3], double y0,
                             double y1, const Clip& clip);

}  // namespace host::render::raster
