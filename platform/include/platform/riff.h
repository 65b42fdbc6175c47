// Reading RIFF images (WAVE sounds) the way the system's multimedia file reader navigates them:
// descend into the "RIFF" chunk of a form, find a chunk by id at the current level, read its
// data, ascend out of it. Every chunk must lie within its parent and the image: a malformed or
// truncated image fails, and nothing is ever read outside the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A four-character code as it is stored: "fmt " is 'f' in the lowest byte.
constexpr std::uint32_t fourcc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// A chunk found by a descent, as the system's chunk record describes it.
struct RiffChunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;  // of its data, without the header and the pad byte
  std::uint32_t form = 0;  // "RIFF" and "LIST" chunks: the form type their data begins with
  std::uint32_t data_offset =
      0;  // from the start of the image; for RIFF and LIST, of the form type
};

class RiffReader {
 public:
  // Over an image in memory, which must outlive the reader. Starts at offset 0.
  RiffReader(const unsigned char* image, std::size_t size) : image_(image), size_(size) {}

  std::size_t size() const { return size_; }
  std::size_t position() const { return position_; }

  // From the current position, within `parent` (the whole image when null), finds the next
  // chunk "RIFF" of form `form`, or the next chunk `id`, and enters it: the position is then at
  // its data, past the form type for a RIFF. False when there is none before the parent ends,
  // or when a chunk on the way runs past its parent's end.
  bool descend_form(RiffChunk& chunk, std::uint32_t form, const RiffChunk* parent = nullptr);
  bool descend(RiffChunk& chunk, std::uint32_t id, const RiffChunk* parent = nullptr);
  // Leaves `chunk`: the position goes past its data and its pad byte (a missing last pad byte
  // is no error). False for a chunk that does not lie within the image.
  bool ascend(const RiffChunk& chunk);
  // Moves to an offset within the image.
  bool seek(std::size_t offset);
  // Copies up to `size` bytes from the position, stopping at the end of the image; returns the
  // number copied.
  std::size_t read(void* out, std::size_t size);

 private:
  bool find(RiffChunk& chunk, std::uint32_t id, std::uint32_t form, const RiffChunk* parent);

  const unsigned char* image_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// A whole file, for a reader over it: empty when it cannot be read or holds more than `limit`
// bytes.
std::vector<unsigned char> read_file(const char* name, std::size_t limit);

}  // namespace platform
