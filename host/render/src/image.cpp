#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "host/render.h"

namespace host::render {

Image::Image(int width_, int height_, std::uint32_t fill)
    : width(std::max(width_, 0)),
      height(std::max(height_, 0)),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

std::uint32_t Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
}

namespace {

// Encodes through cairo, handing the bytes to `write` (a cairo write function and its closure).
bool encode_png(const Image& image, const std::string& name, cairo_write_func_t write,
                void* closure, std::string& error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    error = name + ": empty or inconsistent image";
    return false;
  }
  // cairo writes an RGB24 surface as a PNG without alpha; its rows are our rows.
  const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                  [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  const int stride = image.width * 4;
  if (cairo_format_stride_for_width(format, image.width) != stride) {
    error = name + ": image too wide";
    return false;
  }
  // cairo only reads the pixels to encode them.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data()));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_for_data(data, format, image.width, image.height, stride),
      cairo_surface_destroy);
  cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS)
    status = cairo_surface_write_to_png_stream(surface.get(), write, closure);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = name + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length) {
  std::FILE* file = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS
                                                      : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool write_png(const Image& image, const std::string& path, std::string& error) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"),
                                                          std::fclose);
  if (!file) {
    error = path + ": " + cairo_status_to_string(CAIRO_STATUS_WRITE_ERROR);
    return false;
  }
  if (!encode_png(image, path, write_bytes, file.get(), error)) return false;
  if (std::fclose(file.release()) != 0) {
    error = path + ": " + cairo_status_to_string(CAIRO_STATUS_WRITE_ERROR);
    return false;
  }
  return true;
}

bool png_bytes(const Image& image, std::string& bytes, std::string& error) {
  bytes.clear();
  return encode_png(image, "image", append_bytes, &bytes, error);
}

}  // namespace host::render
