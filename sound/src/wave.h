// Reading a sound's RIFF WAVE image, the same walk over either system's RIFF reader.
#pragma once

#include <cstdint>
#include <memory>

#include "backend.h"

namespace sound::detail {

struct WaveSamples {
  backend::WaveFormat format{};
  std::unique_ptr<unsigned char[]> data;  // a new block of exactly `size` bytes
  std::uint32_t size = 0;
};

// Enters the "RIFF" of form "WAVE", reads its "fmt " chunk and all of its "data" chunk, in
// whichever order they stand among other chunks. False for an image that is malformed or
// truncated (a chunk that runs past its parent or the image, a format chunk shorter than 16
// bytes, a chunk missing) or whose sound the library does not play: PCM, 1 or 2 channels of 8
// or 16 bits, with consistent block and byte rates.
bool read_wave(backend::RiffHandle riff, std::uint32_t image_size, WaveSamples& samples);

}  // namespace sound::detail
