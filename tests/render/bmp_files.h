// BMP files as a paint program writes them, for the renderer's tests: a file header, a
// BITMAPINFOHEADER, the colour table of an 8-bit picture, and bottom-up rows padded to four bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace render_test {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}

// `pixel(x, y)` gives the colour (24 or 32 bits) or the colour-table index (1, 4 or 8 bits) at
// (x, y), y down.
inline std::vector<std::uint8_t> bmp_file(int width, int height, int bits,
                                          const std::vector<Rgb>& table,
                                          const std::function<std::uint32_t(int, int)>& pixel) {
  const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
  const std::size_t table_size = 4 * table.size();
  const std::size_t pixels_at = 14 + 40 + table_size;
  std::vector<std::uint8_t> out(pixels_at + stride * static_cast<std::size_t>(height), 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<std::uint32_t>(out.size()));
  put32(out, 10, static_cast<std::uint32_t>(pixels_at));
  put32(out, 14, 40);
  put32(out, 18, static_cast<std::uint32_t>(width));
  put32(out, 22, static_cast<std::uint32_t>(height));
  put16(out, 26, 1);
  put16(out, 28, static_cast<std::uint32_t>(bits));
  put32(out, 46, static_cast<std::uint32_t>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    out[54 + 4 * i] = static_cast<std::uint8_t>(table[i].b);
    out[55 + 4 * i] = static_cast<std::uint8_t>(table[i].g);
    out[56 + 4 * i] = static_cast<std::uint8_t>(table[i].r);
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + pixels_at + stride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixel(x, y);
      if (bits < 8) {
        // The leftmost pixel in the highest bits of its byte.
        const int bit = x * bits;
        row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | v << (8 - bits - bit % 8));
      } else if (bits == 8) {
        row[x] = static_cast<std::uint8_t>(v);
      } else {
        const int size = bits / 8;
        row[size * x] = static_cast<std::uint8_t>(v);           // blue
        row[size * x + 1] = static_cast<std::uint8_t>(v >> 8);  // green
        row[size * x + 2] = static_cast<std::uint8_t>(v >> 16);
        if (size == 4) row[size * x + 3] = 0xA5;  // unused under BI_RGB
      }
    }
  }
  return out;
}

inline std::uint32_t packed(Rgb c) {
  return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
}

inline std::vector<std::uint8_t> bmp24(int width, int height,
                                       const std::function<Rgb(int, int)>& colour) {
  return bmp_file(width, height, 24, {}, [&](int x, int y) { return packed(colour(x, y)); });
}

}  // namespace render_test
