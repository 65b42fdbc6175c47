// The art generator as the modules' build uses it: what it writes for the real manifests, and
// how it answers a broken one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "generate.h"
#include "host/calibration.h"
#include "manifest.h"
#include "scale.h"

namespace {

namespace fs = std::filesystem;

// The font caches go back at the end, so the sanitizer build reports only real leaks.
struct FontCaches : ::testing::Environment {
  void TearDown() override { art::release_font_caches(); }
};
// Registration happens while statics are initialized, before the tests run. The framework owns the
// environment and deletes it, so nothing here may.
const auto* const font_caches = ::testing::AddGlobalTestEnvironment(new FontCaches);

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector and no failure, so callers have to check the
// size or read through at().
Bytes read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// at() throws on a short file, which fails the test in place of reading past the end.
std::uint32_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8);
}
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// A directory of its own for each test, removed afterwards.
class ArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run at the same time apart. What an
    // earlier run left under the same name is removed before the directory is made.
    dir_ =
        fs::temp_directory_path() / ("gauge-art-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write_manifest(const std::string& name, const std::string& text) const {
    const fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the generator opens it.
    std::ofstream(path) << text;
    return path;
  }

  fs::path dir_;
};

// A module's manifest files, as the build lists them: separated by '|'.
std::vector<std::string> manifest_files(std::string_view list) {
  std::vector<std::string> files;
  while (!list.empty()) {
    // Without a further '|' find gives npos, which min turns into the size; only then can 1 be
    // added below without wrapping. "a||b" gives "a" and "b", as empty names are dropped.
    const std::size_t end = std::min(list.find('|'), list.size());
    if (end > 0) files.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return files;
}

struct ModuleArt {
  const char* manifests;
  const char* built;  // what the build painted, in an earlier process
};
const ModuleArt MODULES[] = {{ORVALEN_MANIFESTS, ORVALEN_ART_DIR},
                             {ZANDREL_MANIFESTS, ZANDREL_ART_DIR}};

// Generates each module again in this process and compares it with what the build left, first the
// listing, then file by file.
TEST_F(ArtTest, PaintsTheSameBytesOnEveryRun) {
  for (const ModuleArt& module : MODULES) {
    SCOPED_TRACE(module.manifests);
    const fs::path out = dir_ / fs::path(module.built).filename();
    art::generate(manifest_files(module.manifests), out.string());
    const Bytes listing = read(out / art::LISTING);
    // Fatal, because the loop below takes its file names from this listing and looks them up in
    // both directories.
    ASSERT_EQ(listing, read(fs::path(module.built) / art::LISTING));

    std::ifstream lines(out / art::LISTING);
    std::string type, id, file;
    int count = 0;
    // A line of the listing is three words: the type, the id and the file's name, which must be
    // the id with the ending that fits the type.
    while (lines >> type >> id >> file) {
      ++count;
      EXPECT_EQ(file, id + (type == "BITMAP" ? ".bmp" : ".wav"));
      const Bytes bytes = read(out / file);
      EXPECT_FALSE(bytes.empty()) << file;
      // Compared inside EXPECT_TRUE so that a difference prints the file's name and not the bytes
      // of two whole pictures.
      EXPECT_TRUE(bytes == read(fs::path(module.built) / file)) << file << " differs";
    }
    // Two empty listings would be equal and skip the loop, so the test also asks for at least one
    // file.
    EXPECT_GT(count, 0);
  }
}

// The sounds the modules declare: exact formats and sample byte counts, and for one of them a
// LIST chunk ahead of the format chunk, which the sound library must read past.
TEST(Sounds, HaveTheDeclaredFormatAndLength) {
  // `bytes` counts sample data, not samples: 1914 bytes of 8 bits and 3828 bytes of 16 bits are
  // both 1914 samples, about 87 ms at 22050 Hz.
  struct Case {
    const char* dir;
    int id;
    std::uint32_t bits;
    std::uint32_t bytes;
    bool list_first;
  };
  const Case cases[] = {
      {ORVALEN_ART_DIR, 10, 8, 1914, false},
      {ORVALEN_ART_DIR, 20, 8, 10304, true},
      {ORVALEN_ART_DIR, 30, 16, 6014, false},
      {ZANDREL_ART_DIR, 10, 16, 3828, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " WAVE " + std::to_string(c.id));
    const Bytes b = read(fs::path(c.dir) / (std::to_string(c.id) + ".wav"));
    // The smallest complete file: 12 bytes of RIFF header, 24 of format chunk and 8 of data
    // header. The reads at fixed offsets below rely on it.
    ASSERT_GE(b.size(), 44u);
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    ASSERT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    EXPECT_EQ(u32(b, 4), b.size() - 8);

    std::vector<std::string> order;
    std::size_t data_at = 0, data_size = 0;
    // Walks from chunk to chunk because a LIST chunk ahead of the format moves everything after
    // it; fixed offsets would then read the wrong fields.
    for (std::size_t at = 12; at + 8 <= b.size();) {
      const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                           b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
      const std::uint32_t size = u32(b, at + 4);
      // Must hold before the chunk's fields are read, since the size comes from the file itself.
      ASSERT_LE(at + 8 + size, b.size()) << id << " overruns the file";
      order.push_back(id);
      if (id == "fmt ") {
        EXPECT_EQ(size, 16u);
        EXPECT_EQ(u16(b, at + 8), 1u);  // PCM
        EXPECT_EQ(u16(b, at + 10), 1u);
        EXPECT_EQ(u32(b, at + 12), 22050u);
        EXPECT_EQ(u32(b, at + 16), 22050u * c.bits / 8);
        EXPECT_EQ(u16(b, at + 20), c.bits / 8);
        EXPECT_EQ(u16(b, at + 22), c.bits);
      }
      if (id == "data") {
        data_at = at + 8;
        data_size = size;
      }
      // Steps over the eight header bytes, the body and the pad byte that follows an odd size.
      at += 8 + size + (size & 1);
    }
    EXPECT_EQ(data_size, c.bytes);
    const auto fmt = std::find(order.begin(), order.end(), "fmt ");
    const auto list = std::find(order.begin(), order.end(), "LIST");
    ASSERT_NE(fmt, order.end());
    ASSERT_NE(std::find(order.begin(), order.end(), "data"), order.end());
    // The false cases allow a LIST chunk after the format as well as none at all.
    EXPECT_EQ(list != order.end() && list < fmt, c.list_first);

    // A click: loud at once, at rest at the end.
    const std::size_t width = c.bits / 8;
    const std::size_t samples = data_size / width;
    // Brings both sample formats to -1..1: 8-bit samples are unsigned around 128, while 16-bit
    // ones need the cast to get their sign back.
    auto level = [&](std::size_t i) {
      return c.bits == 8 ? (static_cast<int>(b[data_at + i]) - 128) / 128.0
                         : static_cast<std::int16_t>(u16(b, data_at + 2 * i)) / 32768.0;
    };
    double early = 0, late = 0;
    for (std::size_t i = 0; i < samples; ++i) {
      const double v = std::abs(level(i));
      if (i < 110) early = std::max(early, v);  // the first 5 ms
      // Written as a sum because samples - 110 would wrap around for a shorter sound. The
      // generator's fade covers the last 88 samples, so the 22 before it show that the parts
      // themselves have died away.
      if (i + 110 >= samples) late = std::max(late, v);
    }
    EXPECT_GT(early, 0.5);
    EXPECT_LT(late, 0.02);
  }
}

// A face is marked where its needle will point, so the painter's rule must be the host's.
TEST(Scales, PointWhereTheHostPointsTheNeedle) {
  // One needle's table: the pivot, and the points the needle aims at, by rising value.
  struct Table {
    gauge::PIXPOINT position;
    std::vector<gauge::NONLINEARITY> entries;
  };
  const Table tables[] = {
      {{150, 150},  // airspeed: two turns, and a held end
       {{{150, 32}, 0},
        {{182, 33}, 35},
        {{235, 66}, 60},
        {{150, 273}, 120},
        {{150, 80}, 200},
        {{148, 217}, 330},
        {{109, 97}, 430},
        {{109, 97}, 500}}},
      {{131, 127}, {{{131, 77}, -1}, {{131, 77}, 0}, {{131, 177}, 500}}},  // keeps turning
      {{99, 161}, {{{66, 128}, -5}, {{66, 128}, -4.5}, {{132, 128}, 4.5}, {{132, 128}, 5}}},
  };
  for (const Table& t : tables) {
    art::Scale scale({static_cast<double>(t.position.x), static_cast<double>(t.position.y)});
    for (const auto& e : t.entries) {
      scale.point(e.value, {static_cast<double>(e.point.x), static_cast<double>(e.point.y)});
    }
    const double low = t.entries.front().value, high = t.entries.back().value;
    // Runs from a fifth of the range below the first entry to a fifth above the last, so the end
    // segments are tested too: the first table is tried from -100 to 600 in steps of 5.
    for (int i = -20; i <= 120; ++i) {
      const double v = low + (high - low) * i / 100;
      const double host =
          host::needle_pose(t.entries.data(), static_cast<std::uint32_t>(t.entries.size()),
                            t.position, v)
              .angle;
      // Compares directions, not numbers: 359.9 and 0.1 are 359.8 apart as numbers, but 0.2 apart
      // on the dial.
      double d = std::fmod(std::abs(scale.angle_of(v) - host), 360.0);
      EXPECT_NEAR(std::min(d, 360 - d), 0, 1e-9) << "value " << v;
    }
  }
}

// Pictures "bits 8" are palettized without losing the transparent black or shifting colours.
TEST_F(ArtTest, EightBitPicturesKeepTransparencyAndColour) {
  // The second picture is the first one again at 8 bits, so the two can be compared pixel by
  // pixel.
  const fs::path manifest = write_manifest("palette.manifest", R"(
colour steel 150 150 146
colour cream 236 228 204
picture 1 cover 64x64
  ring 32 32 12 30 colour steel shaded
  text "8" 32 32 size 14 bold colour cream
picture 2 cover 64x64 bits 8 like 1
)");
  art::generate(manifest.string(), (dir_ / "out").string());
  const Bytes full = read(dir_ / "out" / "1.bmp");
  const Bytes paletted = read(dir_ / "out" / "2.bmp");
  // Offsets in a BMP file: 10 holds where the pixels start, 28 the bits per pixel and 46 the
  // number of palette colours.
  ASSERT_EQ(u16(full, 28), 24u);
  ASSERT_EQ(u16(paletted, 28), 8u);
  ASSERT_EQ(u32(paletted, 46), 256u);
  // The palette follows the 14-byte file header and the 40-byte info header. An entry is blue,
  // green, red and an unused byte, which the mask below leaves out.
  const std::size_t palette = 54;
  EXPECT_EQ(u32(paletted, palette) & 0xFFFFFF, 0u);  // entry 0 is the transparent black

  int distinct_colours = 0;
  std::map<std::uint32_t, int> seen;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // A row of 64 pixels takes 192 bytes here and 64 in the other file; both are multiples of
      // four, so rows have no padding. Here y counts stored rows in both files, so neither has to
      // be flipped.
      const std::size_t at24 = u32(full, 10) + static_cast<std::size_t>(y) * 192 + x * 3;
      const std::array<int, 3> c24 = {full[at24], full[at24 + 1], full[at24 + 2]};
      const std::uint8_t index =
          paletted.at(u32(paletted, 10) + static_cast<std::size_t>(y) * 64 + x);
      const std::size_t entry = palette + index * 4u;
      const std::array<int, 3> c8 = {paletted[entry], paletted[entry + 1], paletted[entry + 2]};
      const bool clear = c24 == std::array<int, 3>{0, 0, 0};
      // Checked in both directions: a dark colour that fell on entry 0 would become a hole, and a
      // clear pixel on another entry would be painted.
      ASSERT_EQ(index == 0, clear) << "pixel " << x << "," << y;
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(c8[ch], c24[ch], 24) << x << "," << y;
      // Packs the three channels into one number and counts a colour the first time it turns up.
      if (seen[static_cast<std::uint32_t>(c24[0] | c24[1] << 8 | c24[2] << 16)]++ == 0) {
        ++distinct_colours;
      }
    }
  }
  EXPECT_GT(distinct_colours, 256);  // so the palette really had to be chosen
}

// A switch's positions are one lever entry thrown to other angles, and only the picture index
// tells the panel which way the switch is set: each picture's ball, or the pointer on its grip,
// must stand where its angle says, at its length from the pivot.
TEST_F(ArtTest, LeversStandWhereTheyAreThrown) {
  // Pictures 1 to 4 are one stalk with a ball, 5 and 6 one grip with a pointer line. Angles run
  // clockwise on the screen from the right, so -90 stands straight up and 90 hangs down.
  const fs::path manifest = write_manifest("levers.manifest", R"(
colour chrome 172 172 166
colour knob 34 33 31
colour cream 236 228 204
colour shade 20 20 18
picture 1 lever 60x64
  pivot 30 32
  angle -90
  stalk 20 width 5 tip 3
  ball 4
  colour chrome
  shadow 2 2 colour shade
picture 2 lever 60x64 like 1
  angle 90
picture 3 lever 60x64 like 1
  angle 0
picture 4 lever 60x64 like 1
  angle -150
picture 5 lever 60x64
  pivot 30 32
  angle -30
  boss 8 colour knob
  grip 20 width 10 tail 18
  pointer colour cream
  colour knob
picture 6 lever 60x64 like 5
  angle 110
)");
  art::generate(manifest.string(), (dir_ / "out").string());
  struct Case {
    int id;
    double angle;
    bool by_pointer;  // found by the pointer's colour; otherwise by all ink beyond the root
  };
  const Case cases[] = {{1, -90, false},  {2, 90, false}, {3, 0, false},
                        {4, -150, false}, {5, -30, true}, {6, 110, true}};
  // The pivot of both levers in the manifest above; the two have to be changed together.
  const double px = 30, py = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE("lever " + std::to_string(c.id));
    const Bytes b = read(dir_ / "out" / (std::to_string(c.id) + ".bmp"));
    ASSERT_EQ(u32(b, 18), 60u);
    ASSERT_EQ(u32(b, 22), 64u);
    // Sums the offsets of the counted pixels from the pivot. The direction of the sum is the
    // lever's angle, and no mean is needed because atan2 looks at the ratio alone.
    double sx = 0, sy = 0, reach = 0;
    int n = 0;
    for (int row = 0; row < 64; ++row) {
      for (int x = 0; x < 60; ++x) {
        // A row is 60 pixels of three bytes, 180 in all, which needs no padding.
        const std::size_t at = u32(b, 10) + static_cast<std::size_t>(row) * 180 + x * 3;
        const int blue = b.at(at), green = b.at(at + 1), red = b.at(at + 2);
        if (std::max({red, green, blue}) < 40) continue;             // clear, or the lever's shadow
        const double dx = x + 0.5 - px, dy = (63 - row) + 0.5 - py;  // rows run bottom-up
        const double r = std::hypot(dx, dy);
        const bool cream =
            std::abs(red - 236) < 40 && std::abs(green - 228) < 40 && std::abs(blue - 204) < 40;
        // Near the pivot the ink lies on all sides and says little about the direction, so a lever
        // without a pointer is judged from 12 pixels outwards.
        if (c.by_pointer ? !cream : r < 12) continue;
        sx += dx;
        sy += dy;
        reach = std::max(reach, r);
        ++n;
      }
    }
    // With no pixels atan2(0, 0) gives 0, which would pass for the angle of lever 3.
    ASSERT_GT(n, 10);
    const double found = std::atan2(sy, sx) * 180 / art::PI;
    // The same direction can be written two ways: 179.5 and -180 differ by 359.5, which the next
    // line takes as 0.5.
    const double off = std::fmod(std::abs(found - c.angle) + 360, 360);
    EXPECT_LT(std::min(off, 360 - off), 2) << "points at " << found;
    // The ball's far side (20 + 4 px), or the pointer, short of the grip's end.
    if (c.by_pointer) {
      EXPECT_NEAR(reach, 17, 1.5);
    } else {
      EXPECT_NEAR(reach, 24, 1.5);
    }
  }
}

TEST_F(ArtTest, ManifestMistakesNameTheFileAndLine) {
  // `line` is where the message must point, and `says` a piece of its wording.
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"picture 1 widget 10x10\n", 1, "unknown kind of picture 'widget'"},
      {"colour c 9 9 9\npicture 1 face 10x10\n  circle 5 5 x colour c\n", 3,
       "expected a number, got 'x'"},
      {"colour c 9 9 9\npicture 1 face 10x10\n  circle 5 5 4 colour d\n", 3, "unknown colour 'd'"},
      {"picture 1 face 10x10\n  spiral 1 2 3\n", 2, "unknown drawing 'spiral'"},
      {"colour c 9 9 9\npicture 1 face 10x10\n  text \"open 5 5 colour c\n", 3,
       "unterminated quote"},
      {"colour c 9 9 9\n\npicture 7 needle 50x10\n  pivot 10 5\n  length 45\n  width 4\n"
       "  style lance\n  colour c\n",
       3, "the tip, 45 px from the pivot, lies beyond"},
      {"picture 1 face 10x10\npicture 1 face 10x10\n", 2, "picture 1 is already defined"},
      {"colour c 9 9 9\npicture 1 face 10x10\n  ticks 0..10/1 from 1 to 2 colour c\n", 3,
       "no calibration"},
      {"sound 10 click\n  bits 16\n  bytes 1913\n  resonance 2000\n", 1,
       "not a whole number of samples"},
      {"colour black 0 0 0\n", 1, "pure black is the transparent colour"},
      {"colour c 9 9 9\npicture 1 lever 20x40\n  pivot 10 20\n  angle 90\n  stalk 14 width 3\n"
       "  ball 3\n  colour c\npicture 2 lever 20x40 like 1\n  angle 180\n",
       8, "the lever at 180 degrees does not fit in the picture"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path path = write_manifest("bad" + std::to_string(++n) + ".manifest", c.text);
    const std::string expected = path.string() + ":" + std::to_string(c.line) + ": ";
    // Only ManifestError is caught, so an exception of another type fails the test as well.
    try {
      art::generate(path.string(), (dir_ / "out").string());
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const art::ManifestError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(what.rfind(expected, 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "out" / art::LISTING));  // nothing written for a bad manifest
}

}  // namespace
