// Picture tests' reading and comparing: PNGs of every kind a tool may save, read back pixel for
// pixel; differences counted against a tolerance and shown where they are.
#include "host/picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using host::render::Image;
using host::render::Rgba;

// A PNG of `channels` 8-bit channels (colour type `type`), row y filtered with filter y % 5, so
// that every filter a PNG writer may choose is read back.
std::vector<std::uint8_t> encode(int width, int height, int type, int channels,
                                 const std::vector<std::uint8_t>& pixels,
                                 const std::vector<std::uint8_t>& palette = {}) {
  // Bytes of samples in one row, without the filter byte that `raw` puts before each row.
  const std::size_t row = static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    const int filter = y % 5;
    raw.push_back(static_cast<std::uint8_t>(filter));
    const std::uint8_t* line = &pixels[y * row];
    const std::uint8_t* above = y > 0 ? &pixels[(y - 1) * row] : nullptr;
    for (std::size_t i = 0; i < row; ++i) {
      // a, b and c are the bytes to the left, above and above left. Left means the same channel
      // one pixel back, hence the step of `channels`. Outside the picture they count as 0.
      const int a = i >= static_cast<std::size_t>(channels) ? line[i - channels] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= static_cast<std::size_t>(channels) ? above[i - channels] : 0;
      const int p = a + b - c;
      const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // Indexed by the filter number: none, left, above, average, Paeth. Paeth takes whichever of
      // a, b and c lies nearest to a + b - c, ties going to a, then b. With a = 10, b = 20, c = 15
      // the estimate is 15, so c is chosen.
      const int predictor[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      // The difference wraps modulo 256, as the format wants: 5 - 10 is stored as 251, and the
      // reader's 251 + 10 comes back to 5.
      raw.push_back(static_cast<std::uint8_t>(line[i] - predictor[filter]));
    }
  }
  // compressBound gives the worst case; compress then puts the true length in `size`, and the
  // resize cuts off the unused tail.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG integers are big-endian, so the highest byte goes first.
  auto word = [&](std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  // The length counts the data alone, not the four name bytes or the checksum.
  auto chunk = [&](const char* name, const std::vector<std::uint8_t>& data) {
    word(static_cast<std::uint32_t>(data.size()));
    png.insert(png.end(), name, name + 4);
    png.insert(png.end(), data.begin(), data.end());
    word(0);  // the reader trusts the checksum
  };
  std::vector<std::uint8_t> header;
  for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
    for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  // Bit depth 8, the colour type, then zeros for deflate compression, the standard filter set and
  // no interlacing.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(type), 0, 0, 0});
  chunk("IHDR", header);
  // A palette has to stand before the first IDAT chunk.
  if (!palette.empty()) chunk("PLTE", palette);
  // Split in two, as writers with small buffers do.
  chunk("IDAT", {packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2)});
  // Both halves cut at the same offset, so joined they are the one zlib stream again; neither can
  // be inflated as a stream of its own.
  chunk("IDAT", {packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2), packed.end()});
  chunk("IEND", {});
  return png;
}

TEST(ReadPng, EveryColourTypeAndFilter) {
  // Six rows are enough for all five filters: rows 0 to 4 use one each, and row 5 starts again
  // with none.
  const int width = 7, height = 6;
  std::vector<std::uint8_t> rgba;
  // Red and green wrap past 255, so neighbours differ by large steps too. Alpha runs from 1 to
  // 124, so a reader that filled in 0xFF would be noticed.
  for (int i = 0; i < width * height; ++i) {
    rgba.insert(rgba.end(),
                {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 11),
                 static_cast<std::uint8_t>(255 - i * 5), static_cast<std::uint8_t>(i * 3 + 1)});
  }
  // Cuts the RGBA samples down to the named channels: {0, 1, 2} drops alpha, {0, 3} makes red the
  // grey level and keeps alpha.
  auto keep = [&](std::initializer_list<int> channels) {
    std::vector<std::uint8_t> out;
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
      for (int c : channels) out.push_back(rgba[p + c]);
    }
    return out;
  };
  Rgba picture;
  std::string error;

  ASSERT_TRUE(host::render::read_png(encode(width, height, 6, 4, rgba), picture, error)) << error;
  EXPECT_EQ(picture.width, width);
  EXPECT_EQ(picture.height, height);
  EXPECT_EQ(picture.bytes, rgba);

  ASSERT_TRUE(host::render::read_png(encode(width, height, 2, 3, keep({0, 1, 2})), picture, error));
  // Row 4 is Paeth filtered and builds on the rows above it, so a slip in an earlier filter can
  // show here as well.
  EXPECT_EQ(picture.at(5, 4)[1], rgba[(4 * width + 5) * 4 + 1]);
  // Colour type 2 has no alpha, so the reader must supply full opacity.
  EXPECT_EQ(picture.at(5, 4)[3], 0xFF);

  ASSERT_TRUE(host::render::read_png(encode(width, height, 4, 2, keep({0, 3})), picture, error));
  // Grey must be spread over all three colours; blue is looked at because it is the furthest from
  // the stored sample.
  EXPECT_EQ(picture.at(6, 5)[2], rgba[(5 * width + 6) * 4]);
  EXPECT_EQ(picture.at(6, 5)[3], rgba[(5 * width + 6) * 4 + 3]);

  std::vector<std::uint8_t> indices(width * height);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 3);
  ASSERT_TRUE(host::render::read_png(
      encode(width, height, 3, 1, indices, {10, 20, 30, 40, 50, 60, 70, 80, 90}), picture, error))
      << error;
  // Pixel 2 has index 2, the entry {70, 80, 90}; pixel 1 has index 1, {40, 50, 60}, whose blue is
  // 60.
  EXPECT_EQ(picture.at(2, 0)[0], 70);
  EXPECT_EQ(picture.at(1, 0)[2], 60);

  // An index past the palette is refused, not read past it.
  EXPECT_FALSE(host::render::read_png(encode(width, height, 3, 1, indices, {1, 2, 3, 4, 5, 6}),
                                      picture, error));
}

TEST(ReadPng, RefusesWhatItCannotRead) {
  const std::vector<std::uint8_t> good = encode(2, 2, 6, 4, std::vector<std::uint8_t>(16, 9));
  Rgba picture;
  std::string error;
  // Ends in turn at nothing, inside the 8-byte signature, inside IHDR, just after IHDR (8 + 25
  // bytes) and inside the first IDAT chunk.
  for (std::size_t cut : {0u, 7u, 20u, 33u, 45u}) {
    EXPECT_FALSE(host::render::read_png({good.data(), cut}, picture, error)) << cut;
  }
  std::vector<std::uint8_t> sixteen_bit = good;
  // Past the signature (8), the chunk's length and name (8), and width and height (8).
  sixteen_bit[8 + 8 + 8] = 16;  // the bit depth of IHDR
  EXPECT_FALSE(host::render::read_png(sixteen_bit, picture, error));
  EXPECT_NE(error.find("8 bits"), std::string::npos) << error;
  std::vector<std::uint8_t> huge = good;
  // The width of 2 becomes 0x7F000002, over two thousand million pixels.
  huge[8 + 8] = 0x7F;  // the width's top byte
  EXPECT_FALSE(host::render::read_png(huge, picture, error));
}

TEST(ReadPng, ReadsWhatTheRendererWrites) {
  Image image(3, 2, 0xFF102030);
  // Index 4 is (1, 1) in a picture 3 wide. Dividing by alpha gives 0x40 * 255 / 0x80 = 127.5,
  // rounded to 0x80, and 0x20 gives 63.75, rounded to 0x40.
  image.pixels[4] = 0x80402000;  // half transparent, premultiplied
  const Rgba picture = host::render::to_rgba(image);
  EXPECT_EQ(std::vector<std::uint8_t>(picture.at(0, 0), picture.at(0, 0) + 4),
            (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xFF}));
  EXPECT_EQ(std::vector<std::uint8_t>(picture.at(1, 1), picture.at(1, 1) + 4),
            (std::vector<std::uint8_t>{0x80, 0x40, 0x00, 0x80}));
}

// Alpha gets `value` too, so all four channels start out equal.
Rgba flat(int width, int height, std::uint8_t value) {
  Rgba picture;
  picture.width = width;
  picture.height = height;
  picture.bytes.assign(static_cast<std::size_t>(width) * height * 4, value);
  return picture;
}

TEST(ComparePictures, CountsPixelsBeyondTheToleranceAndBoundsThem) {
  const Rgba want = flat(10, 8, 100);
  Rgba got = want;
  // The 10 is the width of `got`. One channel changes per call, so each pixel's difference is that
  // channel's alone.
  const auto set = [&](int x, int y, int channel, int value) {
    got.bytes[(static_cast<std::size_t>(y) * 10 + x) * 4 + channel] =
        static_cast<std::uint8_t>(value);
  };
  set(2, 3, 0, 103);  // within 3
  set(7, 1, 3, 96);   // 4 beyond, in alpha
  set(4, 6, 2, 110);
  EXPECT_EQ(host::render::compare(want, want, 0).pixels, 0u);
  const host::render::Difference zero = host::render::compare(want, got, 0);
  EXPECT_EQ(zero.pixels, 3u);
  EXPECT_EQ(zero.total, 80u);
  // The bounds include their last column and row: the changes at (2, 3), (7, 1) and (4, 6) span x
  // 2 to 7 and y 1 to 6.
  EXPECT_EQ(std::make_tuple(zero.x0, zero.y0, zero.x1, zero.y1), std::make_tuple(2, 1, 7, 6));
  const host::render::Difference three = host::render::compare(want, got, 3);
  // A difference equal to the tolerance passes, so (2, 3), off by 3, drops out and the left bound
  // moves from 2 to 4.
  EXPECT_EQ(three.pixels, 2u);
  EXPECT_EQ(std::make_tuple(three.x0, three.y0, three.x1, three.y1), std::make_tuple(4, 1, 7, 6));
  EXPECT_EQ(host::render::compare(want, got, 10).pixels, 0u);

  // The difference picture: magenta where beyond, grey elsewhere.
  const Image diff = host::render::difference_picture(want, got, 3);
  EXPECT_EQ(diff.at(7, 1), 0xFFFF00FFu);
  EXPECT_EQ(diff.at(4, 6), 0xFFFF00FFu);
  const std::uint32_t grey = diff.at(2, 3);
  EXPECT_EQ(grey >> 24, 0xFFu);
  EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
  // Needed beside the check above, since magenta has equal red and blue as well.
  EXPECT_NE(grey, 0xFFFF00FFu);
}

TEST(ComparePictures, AnotherSizeDiffersWhereTheyDoNotOverlap) {
  const host::render::Difference d = host::render::compare(flat(4, 3, 50), flat(6, 3, 50), 0);
  EXPECT_FALSE(d.same_size);
  EXPECT_EQ(d.pixels, 6u);  // the two columns only one of them has
  // The total covers the larger extent, 6 x 3, not the 4 x 3 both pictures share.
  EXPECT_EQ(d.total, 18u);
  EXPECT_EQ(std::make_tuple(d.x0, d.y0, d.x1, d.y1), std::make_tuple(4, 0, 5, 2));
  const Image diff = host::render::difference_picture(flat(4, 3, 50), flat(6, 3, 50), 0);
  EXPECT_EQ(diff.width, 6);
  EXPECT_EQ(diff.at(5, 2), 0xFFFF00FFu);
}

}  // namespace
