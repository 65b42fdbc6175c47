// Pictures compared pixel by pixel, as picture tests compare a fresh render with a committed PNG:
// the PNG read back, the pixels beyond a tolerance counted, and a picture of where they are.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/render.h"

namespace host::render {

// Straight (not premultiplied) 8-bit RGBA, rows top to bottom, as a PNG keeps it.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // 4 a pixel

  const std::uint8_t* at(int x, int y) const {
    return &bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)) *
                  4];
  }
};

// A PNG of 8 bits a channel, grey, grey and alpha, RGB, RGBA or palettized, not interlaced.
// False, with the reason in `error`, for anything else or anything cut short; nothing is read
// outside `bytes`, and no picture larger than 16384 pixels a side is decoded.
bool read_png(std::span<const std::uint8_t> bytes, Rgba& picture, std::string& error);
bool read_png_file(const std::string& path, Rgba& picture, std::string& error);

// A rendered image as its PNG holds it.
Rgba to_rgba(const Image& image);

// Where two pictures differ: the pixels with a channel more than `tolerance` apart (a picture of
// another size differs in every pixel the two do not share), and the rectangle round them.
struct Difference {
  bool same_size = true;
  std::size_t pixels = 0;              // beyond the tolerance
  std::size_t total = 0;               // pixels of the larger extent
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive, when pixels > 0
};
Difference compare(const Rgba& want, const Rgba& got, int tolerance);

// The wanted picture greyed and faded, with every pixel beyond the tolerance in magenta, over
// the larger extent of the two; opaque.
Image difference_picture(const Rgba& want, const Rgba& got, int tolerance);

}  // namespace host::render
