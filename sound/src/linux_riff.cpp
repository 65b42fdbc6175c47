// RIFF navigation on Linux: the platform's reader, over a resource in place or a file read
// whole.
#include <new>
#include <vector>

#include "backend.h"
#include "platform/riff.h"

namespace sound::backend {

// Sounds are short: a file larger than this is not one of ours.
constexpr std::size_t FILE_LIMIT = 64u << 20;

}  // namespace sound::backend

// For a file, the object owns the bytes its reader walks. For an image in memory the vector stays
// empty and the caller's bytes must outlast the handle.
struct sound::backend::RiffObject {
  std::vector<unsigned char> file;
  platform::RiffReader reader;
};

namespace sound::backend {
namespace {

// Filled by position, so the values must follow the field order of the target struct.
Chunk chunk_of(const platform::RiffChunk& c) { return {c.id, c.size, c.form, c.data_offset}; }

platform::RiffChunk riff_chunk_of(const Chunk& c) { return {c.id, c.size, c.form, c.data_offset}; }

}  // namespace

RiffHandle riff_open_memory(const void* bytes, std::uint32_t image_size) {
  if (bytes == nullptr) return nullptr;
  return new (std::nothrow)
      RiffObject{{}, platform::RiffReader(static_cast<const unsigned char*>(bytes), image_size)};
}

RiffHandle riff_open_file(const char* name, std::uint32_t& image_size) {
  // An empty result counts as failure, so a zero-length file gives null and leaves image_size
  // alone.
  std::vector<unsigned char> file = platform::read_file(name, FILE_LIMIT);
  if (file.empty()) return nullptr;
  auto* riff = new (std::nothrow) RiffObject{std::move(file), platform::RiffReader(nullptr, 0)};
  if (riff == nullptr) return nullptr;
  // The reader is set only now, over the vector in its final place inside the object, so pointer
  // and bytes share one lifetime.
  riff->reader = platform::RiffReader(riff->file.data(), riff->file.size());
  image_size = static_cast<std::uint32_t>(riff->file.size());
  return riff;
}

bool riff_descend_form(RiffHandle riff, Chunk& chunk, std::uint32_t form) {
  platform::RiffChunk found;
  // The caller's chunk is written only on success.
  if (!riff->reader.descend_form(found, form)) return false;
  chunk = chunk_of(found);
  return true;
}

bool riff_descend(RiffHandle riff, Chunk& chunk, const Chunk& parent, std::uint32_t id) {
  platform::RiffChunk found;
  // The reader takes the parent by pointer in its own type, so this converted copy has to live
  // through the call.
  const platform::RiffChunk within = riff_chunk_of(parent);
  if (!riff->reader.descend(found, id, &within)) return false;
  chunk = chunk_of(found);
  return true;
}

bool riff_seek(RiffHandle riff, std::uint32_t offset) { return riff->reader.seek(offset); }

std::uint32_t riff_read(RiffHandle riff, void* out, std::uint32_t size) {
  return static_cast<std::uint32_t>(riff->reader.read(out, size));
}

// Frees the bytes of a file with the object; an image in memory stays with its owner.
void riff_close(RiffHandle riff) { delete riff; }

}  // namespace sound::backend
