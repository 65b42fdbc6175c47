#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/render.h"

namespace host::render {

bool write_png(const Image& image, const std::string& path, std::string& error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    error = path + ": empty or inconsistent image";
    return false;
  }
  // cairo writes an RGB24 surface as a PNG without alpha; its rows are our rows.
  const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                  [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  const int stride = image.width * 4;
  if (cairo_format_stride_for_width(format, image.width) != stride) {
    error = path + ": image too wide";
    return false;
  }
  // cairo only reads the pixels to encode them.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data()));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_for_data(data, format, image.width, image.height, stride),
      cairo_surface_destroy);
  cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS)
    status = cairo_surface_write_to_png(surface.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = path + ": " + cairo_status_to_string(status);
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
  const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                  [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  const std::size_t channels = opaque ? 3 : 4;
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t row = 1 + width * channels;
  std::vector<unsigned char> raw(row * static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    unsigned char* out = &raw[y * row];
    *out++ = 0;  // no filter
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t p = image.pixels[y * width + x];
      const std::uint32_t a = p >> 24;
      for (int shift : {16, 8, 0}) {
        const std::uint32_t c = (p >> shift) & 0xFF;
        // Stored premultiplied; PNG keeps straight colour.
        *out++ = static_cast<unsigned char>(opaque || a == 0xFF ? c
                                            : a == 0            ? 0
                                                     : std::min(0xFFu, (c * 255 + a / 2) / a));
      }
      if (!opaque) *out++ = static_cast<unsigned char>(a);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    error = "image: compression failed";
    return false;
  }
  auto word = [&](std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) bytes += static_cast<char>((v >> shift) & 0xFF);
  };
  auto chunk = [&](const char* type, const unsigned char* data, std::size_t size) {
    word(static_cast<std::uint32_t>(size));
    const std::size_t start = bytes.size();
    bytes.append(type, 4);
    bytes.append(reinterpret_cast<const char*>(data), size);
    word(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + start),
                                          static_cast<uInt>(bytes.size() - start))));
  };
  bytes.append("\x89PNG\r\n\x1a\n", 8);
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
