// The PNG reader of picture tests: committed pictures, written by this renderer or by any tool.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "host/picture.h"

namespace host::render {

namespace {

// Keeps the buffers below to about 1 GiB at four channels, and the sides within an int.
constexpr int MAX_SIDE = 16384;

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Picks whichever of left, above and above-left is closest to a + b - c, ties going to left, then
// above. For a = 10, b = 20, c = 15 the estimate is 15, so c wins. The order of the ties is part
// of the format; another order would decode wrong pixels.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

// Walks the chunks to gather header, palette and packed data, then inflates the data, undoes the
// row filters and spreads the pixels to RGBA. Chunks with other names are stepped over.
bool read_png(std::span<const std::uint8_t> bytes, Rgba& picture, std::string& error) {
  static constexpr std::uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || !std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), bytes.begin())) {
    error = "not a PNG";
    return false;
  }
  std::size_t at = 8;
  std::uint32_t width = 0, height = 0;
  int type = -1;
  std::vector<std::uint8_t> packed;
  std::vector<std::uint8_t> palette;  // RGBA
  bool ended = false;
  while (!ended) {
    // 12 bytes are the least a chunk takes: length, name and checksum. `at` stays within the input
    // because the size check below passes before it moves, so this subtraction does not wrap.
    if (bytes.size() - at < 12) {
      error = "PNG cut short";
      return false;
    }
    const std::uint32_t size = be32(&bytes[at]);
    const std::string_view name(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    // Compared with what is left instead of adding `size` to `at`, which a huge length could
    // overflow.
    if (size > bytes.size() - at - 12) {
      error = "PNG cut short";
      return false;
    }
    const std::uint8_t* data = &bytes[at + 8];
    if (name == "IHDR") {
      if (size != 13) {
        error = "PNG header of the wrong size";
        return false;
      }
      width = be32(data);
      height = be32(data + 4);
      type = data[9];
      // Colour types: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
      if (data[8] != 8 || (type != 0 && type != 2 && type != 3 && type != 4 && type != 6) ||
          data[10] != 0 || data[11] != 0 || data[12] != 0) {
        error = "PNG of a kind not read here (8 bits a channel, not interlaced)";
        return false;
      }
      if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) {
        error = "PNG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
      }
    } else if (name == "PLTE") {
      palette.clear();
      // A last entry of fewer than three bytes is dropped.
      for (std::uint32_t i = 0; i + 2 < size; i += 3) {
        palette.insert(palette.end(), {data[i], data[i + 1], data[i + 2], 0xFF});
      }
    } else if (name == "tRNS" && type == 3) {
      // Gives alpha to the first palette entries; those beyond the chunk keep 0xFF. The palette
      // must have come before, as the bound is its current size.
      for (std::uint32_t i = 0; i < size && i * 4 + 3 < palette.size(); ++i) {
        palette[i * 4 + 3] = data[i];
      }
    } else if (name == "IDAT") {
      // The IDAT chunks together form one zlib stream, cut at arbitrary places, so they are joined
      // before inflating.
      packed.insert(packed.end(), data, data + size);
    } else if (name == "IEND") {
      ended = true;
    }
    at += 12 + size;
  }
  // `type` is set with the width and height, so passing here means all three are known.
  if (type < 0) {
    error = "PNG without a header";
    return false;
  }
  const std::size_t channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : 4;
  const std::size_t row = 1 + width * channels;
  std::vector<std::uint8_t> raw(row * height);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  // The inflated size has to match exactly: too little would leave rows unread, and too much does
  // not fit `raw`.
  if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size()) {
    error = "PNG pixels do not inflate to the picture's size";
    return false;
  }
  // Undo each row's filter, in place, against the row above (zero above the first).
  for (std::size_t y = 0; y < height; ++y) {
    // Starts past the filter byte. Rows go top to bottom, so the one above is already unfiltered,
    // as the filters need.
    std::uint8_t* line = &raw[y * row + 1];
    const std::uint8_t* above = y > 0 ? &raw[(y - 1) * row + 1] : nullptr;
    const int filter = raw[y * row];
    for (std::size_t i = 0; i < row - 1; ++i) {
      // The same channel of the pixel to the left, hence `channels` bytes back and not one.
      const int a = i >= channels ? line[i - channels] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= channels ? above[i - channels] : 0;
      int add = 0;
      switch (filter) {
        case 0: break;
        case 1: add = a; break;
        case 2: add = b; break;
        case 3: add = (a + b) / 2; break;
        case 4: add = paeth(a, b, c); break;
        default: error = "PNG row filter " + std::to_string(filter); return false;
      }
      // Wraps modulo 256 as the format asks: 200 + 100 is stored as 44.
      line[i] = static_cast<std::uint8_t>(line[i] + add);
    }
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.bytes.assign(static_cast<std::size_t>(width) * height * 4, 0);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* in = &raw[y * row + 1];
    std::uint8_t* out = &picture.bytes[y * width * 4];
    for (std::size_t x = 0; x < width; ++x, in += channels, out += 4) {
      switch (type) {
        case 0: out[0] = out[1] = out[2] = in[0], out[3] = 0xFF; break;
        case 4: out[0] = out[1] = out[2] = in[0], out[3] = in[1]; break;
        case 2: out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0xFF; break;
        case 6: std::copy(in, in + 4, out); break;
        case 3:
          // With 3 entries the palette holds 12 bytes, so index 3 is refused, as 3 * 4 + 3 = 15. A
          // picture without a palette fails here at its first pixel.
          if (std::size_t{in[0]} * 4 + 3 >= palette.size()) {
            error = "PNG palette index " + std::to_string(in[0]) + " beyond its palette";
            return false;
          }
          std::copy_n(&palette[std::size_t{in[0]} * 4], 4, out);
          break;
      }
    }
  }
  return true;
}

bool read_png_file(const std::string& path, Rgba& picture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read it";
    return false;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return read_png(bytes, picture, error);
}

}  // namespace host::render
