// Any bytes, as a committed picture a picture test reads: the reader decodes it or says why not;
// it never reads outside the bytes, and a picture it decodes has the pixels its size says.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::render::Rgba picture;
  std::string error;
  if (host::render::read_png({data, size}, picture, error)) {
    if (picture.bytes.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) {
      __builtin_trap();
    }
  }
  return 0;
}
