// The PNG files the bench writes, read back: what a viewer decodes is the rendered image, straight
// colour where the image keeps it premultiplied.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/render.h"

namespace {

namespace fs = std::filesystem;
using host::render::Image;

// Big-endian, as PNG stores its integers. The casts to unsigned char matter where char is signed:
// 0x89 would otherwise widen to 0xFFFFFF89 and overwrite the higher bytes.
std::uint32_t be32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// `channels` stays 0 for a colour type that decode does not know, which the tests' channel checks
// then report.
struct Decoded {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> rows;  // each row's filter byte, then its samples
};

// Reads the chunks, checks every CRC, and inflates the image data.
Decoded decode(const std::string& file) {
  Decoded d;
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string data;
  bool ended = false;
  // A chunk is 12 bytes round its data: length, name and CRC, four each. The walk stops at IEND.
  for (std::size_t at = 8; at + 12 <= file.size() && !ended;) {
    const std::uint32_t size = be32(file, at);
    const std::string type = file.substr(at + 4, 4);
    // The CRC covers the name and the data but not the length, hence a start at `at + 4` and `size
    // + 4` bytes.
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), size + 4),
              be32(file, at + 8 + size))
        << type;
    if (type == "IHDR") {
      d.width = static_cast<int>(be32(file, at + 8));
      d.height = static_cast<int>(be32(file, at + 12));
      EXPECT_EQ(file[at + 16], 8) << "bits per channel";
      d.channels = file[at + 17] == 2 ? 3 : file[at + 17] == 6 ? 4 : 0;
    } else if (type == "IDAT") {
      // IDAT chunks are pieces of one zlib stream, so they are joined first and inflated after the
      // loop.
      data += file.substr(at + 8, size);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + size;
  }
  EXPECT_TRUE(ended);
  // One filter byte and the samples for each row. uncompress fails if the data needs more room
  // than this, and writes back the true length, so the comparison after it catches data that is
  // too short.
  uLongf size = static_cast<uLongf>(d.height) * (1 + static_cast<uLongf>(d.width) * d.channels);
  d.rows.resize(size);
  EXPECT_EQ(uncompress(d.rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size())),
            Z_OK);
  EXPECT_EQ(size, d.rows.size());
  return d;
}

// Writes the image to a temporary file, reads it back and deletes it. The process id in the name
// keeps test processes running side by side off each other's file.
std::string written(const Image& image) {
  const fs::path path =
      fs::temp_directory_path() / ("png_test_" + std::to_string(::getpid()) + ".png");
  std::string error;
  EXPECT_TRUE(host::render::write_png(image, path.string(), error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fs::remove(path);
  return bytes;
}

// Packs the channels as given, without premultiplying. Each must be at most 255, or its bits would
// run into the next channel.
std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

TEST(Png, OpaqueImageIsItsPixelsAsRgb) {
  Image image(37, 5, argb(255, 0, 0, 0));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The largest values are 36 * 7 = 252, 4 * 50 = 200 and 36 * 4 = 144, so no channel
      // overflows.
      image.pixels[static_cast<std::size_t>(y * image.width + x)] =
          argb(255, static_cast<std::uint32_t>(x * 7), static_cast<std::uint32_t>(y * 50),
               static_cast<std::uint32_t>((x * y) & 0xFF));
    }
  }
  const Decoded d = decode(written(image));
  ASSERT_EQ(d.width, 37);
  ASSERT_EQ(d.height, 5);
  // With every pixel opaque, the writer is expected to leave alpha out.
  ASSERT_EQ(d.channels, 3);
  for (int y = 0; y < d.height; ++y) {
    // Rows are 1 + 111 = 112 bytes and follow each other without padding.
    const unsigned char* row = &d.rows[static_cast<std::size_t>(y) * (1 + 37 * 3)];
    // Filter 0 stores samples as they are, which is what lets the loop below compare them
    // directly.
    ASSERT_EQ(row[0], 0) << "unfiltered";
    for (int x = 0; x < d.width; ++x) {
      const std::uint32_t p = image.at(x, y);
      EXPECT_EQ(row[1 + 3 * x], p >> 16 & 0xFF);
      EXPECT_EQ(row[2 + 3 * x], p >> 8 & 0xFF);
      EXPECT_EQ(row[3 + 3 * x], p & 0xFF);
    }
  }
}

// A translucent pixel is stored premultiplied; the file has its straight colour, rounded as
// cairo's own writer rounds it, and a clear pixel is black.
TEST(Png, TranslucentImageIsStraightRgba) {
  Image image(4, 1, 0);
  image.pixels = {argb(128, 64, 32, 128), argb(255, 10, 20, 30), argb(0, 0, 0, 0),
                  argb(1, 1, 0, 1)};
  const Decoded d = decode(written(image));
  ASSERT_EQ(d.channels, 4);
  // The leading 0 is the filter byte. The first pixel's 64 becomes 64 * 255 / 128 = 127.5, rounded
  // to 128, and 32 becomes 63.75, rounded to 64. In the last pixel, alpha 1 turns a stored 1 into
  // 255.
  const std::vector<unsigned char> expected = {0, 128, 64, 255, 128, 10, 20,  30, 255,
                                               0, 0,   0,  0,   255, 0,  255, 1};
  EXPECT_EQ(d.rows, expected);
}

TEST(Png, EmptyImageOrUnwritablePathIsAnError) {
  std::string error;
  EXPECT_FALSE(host::render::write_png(Image(0, 3), "/tmp/never.png", error));
  EXPECT_NE(error.find("/tmp/never.png"), std::string::npos);
  EXPECT_FALSE(
      host::render::write_png(Image(2, 2, argb(255, 1, 2, 3)), "/nonexistent-dir/x.png", error));
  // The colon and space after the path show that the message goes on to a reason.
  EXPECT_NE(error.find("/nonexistent-dir/x.png: "), std::string::npos) << error;
}

}  // namespace
