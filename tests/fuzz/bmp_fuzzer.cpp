// Any bytes, as a background bitmap a panel ships or a BITMAP resource of a module: the decoder
// either gives a whole picture within its limits or refuses with a reason; it never reads
// outside the bytes (the sanitizers watch) and never allocates for more pixels than it allows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/bitmap.h"

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

void check(bool decoded, const host::render::Image& image, const std::string& error) {
  if (!decoded) {
    require(!error.empty());
    return;
  }
  require(image.width >= 1 && image.width <= host::render::MAX_BITMAP_SIDE);
  require(image.height >= 1 && image.height <= host::render::MAX_BITMAP_SIDE);
  require(std::int64_t{image.width} * image.height <= host::render::MAX_BITMAP_PIXELS);
  require(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height);
  // Black is transparent, and every other pixel opaque.
  for (std::uint32_t p : image.pixels) require(p == 0 || (p >> 24) == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  host::render::Image file;
  std::string error;
  check(host::render::decode_bmp(bytes, file, error), file, error);
  host::render::Image resource;
  error.clear();
  check(host::render::decode_dib(bytes, resource, error), resource, error);
  return 0;
}
