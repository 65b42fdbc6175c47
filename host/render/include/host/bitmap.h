// Pictures as the renderer keeps them, and the Windows bitmaps they are read from. Apart from
// the renderer so that a bench without one (the Windows bench) still reads a panel's bitmaps
// to check them and to size its windows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host::render {

// Pixels as cairo keeps them: one 32-bit word per pixel, 0xAARRGGBB with the colour
// premultiplied by alpha, rows top to bottom without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Image() = default;
  Image(int width, int height, std::uint32_t fill = 0);

  // The pixel at (x, y); transparent outside the image.
  std::uint32_t at(int x, int y) const;
};

// The largest picture read: no panel bitmap or texture comes near it, and it keeps a corrupt
// header or a stray file from costing more than 64 MiB of pixels.
constexpr std::int64_t MAX_BITMAP_SIDE = 8192;
constexpr std::int64_t MAX_BITMAP_PIXELS = 4096 * 4096;
// A larger file is not a panel bitmap.
constexpr std::int64_t MAX_BITMAP_FILE = 64 << 20;

// The two forms Windows keeps a bitmap in: a .bmp file, and a DIB (the info header, colour
// table and pixels of a BITMAP resource). BI_RGB pixels of 1, 4 or 8 bits through a colour
// table, or of 24 or 32 bits; bottom-up or top-down. Pure black becomes transparent. False, with
// the reason in `error`, for anything else or anything cut short; nothing is read outside
// `bytes`.
bool decode_bmp(std::span<const std::uint8_t> bytes, Image& image, std::string& error);
bool decode_dib(std::span<const std::uint8_t> bytes, Image& image, std::string& error);

// A .bmp file read and decoded; false with the reason (no such file, too large, not a BMP...).
bool read_bmp_file(const std::string& path, Image& image, std::string& error);

}  // namespace host::render
