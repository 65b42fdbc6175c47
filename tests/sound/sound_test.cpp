// The sound library over the Linux platform, with sounds from resource sections built here.
#include "sound/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/failures.h"
#include "platform/host_window.h"
#include "platform/resources.h"
#include "platform/sound_device.h"
#include "wave_images.h"

namespace {

using namespace sound;
using namespace sound_test;
using namespace std::chrono_literals;

// The fields are format tag (1 is PCM), channels, samples per second and bits per sample. At one
// byte a sample 1914 bytes last 87 ms; in MONO16 6014 bytes are 3007 samples, about 136 ms.
const Format MONO8{1, 1, 22050, 8};
const Format MONO16{1, 1, 22050, 16};

// Gives each test an enabled library, a host window, and one device and one buffer handle that
// tear-down releases. A test that makes further handles or windows must free them itself, or the
// count in TearDown fails.
class SoundLibrary : public ::testing::Test {
 public:
  void SetUp() override {
    // No sound card needed: OpenAL mixes into nothing, in real time.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The window has to exist before any device is made, because find_host_window looks it up by
    // class. The switch is set again below since it is global and a test of failures leaves it at
    // 0.
    window_ = platform::create_window("FS98MAIN", "sound tests");
    platform::clear_failures();
    sound_enabled = 1;
  }

  // The buffer goes before its device, and handles that are already null are accepted. The
  // observer is cleared because one test registers the address of a local variable, which has
  // ended by now.
  void TearDown() override {
    sound_release_buffer(buffer);
    sound_release_device(device);
    EXPECT_EQ(platform::live_sound_objects(), 0u) << "devices or buffers left behind";
    platform::destroy_window(window_);
    platform::set_host_program_path(nullptr);
    platform::set_play_observer(nullptr, nullptr);
    platform::clear_failures();
  }

  // A module's resource handle holding these sounds.
  std::uintptr_t module(std::vector<platform::Resource> sounds) {
    // The handle is the address of the packed bytes, so the section is kept in the fixture for as
    // long as a test may load from it.
    sections_.push_back(platform::pack_resources(sounds));
    return reinterpret_cast<std::uintptr_t>(sections_.back().data());
  }

  // Wraps the image as resource 10 of a new section and returns the byte count loaded, or 0 on
  // failure. The device is made on the first call and reused while its handle is not null, so a
  // loop of cases loads on one device.
  std::uint32_t load(const Bytes& image) {
    if (device == nullptr && sound_create_device(find_host_window(), device) != 1) return 0;
    return sound_load_resource(device, buffer, 10, module({{"WAVE", 10, image}}));
  }

  // Public because the failure table's lambdas reach these through a SoundLibrary reference, which
  // protected access would not allow from a derived test.
  DeviceHandle device = nullptr;
  BufferHandle buffer = nullptr;

 private:
  platform::WindowHandle window_ = 0;
  // Adding a section may move the inner vectors, but a moved vector keeps its storage, so handles
  // given out earlier still point at their bytes.
  std::vector<Bytes> sections_;
};

// Works on its own copy, so the caller's image can serve again for the next case; at() throws on
// an offset outside the image.
Bytes with_byte(Bytes image, std::size_t at, unsigned char value) {
  image.at(at) = value;
  return image;
}

// Only the bytes go: the sizes written in the headers still claim the full length, which is what
// makes the image truncated.
Bytes cut(Bytes image, std::size_t size) {
  image.resize(size);
  return image;
}

TEST_F(SoundLibrary, LoadsFormatAndDataInAnyChunkOrder) {
  Chunk long_format = fmt(MONO8);  // 18 bytes, with an extra size of 0
  long_format.data.insert(long_format.data.end(), {0, 0});
  // A rate other than 22050 shows that the frequency comes from the image and is not a fixed
  // default.
  const Format rate_11k{1, 1, 11025, 16};
  const struct {
    const char* what;
    Bytes image;
    std::uint32_t bytes;
    std::uint32_t frequency;
  } cases[] = {
      {"format, data", riff("WAVE", {fmt(MONO8), click_data(MONO8, 1914)}), 1914, 22050},
      {"LIST before the format", click_wave(MONO8, 10304, true), 10304, 22050},
      {"LIST after the data", click_wave(MONO8, 1914), 1914, 22050},
      {"data before the format", riff("WAVE", {click_data(MONO16, 6014), fmt(MONO16)}), 6014,
       22050},
      {"odd chunks with pad bytes between",
       riff("WAVE", {info_list(),
                     fmt(rate_11k),
                     {"junk", Bytes(3, 1)},
                     click_data(rate_11k, 512),
                     info_list()}),
       512, 11025},
      {"an 18-byte format chunk", riff("WAVE", {long_format, click_data(MONO8, 100)}), 100, 22050},
      {"bytes after the RIFF",
       [] {
         // The extra 37 bytes lie past the size in the RIFF header, which stays as it was, so the
         // load must still give 1914.
         Bytes b = click_wave(MONO8, 1914);
         b.resize(b.size() + 37, 0xEE);
         return b;
       }(),
       1914, 22050},
  };
  for (const auto& c : cases) {
    // Frees the previous case's sound before load fills the same handle; on the first pass the
    // handle is null and nothing happens.
    sound_release_buffer(buffer);
    EXPECT_EQ(load(c.image), c.bytes) << c.what;
    EXPECT_EQ(sound_get_frequency(buffer), c.frequency) << c.what;
    EXPECT_EQ(sound_get_position(buffer), 0u) << c.what;
    EXPECT_EQ(sound_enabled, 1) << c.what;
  }
}

TEST_F(SoundLibrary, AMalformedOrTruncatedImageLoadsNothingAndSwitchesSoundOff) {
  const Bytes good = click_wave(MONO8, 1914);  // format at 12, data at 36, 1914 bytes from 44
  const Bytes good16 = riff("WAVE", {fmt(MONO16), click_data(MONO16, 6014)});
  // Offset 40 is the low byte of the data size. 1914 is 0x077A, so 0xFF there makes 0x07FF, or
  // 2047: 133 bytes too many. The 200 bytes added next cover that, so only a check against the
  // RIFF's own end can refuse it.
  Bytes overrun = with_byte(riff("WAVE", {fmt(MONO8), click_data(MONO8, 1914)}), 40, 0xFF);
  overrun.resize(overrun.size() + 200, 0x80);  // enough bytes after the RIFF for the claim
  // Fourteen bytes stop just before the bits per sample, which sit at offset 14 of the format.
  Chunk short_format = fmt(MONO8);
  short_format.data.resize(14);
  // The patched offsets follow from the layout. Bytes 42 and 43 are the high half of the data
  // size, giving 0xFFFF077A. Byte 17 is the second byte of a leading LIST's size, so 0x40 there
  // claims at least 16384 bytes. Byte 32 is the low byte of the block alignment, 2 for 16-bit
  // mono, here turned into 4.
  const struct {
    const char* what;
    Bytes image;
  } cases[] = {
      {"empty", {}},
      {"not a RIFF", with_byte(good, 3, 'X')},
      {"another form", riff("AVI ", {fmt(MONO8), click_data(MONO8, 100)})},
      {"a RIFF too small for its form", {'R', 'I', 'F', 'F', 2, 0, 0, 0, 'W', 'A'}},
      {"cut inside the RIFF header", cut(good, 10)},
      {"cut inside the format", cut(good, 30)},
      {"cut inside the data", cut(good, 1000)},
      {"data running past its RIFF", overrun},
      {"data claiming nearly 4 GiB", with_byte(with_byte(good, 43, 0xFF), 42, 0xFF)},
      {"a LIST running past its RIFF", with_byte(click_wave(MONO8, 100, true), 17, 0x40)},
      {"no format chunk", riff("WAVE", {click_data(MONO8, 100), info_list()})},
      {"no data chunk", riff("WAVE", {fmt(MONO8), info_list()})},
      {"a 14-byte format chunk", riff("WAVE", {short_format, click_data(MONO8, 100)})},
      {"not PCM", riff("WAVE", {fmt({2, 1, 22050, 8}), click_data(MONO8, 100)})},
      {"three channels", riff("WAVE", {fmt({1, 3, 22050, 8}), click_data(MONO8, 99)})},
      {"12-bit samples", riff("WAVE", {fmt({1, 1, 22050, 12}), click_data(MONO8, 100)})},
      {"a block alignment that does not fit", with_byte(good16, 32, 4)},
      {"no samples", riff("WAVE", {fmt(MONO8), {"data", {}}})},
      {"16-bit samples of an odd byte count",
       riff("WAVE", {fmt(MONO16), {"data", Bytes(6013, 0)}})},
  };
  for (const auto& c : cases) {
    // The case before switched sound off, and a load while it is off returns 0 whatever the image,
    // so without this line the later cases would prove nothing.
    sound_enabled = 1;
    buffer = nullptr;
    EXPECT_EQ(load(c.image), 0u) << c.what;
    EXPECT_EQ(sound_enabled, 0) << c.what;
    EXPECT_EQ(buffer, nullptr) << c.what;
    EXPECT_EQ(platform::live_sound_objects(), 1u) << c.what << ": only the device is left";
  }
}

TEST_F(SoundLibrary, AMissingResourceSilencesEveryLaterLoadAndPlay) {
  // Resource 30 is present and well formed, so when its load fails further down the cause can only
  // be the switch, not the section.
  const std::uintptr_t sounds =
      module({{"WAVE", 10, click_wave(MONO8, 1914)}, {"WAVE", 30, click_wave(MONO16, 6014)}});
  ASSERT_EQ(sound_create_device(find_host_window(), device), 1);
  // Only the id's low 16 bits name the resource.
  ASSERT_EQ(sound_load_resource(device, buffer, 0x5000A, sounds), 1914u);
  EXPECT_EQ(sound_play(buffer, 0), 1);

  BufferHandle missing = nullptr;
  EXPECT_EQ(sound_load_resource(device, missing, 20, sounds), 0u);
  EXPECT_EQ(sound_enabled, 0);
  BufferHandle other = nullptr;
  EXPECT_EQ(sound_load_resource(device, other, 30, sounds), 0u);
  EXPECT_EQ(other, nullptr);
  // This buffer loaded and played before the failure. Its handle is still good, yet each call on
  // it now answers 0.
  EXPECT_EQ(sound_play(buffer, 0), 0);
  EXPECT_EQ(sound_is_playing(buffer), 0);
  EXPECT_EQ(sound_set_volume(buffer, -100), 0);
  // Creating a device still runs; the releases (at tear-down) free what was made either way.
  DeviceHandle late = nullptr;
  EXPECT_EQ(sound_create_device(find_host_window(), late), 1);
  sound_release_device(late);
  EXPECT_EQ(late, nullptr);
  EXPECT_NE(buffer, nullptr);
}

TEST_F(SoundLibrary, HostKindAndWindowClassFollowTheProgramName) {
  const platform::WindowHandle other = platform::create_window("MSCFSMAIN", "the other host");
  // This is the window SetUp made. With both classes open at once, the choice below depends on the
  // program name and not on which window happens to exist.
  const auto fs98 = reinterpret_cast<WindowHandle>(platform::find_window("FS98MAIN"));
  const auto mscfs = reinterpret_cast<WindowHandle>(other);
  // The kinds fit one rule on the name without its directory and last extension: a '2' as third
  // character gives 3, as fourth gives 4, otherwise a leading capital 'C' gives 2 and the rest 1.
  // CFS2 starts with 'C' but gives 4, so the digit wins; a.b2c.exe keeps a.b2c, whose fourth
  // character is '2'.
  const struct {
    const char* program;
    int kind;
  } cases[] = {
      {"/opt/sim/fs9.exe", 1},
      {"C:\\FS2004\\FS2004.exe", 3},
      {"C:\\CFS2\\CFS2.exe", 4},
      {"/games/CFS3.exe", 2},
      {"/games/Combat", 2},
      {"/games/cfs3.exe", 1},  // case counts
      {"/games/cfs2.exe", 4},
      {"/x/ab2", 3},
      {"/x/abc2.d2/fs", 1},
      {"/x/a.b2c.exe", 4},  // only the last dot ends the name
      {"D:fs2002.exe", 3},
      {"/x/C", 2},
      {"/x/", 1},
      {"gauge-bench", 1},
  };
  for (const auto& c : cases) {
    platform::set_host_program_path(c.program);
    EXPECT_EQ(host_kind(), c.kind) << c.program;
    EXPECT_EQ(find_host_window(), c.kind == 2 || c.kind == 4 ? mscfs : fs98) << c.program;
  }
  // Null goes back to the real path of the running program, whose name gives kind 1.
  platform::set_host_program_path(nullptr);
  EXPECT_EQ(host_kind(), 1) << "this test program";
  platform::destroy_window(other);
}

TEST_F(SoundLibrary, APlayingSoundIsNotRestartedAndAFinishedOnePlaysAgainFromItsStart) {
  // Counts five requests by the end: three on the long sound, of which the second finds it still
  // playing, and two on the short one.
  int requests = 0;
  platform::set_play_observer([](void* count, std::uint32_t) { ++*static_cast<int*>(count); },
                              &requests);
  ASSERT_EQ(load(click_wave(MONO16, 44100)), 44100u);  // one second
  ASSERT_EQ(sound_play(buffer, 0), 1);
  std::this_thread::sleep_for(200ms);
  const std::uint32_t before = sound_get_position(buffer);
  EXPECT_GT(before, 0u);
  EXPECT_EQ(sound_play(buffer, 0), 1);
  EXPECT_GE(sound_get_position(buffer), before) << "restarted";
  EXPECT_EQ(sound_is_playing(buffer), 1);
  // A stop holds the place, and the next play goes on from it.
  ASSERT_EQ(sound_stop(buffer), 1);
  const std::uint32_t stopped = sound_get_position(buffer);
  EXPECT_GE(stopped, before);
  EXPECT_EQ(sound_is_playing(buffer), 0);
  EXPECT_EQ(sound_play(buffer, 0), 1);
  EXPECT_GE(sound_get_position(buffer), stopped);

  // Has a handle of its own because load would overwrite buffer, which still holds the long sound.
  // Tear-down does not know it, so it is released below.
  BufferHandle short_click = nullptr;
  ASSERT_EQ(
      sound_load_resource(device, short_click, 10, module({{"WAVE", 10, click_wave(MONO8, 2205)}})),
      2205u);  // a tenth of a second
  ASSERT_EQ(sound_play(short_click, 0), 1);
  // The deadline bounds the wait: a sound that never ended would fail the next check instead of
  // hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (sound_is_playing(short_click) == 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(sound_is_playing(short_click), 0) << "a one-shot ends";
  EXPECT_EQ(sound_get_position(short_click), 0u);
  EXPECT_EQ(sound_play(short_click, 0), 1);
  EXPECT_EQ(sound_is_playing(short_click), 1);
  sound_release_buffer(short_click);
  // A host that watches sees each play asked for, whether it started a sound or not.
  EXPECT_EQ(requests, 5);
  EXPECT_EQ(sound_enabled, 1);
}

// Play answers 0 for an empty handle just as it does for a failure, so it is sound_enabled staying
// 1 that tells the two apart.
TEST_F(SoundLibrary, ReleasingAnEmptyHandleDoesNothing) {
  DeviceHandle no_device = nullptr;
  BufferHandle no_buffer = nullptr;
  sound_release_buffer(no_buffer);
  sound_release_device(no_device);
  EXPECT_EQ(no_buffer, nullptr);
  EXPECT_EQ(no_device, nullptr);
  EXPECT_EQ(sound_enabled, 1);
  // And an empty handle is no device error.
  EXPECT_EQ(sound_play(no_buffer, 0), 0);
  EXPECT_EQ(sound_enabled, 1);
}

TEST_F(SoundLibrary, AFailureSwitchesSoundOffAndLeavesNothingBehind) {
  const Bytes click = click_wave(MONO8, 1914);
  // Each act returns 0 when its last step fails. The control values lie one step outside their
  // range: with 1914 bytes loaded, for example, the last valid position is 1913.
  const struct {
    const char* what;
    std::function<int(SoundLibrary&)> act;
  } cases[] = {
      {"no host window",
       [](SoundLibrary& t) {
         platform::fail_next(platform::Failure::find_window);
         return sound_create_device(find_host_window(), t.device);
       }},
      {"no device",
       [](SoundLibrary& t) {
         platform::fail_next(platform::Failure::create_device);
         return sound_create_device(find_host_window(), t.device);
       }},
      {"the window gone",
       [](SoundLibrary& t) {
         // The handle is not null but names a window already destroyed, a different case from
         // finding no window at all.
         const auto gone = reinterpret_cast<WindowHandle>(platform::create_window("X", ""));
         platform::destroy_window(reinterpret_cast<platform::WindowHandle>(gone));
         return sound_create_device(gone, t.device);
       }},
      {"no buffer",
       [&](SoundLibrary& t) {
         // load makes the device first, so the failure lands on the buffer and leaves a device
         // behind for the release at the end of the loop.
         platform::fail_next(platform::Failure::create_buffer);
         return static_cast<int>(t.load(click));
       }},
      {"volume below silence",
       [&](SoundLibrary& t) { return t.load(click) && sound_set_volume(t.buffer, -10001); }},
      {"pan past the right",
       [&](SoundLibrary& t) { return t.load(click) && sound_set_pan(t.buffer, 10001); }},
      {"frequency below 100 Hz",
       [&](SoundLibrary& t) { return t.load(click) && sound_set_frequency(t.buffer, 99); }},
      {"position past the end",
       [&](SoundLibrary& t) { return t.load(click) && sound_set_position(t.buffer, 1914); }},
  };
  for (const auto& c : cases) {
    sound_enabled = 1;
    EXPECT_EQ(c.act(*this), 0) << c.what;
    EXPECT_EQ(sound_enabled, 0) << c.what;
    // This holds for the control cases too, where the load had filled the handle: a refused
    // control call frees the buffer and clears the handle through its reference.
    EXPECT_EQ(buffer, nullptr) << c.what;
    // Releasing while switched off frees what was made before the failure.
    sound_release_device(device);
    EXPECT_EQ(platform::live_sound_objects(), 0u) << c.what;
  }
}

TEST_F(SoundLibrary, ControlsKeepTheDeviceUnits) {
  ASSERT_EQ(load(click_wave(MONO8, 1914)), 1914u);
  EXPECT_EQ(sound_set_volume(buffer, -600), 1);
  EXPECT_EQ(sound_get_volume(buffer), -600);
  EXPECT_EQ(sound_set_pan(buffer, -2500), 1);
  EXPECT_EQ(sound_get_pan(buffer), -2500);
  EXPECT_EQ(sound_set_frequency(buffer, 44100), 1);
  EXPECT_EQ(sound_get_frequency(buffer), 44100u);
  // The rate was just set to 44100, so reading back 22050 shows that 0 restores the loaded rate.
  EXPECT_EQ(sound_set_frequency(buffer, 0), 1);
  EXPECT_EQ(sound_get_frequency(buffer), 22050u) << "0 is the sound's own";
  EXPECT_EQ(sound_set_position(buffer, 1000), 1);
  EXPECT_EQ(sound_get_position(buffer), 1000u);
  // Play starts from position 1000, so 914 bytes, about 41 ms, remain. A one-shot would be over
  // long before the 150 ms have passed.
  EXPECT_EQ(sound_play(buffer, PLAY_LOOPING), 1);
  std::this_thread::sleep_for(150ms);  // longer than the sound: a loop goes round
  EXPECT_EQ(sound_is_playing(buffer), 1);
  EXPECT_EQ(sound_enabled, 1);
}

TEST_F(SoundLibrary, FilesBesideTheHostProgram) {
  // The process id keeps test programs that run at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sound_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const Bytes click = click_wave(MONO16, 6014);
  // The stream is a temporary, so it is closed and the file complete at the end of this statement,
  // before anything loads it.
  std::ofstream(dir / "click.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(click.data()),
             static_cast<std::streamsize>(click.size()));
  // No fs9.exe is ever written: only the directory part of this path matters.
  platform::set_host_program_path((dir / "fs9.exe").c_str());
  const std::unique_ptr<char[]> path = host_file_path("click.wav");
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path.get(), (dir / "click.wav").c_str());
  ASSERT_EQ(sound_create_device(find_host_window(), device), 1);
  EXPECT_EQ(sound_load_file(device, buffer, path.get()), 6014u);
  sound_release_buffer(buffer);
  EXPECT_EQ(sound_load_file(device, buffer, host_file_path("none.wav").get()), 0u);
  EXPECT_EQ(sound_enabled, 0);
  std::filesystem::remove_all(dir);

  // The name replaces what follows the last slash, backslash or colon, so C:fs9.exe gives C:a.wav.
  // Without a separator the name stands alone, and an empty name leaves the directory. Only
  // strings are compared, so none of these files need exist.
  const struct {
    const char* program;
    const char* name;
    const char* path;
  } cases[] = {
      {"C:\\FS9\\fs9.exe", "click.wav", "C:\\FS9\\click.wav"},
      {"C:fs9.exe", "a.wav", "C:a.wav"},
      {"/opt/fs9", "", "/opt/"},
      {"fs9", "a.wav", "a.wav"},
  };
  for (const auto& c : cases) {
    platform::set_host_program_path(c.program);
    EXPECT_STREQ(host_file_path(c.name).get(), c.path) << c.program;
  }
}

}  // namespace
