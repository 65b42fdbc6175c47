// Windows bitmaps, read defensively: a bitmap file comes from whoever drew the panel, and a
// broken one must cost a warning, never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "host/bitmap.h"

namespace host::render {

// The pixel count uses the clamped members rather than the arguments, so width and height have to
// be initialised before pixels, that is, declared before it. A size of -5 by 10 gives width 0 and
// no pixels.
Image::Image(int width_, int height_, std::uint32_t fill)
    : width(std::max(width_, 0)),
      height(std::max(height_, 0)),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

// A point outside the image reads as 0, which is fully transparent, so a caller may ask beyond the
// edges.
std::uint32_t Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
}

namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;  // BITMAPINFOHEADER; V4 and V5 extend it
constexpr std::uint32_t BI_RGB = 0;

// Little-endian, with no bounds check: the caller has to make sure that `at` and the bytes after
// it lie within the span.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The bytes are widened to unsigned before the shift; a top byte of 0x80 or more shifted by 24 as
// a plain int would run into the sign bit.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::int32_t i32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(u32(b, at));
}

// The panel convention: pure black is where the panel shows through.
std::uint32_t pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Alpha 0 for pure black, full alpha for the rest: 0,0,1 is already an opaque pixel.
  if (red == 0 && green == 0 && blue == 0) return 0;
  return 0xFF000000u | static_cast<std::uint32_t>(red) << 16 |
         static_cast<std::uint32_t>(green) << 8 | blue;
}

bool palettized(std::uint16_t bits) { return bits == 1 || bits == 4 || bits == 8; }

// `pixels_at`: where the pixel rows start within `dib`, when a file header says so; otherwise
// they follow the colour table.
bool decode(std::span<const std::uint8_t> dib, std::optional<std::int64_t> pixels_at, Image& image,
            std::string& error) {
  // Enough for the size field alone; the two checks on header_size below cover the other fields.
  if (dib.size() < 4) {
    error = "truncated info header";
    return false;
  }
  const std::uint32_t header_size = u32(dib, 0);
  if (header_size < INFO_HEADER_SIZE) {
    error = "unsupported info header of " + std::to_string(header_size) + " bytes";
    return false;
  }
  // From here the header is known to be at least 40 bytes long and present, so the reads up to
  // offset 35 stay inside `dib`.
  if (header_size > dib.size()) {
    error = "truncated info header";
    return false;
  }
  // Held in 64 bits so that negating the lowest 32-bit height and multiplying the two sides cannot
  // overflow.
  const std::int64_t width = i32(dib, 4);
  const std::int64_t height = i32(dib, 8);
  const std::uint16_t planes = u16(dib, 12);
  const std::uint16_t bits = u16(dib, 14);
  const std::uint32_t compression = u32(dib, 16);
  const std::uint32_t colours_used = u32(dib, 32);

  if (planes != 1) {
    error = "bitmap with " + std::to_string(planes) + " planes";
    return false;
  }
  if (!palettized(bits) && bits != 24 && bits != 32) {
    error = std::to_string(bits) + "-bit pixels not supported (1, 4, 8, 24 or 32)";
    return false;
  }
  if (compression != BI_RGB) {
    error = "compressed bitmap (compression " + std::to_string(compression) + ")";
    return false;
  }
  // A negative height stores the rows top-down.
  const std::int64_t rows = height < 0 ? -height : height;
  if (width < 1 || width > MAX_BITMAP_SIDE || rows < 1 || rows > MAX_BITMAP_SIDE ||
      width * rows > MAX_BITMAP_PIXELS) {
    error = "bitmap size " + std::to_string(width) + "x" + std::to_string(height) + " (at most " +
            std::to_string(MAX_BITMAP_PIXELS) + " pixels, " + std::to_string(MAX_BITMAP_SIDE) +
            " a side)";
    return false;
  }

  // Palettized pictures index a table of BGR0 quads; others may carry an unused table too.
  std::int64_t table_entries = colours_used;
  // The number of colours the pixel bits can name: 2 for 1 bit, 16 for 4, 256 for 8. A palettized
  // header that gives 0 colours means the full table.
  const std::int64_t most = palettized(bits) ? std::int64_t{1} << bits : 65536;
  if (palettized(bits) && table_entries == 0) table_entries = most;
  if (table_entries > most) {
    error = "colour table of " + std::to_string(colours_used) + " entries";
    return false;
  }
  const std::int64_t table_at = header_size;
  const std::int64_t table_end = table_at + 4 * table_entries;
  const std::int64_t size = static_cast<std::int64_t>(dib.size());
  // Checked for palettized pictures because their pixels look colours up here. For the others the
  // table matters just as something to skip, and the check on `start` covers that.
  if (palettized(bits) && table_end > size) {
    error = "truncated colour table";
    return false;
  }

  const std::int64_t start = pixels_at ? *pixels_at : table_end;
  // Rows are padded to whole 4-byte words. A 24-bit row 5 pixels wide has 120 bits: (120 + 31) /
  // 32 * 4 = 16 bytes, 15 of colour and one of padding.
  const std::int64_t stride = (width * bits + 31) / 32 * 4;
  // Also turns away a negative `start`, which comes from a file offset below 14. Once this passes,
  // every row lies within `dib`, so the loop reads pixels without further checks.
  if (start < table_at || start > size || stride * rows > size - start) {
    error = "truncated pixel data";
    return false;
  }

  Image decoded(static_cast<int>(width), static_cast<int>(rows));
  for (std::int64_t row = 0; row < rows; ++row) {
    // Bottom-up files keep the last row first: with 3 rows, picture row 0 comes from stored row 2.
    const std::int64_t stored = height > 0 ? rows - 1 - row : row;
    const std::size_t line = static_cast<std::size_t>(start + stored * stride);
    std::uint32_t* out = decoded.pixels.data() + row * width;
    for (std::int64_t x = 0; x < width; ++x) {
      if (bits >= 24) {
        // A 32-bit pixel's fourth byte is unused under BI_RGB.
        const std::size_t at = line + static_cast<std::size_t>(bits / 8 * x);
        // The file keeps blue, green, red in that order.
        out[x] = pixel(dib[at + 2], dib[at + 1], dib[at]);
        continue;
      }
      // Palettized: the leftmost pixel in the highest bits of its byte.
      const std::int64_t bit = x * bits;
      const std::uint8_t byte = dib[line + static_cast<std::size_t>(bit / 8)];
      // With 4 bits and x = 3, bit is 12, so byte 1 is read with a shift of 8 - 4 - 4 = 0: its low
      // half. For x = 2 the shift is 4: its high half.
      const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      // A table may be shorter than the pixel bits allow, such as 10 entries for 8-bit pixels, so
      // an index of 12 has to be caught before it reads past the table.
      if (index >= table_entries) {
        error = "colour index " + std::to_string(index) + " beyond a table of " +
                std::to_string(table_entries);
        return false;
      }
      const std::size_t quad = static_cast<std::size_t>(table_at + 4 * index);
      out[x] = pixel(dib[quad + 2], dib[quad + 1], dib[quad]);
    }
  }
  // Assigned once everything is decoded, so the caller's image keeps its old content on failure.
  image = std::move(decoded);
  return true;
}

}  // namespace

bool decode_bmp(std::span<const std::uint8_t> bytes, Image& image, std::string& error) {
  if (bytes.size() < FILE_HEADER_SIZE) {
    error = "truncated file header";
    return false;
  }
  if (bytes[0] != 'B' || bytes[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  // The file counts this offset from its own start, decode() from the info header. An offset of 54
  // becomes 40, directly after a 40-byte header. Signed, so that a value below 14 turns negative
  // and is refused there.
  const std::int64_t pixels_at =
      static_cast<std::int64_t>(u32(bytes, 10)) - static_cast<std::int64_t>(FILE_HEADER_SIZE);
  return decode(bytes.subspan(FILE_HEADER_SIZE), pixels_at, image, error);
}

// A bitmap resource has no file header and so no pixel offset; the pixels are taken to follow the
// colour table.
bool decode_dib(std::span<const std::uint8_t> bytes, Image& image, std::string& error) {
  return decode(bytes, std::nullopt, image, error);
}

bool read_bmp_file(const std::string& path, Image& image, std::string& error) {
  // Opened at the end, so that tellg() gives the size at once.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot be read";
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    error = "cannot be read";
    return false;
  }
  // Checked before the buffer is allocated, so a huge file costs no memory. An empty file passes
  // here and fails in decode_bmp() as a truncated header.
  if (size > MAX_BITMAP_FILE) {
    error = "larger than " + std::to_string(MAX_BITMAP_FILE >> 20) + " MiB";
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    error = "read error";
    return false;
  }
  return decode_bmp(bytes, image, error);
}

}  // namespace host::render
