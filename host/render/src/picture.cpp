/*
 * Compares two RGBA pictures and shows where they differ. to_rgba() brings a drawn Image into the
 * form read_png() gives, compare() counts the differing pixels and finds the box around them, and
 * difference_picture() paints them. The last two share each_pixel(), so for the same tolerance the
 * count and the drawing agree.
 */
#include "host/picture.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace host::render {

Rgba to_rgba(const Image& image) {
  // Through the PNG writer itself, so that a picture compares as its file will read.
  Rgba picture;
  std::string bytes, error;
  if (!png_bytes(image, bytes, error) ||
      !read_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, picture,
                error)) {
    // An empty image ends here as well, since the PNG writer refuses it.
    throw std::runtime_error(error);
  }
  return picture;
}

namespace {

// Visits every pixel of the larger extent, telling whether it is beyond the tolerance.
template <typename Visit>
void each_pixel(const Rgba& want, const Rgba& got, int tolerance, Visit visit) {
  const int width = std::max(want.width, got.width);
  const int height = std::max(want.height, got.height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool in_want = x < want.width && y < want.height;
      const bool in_got = x < got.width && y < got.height;
      // A pixel that just one of the pictures has counts as different, whatever the tolerance.
      bool beyond = in_want != in_got;
      if (in_want && in_got) {
        const std::uint8_t* a = want.at(x, y);
        const std::uint8_t* b = got.at(x, y);
        // Each channel is judged by itself, alpha included, and a difference equal to the
        // tolerance still passes.
        for (int i = 0; i < 4 && !beyond; ++i) beyond = std::abs(a[i] - b[i]) > tolerance;
      }
      visit(x, y, beyond);
    }
  }
}

}  // namespace

Difference compare(const Rgba& want, const Rgba& got, int tolerance) {
  Difference d;
  d.same_size = want.width == got.width && want.height == got.height;
  d.total = static_cast<std::size_t>(std::max(want.width, got.width)) *
            static_cast<std::size_t>(std::max(want.height, got.height));
  each_pixel(want, got, tolerance, [&](int x, int y, bool beyond) {
    if (!beyond) return;
    // The first differing pixel starts the box; before that its corners hold no position, so they
    // mean something just when `pixels` is above 0.
    if (d.pixels++ == 0) {
      d.x0 = d.x1 = x;
      d.y0 = d.y1 = y;
    }
    d.x0 = std::min(d.x0, x);
    d.x1 = std::max(d.x1, x);
    d.y0 = std::min(d.y0, y);
    d.y1 = std::max(d.y1, y);
  });
  return d;
}

Image difference_picture(const Rgba& want, const Rgba& got, int tolerance) {
  Image out(std::max(want.width, got.width), std::max(want.height, got.height), 0xFFFFFFFF);
  each_pixel(want, got, tolerance, [&](int x, int y, bool beyond) {
    std::uint32_t& pixel = out.pixels[static_cast<std::size_t>(y) * out.width + x];
    if (beyond) {
      pixel = 0xFFFF00FF;
      return;
    }
    const Rgba& base = x < want.width && y < want.height ? want : got;
    const std::uint8_t* p = base.at(x, y);
    // Grey over white, faded to a third, so that the magenta stands out on any face.
    const int luma = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    // An opaque black pixel gives 255 - 255 / 3 = 170 and a transparent one 255, so the backdrop
    // stays between 170 and white.
    const int grey = 255 - (255 - luma) * p[3] / 255 / 3;
    pixel = 0xFF000000 | static_cast<std::uint32_t>(grey) * 0x010101u;
  });
  return out;
}

}  // namespace host::render
