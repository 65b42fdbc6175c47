/*
 * Walks the chunks of an image held in memory with a single cursor, position_. Both descents share
 * find, which scans forward from the cursor and moves it only on a match; read then advances it,
 * and ascend sets it past the chunk so that the next descent starts at the following sibling. No
 * method leaves the cursor beyond size_, which read relies on for its subtraction.
 */
#include "platform/riff.h"

#include <cstring>
#include <fstream>

namespace platform {
namespace {

constexpr std::uint32_t RIFF = fourcc("RIFF");
constexpr std::size_t HEADER = 8;
constexpr std::size_t FORM = 4;

std::uint32_t little_endian(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool RiffReader::find(RiffChunk& chunk, std::uint32_t id, std::uint32_t form,
                      const RiffChunk* parent) {
  // Offsets are kept in 64 bits: a 32-bit size near its limit plus an offset must not wrap.
  std::uint64_t end = size_;
  if (parent != nullptr) {
    end = std::uint64_t{parent->data_offset} + parent->size;
    if (end > size_) return false;
  }
  std::uint64_t at = position_;
  if (parent != nullptr && at < parent->data_offset) return false;  // not inside the parent
  while (at + HEADER <= end) {
    const std::uint32_t found_id = little_endian(image_ + at);
    const std::uint32_t found_size = little_endian(image_ + at + 4);
    const std::uint64_t data = at + HEADER;
    if (data + found_size > end) return false;  // runs past its parent: truncated or malformed
    if (found_id == id) {
      if (id != RIFF) {
        chunk = {found_id, found_size, 0, static_cast<std::uint32_t>(data)};
        position_ = static_cast<std::size_t>(data);
        return true;
      }
      // A RIFF of another form is not an error: the scan goes on with its next sibling.
      if (found_size >= FORM && little_endian(image_ + data) == form) {
        // data_offset stays at the form type because the size counts it, while the cursor skips
        // it: for a RIFF at 0 with size 36 they are 8 and 12, and the chunk ends at 44.
        chunk = {found_id, found_size, form, static_cast<std::uint32_t>(data)};
        position_ = static_cast<std::size_t>(data + FORM);
        return true;
      }
    }
    // An odd size does not count its pad byte: 5 bytes of data at 20 end at 25, and the next
    // header is at 26.
    at = data + found_size + (found_size & 1);
  }
  return false;
}

bool RiffReader::descend_form(RiffChunk& chunk, std::uint32_t form, const RiffChunk* parent) {
  return find(chunk, RIFF, form, parent);
}

bool RiffReader::descend(RiffChunk& chunk, std::uint32_t id, const RiffChunk* parent) {
  return find(chunk, id, 0, parent);
}

bool RiffReader::ascend(const RiffChunk& chunk) {
  const std::uint64_t end = std::uint64_t{chunk.data_offset} + chunk.size;
  if (end > size_) return false;
  position_ =
      static_cast<std::size_t>(end + (chunk.size & 1) <= size_ ? end + (chunk.size & 1) : end);
  return true;
}

bool RiffReader::seek(std::size_t offset) {
  if (offset > size_) return false;
  position_ = offset;
  return true;
}

std::size_t RiffReader::read(void* out, std::size_t size) {
  const std::size_t count = size < size_ - position_ ? size : size_ - position_;
  if (count > 0) std::memcpy(out, image_ + position_, count);
  position_ += count;
  return count;
}

std::vector<unsigned char> read_file(const char* name, std::size_t limit) {
  if (name == nullptr) return {};
  // Opened at the end so that tellg gives the size, which is held against the limit before memory
  // is taken for it.
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > limit) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  return bytes;
}

}  // namespace platform
