// The bitmap reader: the pictures it must read, and the damaged files it must refuse without
// reading past their end (the sanitizer build would catch an over-read).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "bmp_files.h"
#include "host/render.h"

namespace {

using host::render::Image;
using render_test::Rgb;

constexpr Rgb RED = {200, 10, 20};
constexpr Rgb GREEN = {30, 180, 40};
constexpr Rgb BLACK = {0, 0, 0};
constexpr Rgb NEAR_BLACK = {0, 0, 1};

// 3 x 2: odd width, so every row carries padding. Black at the bottom left.
Rgb three_by_two_at(int x, int y) {
  if (y == 1 && x == 0) return BLACK;
  return y == 0 ? RED : x == 2 ? NEAR_BLACK : GREEN;
}

std::vector<std::uint8_t> three_by_two() { return render_test::bmp24(3, 2, three_by_two_at); }

// 5 x 2, 8-bit with a three-colour table.
std::vector<std::uint8_t> palettized() {
  return render_test::bmp_file(5, 2, 8, {BLACK, RED, GREEN}, [](int x, int y) {
    return static_cast<std::uint32_t>((x + y) % 3);
  });
}

std::uint32_t argb(Rgb c) { return 0xFF000000u | render_test::packed(c); }

TEST(Bmp, ReadsRowsTopDownWithBlackTransparent) {
  Image image;
  std::string error;
  ASSERT_TRUE(host::render::decode_bmp(three_by_two(), image, error)) << error;
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.at(0, 0), argb(RED));
  EXPECT_EQ(image.at(2, 0), argb(RED));
  EXPECT_EQ(image.at(0, 1), 0u) << "pure black shows the panel through";
  EXPECT_EQ(image.at(1, 1), argb(GREEN));
  EXPECT_EQ(image.at(2, 1), argb(NEAR_BLACK)) << "only pure black is transparent";

  ASSERT_TRUE(host::render::decode_bmp(palettized(), image, error)) << error;
  ASSERT_EQ(image.width, 5);
  EXPECT_EQ(image.at(0, 0), 0u);
  EXPECT_EQ(image.at(1, 0), argb(RED));
  EXPECT_EQ(image.at(4, 1), argb(GREEN));

  // A negative height stores the rows top-down: the upside-down picture's bottom-up rows.
  std::vector<std::uint8_t> top_down =
      render_test::bmp24(3, 2, [](int x, int y) { return three_by_two_at(x, 1 - y); });
  render_test::put32(top_down, 22, static_cast<std::uint32_t>(-2));
  Image upright;
  ASSERT_TRUE(host::render::decode_bmp(top_down, upright, error)) << error;
  EXPECT_EQ(upright.at(0, 0), argb(RED));
  EXPECT_EQ(upright.at(0, 1), 0u);

  // A BITMAP resource is the same without the file header.
  const std::vector<std::uint8_t> file = palettized();
  Image resource;
  ASSERT_TRUE(host::render::decode_dib(std::span(file).subspan(14), resource, error)) << error;
  ASSERT_TRUE(host::render::decode_bmp(file, image, error));
  EXPECT_EQ(resource.pixels, image.pixels);
}

TEST(Bmp, RefusesEveryTruncation) {
  for (const auto& file : {three_by_two(), palettized()}) {
    for (std::size_t size = 0; size < file.size(); ++size) {
      // A copy of exactly `size` bytes, so that the sanitizer sees any read beyond it.
      const std::vector<std::uint8_t> cut(file.begin(), file.begin() + size);
      Image image;
      std::string error;
      EXPECT_FALSE(host::render::decode_bmp(cut, image, error)) << size << " bytes";
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(Bmp, RefusesDamagedHeaders) {
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    bool wide;  // 32-bit field, else 16-bit
  } cases[] = {
      {"wrong magic", 0, 'X', false},
      {"pixels before the headers", 10, 20, true},
      {"pixels beyond the end", 10, 0xFFFFFFF0u, true},
      {"core header", 14, 12, true},
      {"header longer than the file", 14, 4000, true},
      {"zero width", 18, 0, true},
      {"negative width", 18, static_cast<std::uint32_t>(-5), true},
      {"huge width", 18, 0x7FFFFFFF, true},
      {"width over 8192", 18, 8193, true},
      {"most negative height", 22, 0x80000000u, true},
      {"zero height", 22, 0, true},
      {"two planes", 26, 2, false},
      {"16-bit pixels", 28, 16, false},
      {"2-bit pixels", 28, 2, false},
      {"run-length compression", 30, 1, true},
      {"colour table of 300", 46, 300, true},
      {"colour table past the end", 46, 255, true},
      {"index beyond a table of 2", 46, 2, true},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> file = palettized();
    if (c.wide) {
      render_test::put32(file, c.at, c.value);
    } else {
      render_test::put16(file, c.at, c.value);
    }
    Image image;
    std::string error;
    EXPECT_FALSE(host::render::decode_bmp(file, image, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Bmp, ReadsEveryDepthOfAPaintProgram) {
  // Seven pixels: no depth fills its last byte, so the row padding is read past correctly.
  const std::vector<Rgb> table = {BLACK, RED, GREEN, {10, 20, 30}};
  const auto index = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2 + (x > 3)); };
  Image image;
  std::string error;
  for (int bits : {1, 4, 8}) {
    const std::vector<Rgb> used(table.begin(), table.begin() + (bits == 1 ? 2 : 4));
    const auto pick = [&](int x, int y) { return bits == 1 ? index(x, y) % 2 : index(x, y); };
    ASSERT_TRUE(
        host::render::decode_bmp(render_test::bmp_file(7, 3, bits, used, pick), image, error))
        << bits << " bits: " << error;
    ASSERT_EQ(image.width, 7);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) {
        const Rgb expected = used[pick(x, y)];
        EXPECT_EQ(image.at(x, y), expected == BLACK ? 0u : argb(expected))
            << bits << " bits at " << x << "," << y;
      }
    }
  }
  ASSERT_TRUE(host::render::decode_bmp(
      render_test::bmp_file(
          7, 3, 32, {},
          [](int x, int y) { return render_test::packed(three_by_two_at(x % 3, y % 2)); }),
      image, error))
      << error;
  EXPECT_EQ(image.at(0, 0), argb(RED));
  EXPECT_EQ(image.at(0, 1), 0u) << "the unused fourth byte is no alpha";
  EXPECT_EQ(image.at(1, 1), argb(GREEN));
}

TEST(Bmp, RefusesHugePicturesBeforeAllocatingThem) {
  // Headers that claim far more pixels than any panel has: refused by their size, not by the
  // missing pixel data (which a file of that size would hold).
  for (const auto& [width, height] : {std::pair{8192, 8192}, {5000, 5000}, {8192, -4000}}) {
    std::vector<std::uint8_t> file = three_by_two();
    render_test::put32(file, 18, static_cast<std::uint32_t>(width));
    render_test::put32(file, 22, static_cast<std::uint32_t>(height));
    Image image;
    std::string error;
    EXPECT_FALSE(host::render::decode_bmp(file, image, error));
    EXPECT_NE(error.find("bitmap size"), std::string::npos) << error;
  }
}

TEST(Bmp, ReadsFilesAndRefusesOnesTooLargeOrAbsent) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bmp_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<std::uint8_t> bytes = three_by_two();
  std::ofstream(dir / "small.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Sparse: costs no disk, but its size is over the limit.
  std::ofstream(dir / "huge.bmp", std::ios::binary).write("BM", 2);
  std::filesystem::resize_file(dir / "huge.bmp", host::render::MAX_BITMAP_FILE + 1);
  Image image;
  std::string error;
  EXPECT_TRUE(host::render::read_bmp_file((dir / "small.bmp").string(), image, error)) << error;
  EXPECT_EQ(image.width, 3);
  EXPECT_FALSE(host::render::read_bmp_file((dir / "huge.bmp").string(), image, error));
  EXPECT_NE(error.find("larger than 64 MiB"), std::string::npos) << error;
  EXPECT_FALSE(host::render::read_bmp_file((dir / "absent.bmp").string(), image, error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
