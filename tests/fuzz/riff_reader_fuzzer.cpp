// Any bytes, as a sound's RIFF image: the sound library's WAVE walk over the platform's reader,
// then the reader alone, steered by the input's last bytes. Neither may read outside the image
// (the sanitizers watch), and whatever they accept must lie within it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/riff.h"
#include "wave.h"

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

void walk_wave(const std::uint8_t* data, std::size_t size) {
  const auto image_size = static_cast<std::uint32_t>(size);
  sound::backend::RiffHandle riff = sound::backend::riff_open_memory(data, image_size);
  if (riff == nullptr) return;
  sound::detail::WaveSamples samples;
  if (sound::detail::read_wave(riff, image_size, samples)) {
    require(samples.size + 44 <= size);  // the least a RIFF around a format and data holds
    require(samples.format.block_align > 0 && samples.format.extra_size == 0);
    // Every sample byte was written: reading them all is defined.
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < samples.size; ++i) sum += samples.data[i];
    (void)sum;
  }
  sound::backend::riff_close(riff);
}

constexpr std::uint32_t IDS[] = {platform::fourcc("WAVE"), platform::fourcc("fmt "),
                                 platform::fourcc("data"), platform::fourcc("LIST"),
                                 platform::fourcc("RIFF"), platform::fourcc("INFO")};

void steer_reader(const std::uint8_t* data, std::size_t size) {
  platform::RiffReader reader(data, size);
  FuzzedDataProvider steps(data, size);  // takes its numbers from the input's end
  std::vector<platform::RiffChunk> entered;
  unsigned char scratch[64];
  for (int step = 0; step < 32 && steps.remaining_bytes() > 0; ++step) {
    const platform::RiffChunk* parent = entered.empty() ? nullptr : &entered.back();
    const std::uint32_t id = steps.PickValueInArray(IDS);
    platform::RiffChunk chunk;
    bool found = false;
    switch (steps.ConsumeIntegralInRange(0, 4)) {
      case 0: found = reader.descend_form(chunk, id, parent); break;
      case 1: found = reader.descend(chunk, id, parent); break;
      case 2:
        if (!entered.empty()) {
          require(reader.ascend(entered.back()));
          entered.pop_back();
        }
        break;
      case 3:
        reader.read(scratch, steps.ConsumeIntegralInRange<std::size_t>(0, sizeof scratch));
        break;
      case 4: reader.seek(steps.ConsumeIntegral<std::uint16_t>()); break;
    }
    if (found) {
      const std::uint64_t end = std::uint64_t{chunk.data_offset} + chunk.size;
      require(end <= size);
      if (parent != nullptr) require(end <= std::uint64_t{parent->data_offset} + parent->size);
      if (entered.size() < 8) entered.push_back(chunk);
    }
    require(reader.position() <= size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > UINT32_MAX) return 0;
  walk_wave(data, size);
  steer_reader(data, size);
  return 0;
}
