/*
 * Turns an Image of premultiplied 32-bit pixels into a PNG, in memory or on disk. png_bytes()
 * checks the size, lays the pixels out as rows of straight colour, deflates them in one go and
 * wraps the result in PNG chunks. write_png() puts those same bytes into a file. Both return false
 * and set the error on failure.
 */
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/render.h"

namespace host::render {

// Through the same encoder as the live page's frames: the pixels are the same as cairo's writer
// gives, at a fraction of its time.
bool write_png(const Image& image, const std::string& path, std::string& error) {
  std::string bytes;
  if (!png_bytes(image, bytes, error)) {
    error = path + ": empty or inconsistent image";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // The file is closed even after a short write. The result of closing counts as well, because
  // buffered bytes may reach the disk, and fail to, just then.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Written here rather than by cairo: a live page asks for many frames, and zlib's fastest level
// with unfiltered rows encodes several times quicker than the size-minded defaults.
bool png_bytes(const Image& image, std::string& bytes, std::string& error) {
  bytes.clear();
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    error = "image: empty or inconsistent image";
    return false;
  }
  // A single pixel that is not opaque switches the whole picture to four channels.
  const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                  [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  const std::size_t channels = opaque ? 3 : 4;
  const std::size_t width = static_cast<std::size_t>(image.width);
  // One filter byte leads each row: an RGB row of 2 pixels takes 7 bytes.
  const std::size_t row = 1 + width * channels;
  std::vector<unsigned char> raw(row * static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    unsigned char* out = &raw[y * row];
    *out++ = 0;  // no filter
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t p = image.pixels[y * width + x];
      const std::uint32_t a = p >> 24;
      for (int shift : {16, 8, 0}) {
        // Colour 64 under alpha 128 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 is handled apart
        // to avoid dividing by zero, and the cap at 255 catches a colour larger than its alpha.
        const std::uint32_t c = (p >> shift) & 0xFF;
        // Stored premultiplied; PNG keeps straight colour.
        *out++ = static_cast<unsigned char>(opaque || a == 0xFF ? c
                                            : a == 0            ? 0
                                                     : std::min(0xFFu, (c * 255 + a / 2) / a));
      }
      if (!opaque) *out++ = static_cast<unsigned char>(a);
    }
  }
  // The worst case for this input; compress2() then lowers packed_size to the bytes it really
  // wrote, which is the size the IDAT chunk uses.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    error = "image: compression failed";
    return false;
  }
  // PNG numbers are big-endian.
  auto word = [&](std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) bytes += static_cast<char>((v >> shift) & 0xFF);
  };
  // The checksum covers the type and the data but not the length, so `start` is taken after the
  // length is written.
  auto chunk = [&](const char* type, const unsigned char* data, std::size_t size) {
    word(static_cast<std::uint32_t>(size));
    const std::size_t start = bytes.size();
    bytes.append(type, 4);
    bytes.append(reinterpret_cast<const char*>(data), size);
    word(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + start),
                                          static_cast<uInt>(bytes.size() - start))));
  };
  bytes.append("\x89PNG\r\n\x1a\n", 8);
  // The last three bytes stay 0: deflate, the standard row filters, no interlacing.
  unsigned char header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(image.width >> (24 - 8 * i));
    header[4 + i] = static_cast<unsigned char>(image.height >> (24 - 8 * i));
  }
  header[8] = 8;               // bits per channel
  header[9] = opaque ? 2 : 6;  // RGB or RGBA
  chunk("IHDR", header, sizeof header);
  chunk("IDAT", packed.data(), packed_size);
  chunk("IEND", nullptr, 0);
  return true;
}

}  // namespace host::render
