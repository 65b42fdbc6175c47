// Module resources as the Linux build carries them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/resources.h"

namespace {

// Id 1400 appears under two types, so neither type nor id alone can decide a match. "WAV" checks
// that a mere prefix of a type name is refused.
TEST(Resources, FoundByTypeAndIdAndNothingElse) {
  const std::vector<platform::Resource> resources = {
      {"BITMAP", 1400, {1, 2, 3}},
      {"WAVE", 10, {4, 5, 6, 7, 8}},
      {"WAVE", 1400, {9}},
  };
  const std::vector<unsigned char> section = platform::pack_resources(resources);
  // The handle is just the address of the vector's bytes, so the vector must stay alive and
  // unresized during the lookups.
  const auto handle = reinterpret_cast<std::uintptr_t>(section.data());
  const struct {
    const char* type;
    std::uint32_t id;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"BITMAP", 1400, {1, 2, 3}}, {"WAVE", 10, {4, 5, 6, 7, 8}},
      {"WAVE", 1400, {9}},         {"WAVE", 20, {}},
      {"BITMAP", 10, {}},          {"WAV", 10, {}},
  };
  for (const auto& c : cases) {
    const platform::ResourceBytes found = platform::find_resource(handle, c.type, c.id);
    // A miss has to give null with size 0, which makes an empty range and equals the empty
    // expected bytes.
    EXPECT_EQ(std::vector<unsigned char>(found.data, found.data + found.size), c.bytes)
        << c.type << " " << c.id;
    // Sizes 3, 5 and 1 would leave later data off a 4-byte boundary unless the packing pads them.
    if (found.data != nullptr) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(found.data) % 4, 0u);
    }
  }
  EXPECT_EQ(platform::find_resource(0, "WAVE", 10).data, nullptr);
}

TEST(Resources, ACorruptSectionFindsNothing) {
  std::vector<unsigned char> section = platform::pack_resources({{"WAVE", 10, {1, 2}}});
  platform::ResourceHeader header;
  std::memcpy(&header, section.data(), sizeof header);
  // Far more entries than the section holds: the lookup must refuse the count, not walk past the
  // buffer.
  header.count = 0x7FFFFFFF;
  std::memcpy(section.data(), &header, sizeof header);
  EXPECT_EQ(
      platform::find_resource(reinterpret_cast<std::uintptr_t>(section.data()), "WAVE", 10).data,
      nullptr);
  // Filler that was never packed must also be refused, whatever count its bytes would spell.
  std::vector<unsigned char> stranger(64, 0xAB);
  EXPECT_EQ(
      platform::find_resource(reinterpret_cast<std::uintptr_t>(stranger.data()), "WAVE", 10).data,
      nullptr);
}

}  // namespace
