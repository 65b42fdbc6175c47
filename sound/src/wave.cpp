#include "wave.h"

#include <new>

namespace sound::detail {
namespace {

constexpr std::uint32_t fourcc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

constexpr std::uint32_t WAVE = fourcc("WAVE");
constexpr std::uint32_t FMT = fourcc("fmt ");
constexpr std::uint32_t DATA = fourcc("data");
constexpr std::uint32_t FORM_TYPE = 4;
constexpr std::uint32_t PCM_FORMAT_BYTES = 16;
constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

std::uint64_t end_of(const backend::Chunk& chunk) {
  return std::uint64_t{chunk.data_offset} + chunk.size;
}

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(u16(p)) | static_cast<std::uint32_t>(u16(p + 2)) << 16;
}

// The system's reader does not check that a chunk lies within its parent: checking it here
// makes both builds refuse the same images.
bool find_in_form(backend::RiffHandle riff, const backend::Chunk& form, std::uint32_t id,
                  backend::Chunk& chunk) {
  // Every search starts at the form's first chunk, so "fmt " and "data" may stand in any order.
  return backend::riff_seek(riff, form.data_offset + FORM_TYPE) &&
         backend::riff_descend(riff, chunk, form, id) && end_of(chunk) <= end_of(form);
}

bool playable(const backend::WaveFormat& f) {
  return f.format_tag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
         (f.bits_per_sample == 8 || f.bits_per_sample == 16) &&
         f.block_align == f.channels * f.bits_per_sample / 8 &&
         f.average_bytes_per_second == std::uint64_t{f.samples_per_second} * f.block_align;
}

}  // namespace

bool read_wave(backend::RiffHandle riff, std::uint32_t image_size, WaveSamples& samples) {
  backend::Chunk form;
  if (!backend::riff_descend_form(riff, form, WAVE) || form.size < FORM_TYPE ||
      end_of(form) > image_size) {
    return false;
  }
  backend::Chunk format_chunk;
  if (!find_in_form(riff, form, FMT, format_chunk) || format_chunk.size < PCM_FORMAT_BYTES) {
    return false;
  }
  unsigned char f[PCM_FORMAT_BYTES];
  if (backend::riff_read(riff, f, PCM_FORMAT_BYTES) != PCM_FORMAT_BYTES) return false;
  // A PCM format has no extra bytes, whatever a longer format chunk says.
  const backend::WaveFormat format = {u16(f),      u16(f + 2),  u32(f + 4), u32(f + 8),
                                      u16(f + 12), u16(f + 14), 0};
  if (!playable(format)) return false;
  backend::Chunk data_chunk;
  if (!find_in_form(riff, form, DATA, data_chunk)) return false;
  // The size is bounded by the image by now, so a lying header cannot ask for more memory
  // than the image itself holds.
  std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[data_chunk.size]);
  if (data == nullptr) return false;
  if (backend::riff_read(riff, data.get(), data_chunk.size) != data_chunk.size) return false;
  samples.format = format;
  samples.data = std::move(data);
  samples.size = data_chunk.size;
  return true;
}

}  // namespace sound::detail
