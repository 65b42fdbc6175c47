// What a real OpenAL device mixed: its wave-file backend writes the output to a file, and the
// click must be in it. A program of its own, because OpenAL reads its settings once per process;
// the click plays in a child process, whose end closes the device and so completes the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/host_window.h"
#include "platform/resources.h"
#include "platform/riff.h"
#include "platform/sound_device.h"
#include "sound/sound.h"
#include "wave_images.h"

namespace {

using namespace std::chrono_literals;

struct Mixed {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::vector<std::int16_t> samples;
};

// The backend writes WAVE_FORMAT_EXTENSIBLE, which common readers refuse: walk it ourselves.
bool read_mixed(const std::filesystem::path& file, Mixed& mixed) {
  const std::vector<unsigned char> image = platform::read_file(file.c_str(), 64u << 20);
  platform::RiffReader riff(image.data(), image.size());
  platform::RiffChunk form, format, data;
  unsigned char f[16];
  if (!riff.descend_form(form, platform::fourcc("WAVE")) ||
      !riff.descend(format, platform::fourcc("fmt "), &form) || format.size < 16 ||
      riff.read(f, 16) != 16 || !riff.ascend(format) ||
      !riff.descend(data, platform::fourcc("data"), &form)) {
    return false;
  }
  mixed.format_tag = static_cast<std::uint16_t>(f[0] | f[1] << 8);
  mixed.channels = static_cast<std::uint16_t>(f[2] | f[3] << 8);
  mixed.rate = static_cast<std::uint32_t>(f[4] | f[5] << 8 | f[6] << 16 | f[7] << 24);
  mixed.bits = static_cast<std::uint16_t>(f[14] | f[15] << 8);
  mixed.samples.resize(data.size / 2);
  return riff.read(mixed.samples.data(), mixed.samples.size() * 2) == mixed.samples.size() * 2;
}

constexpr std::uint32_t CLICK = 1914;  // samples of 8 bits at 22050 Hz: 87 ms

// Silence, the click, silence; 0 when every step worked.
int play_click() {
  const std::vector<unsigned char> section =
      platform::pack_resources({{"WAVE", 10, sound_test::click_wave({1, 1, 22050, 8}, CLICK)}});
  const platform::WindowHandle window = platform::create_window("FS98MAIN", "output test");
  sound::DeviceHandle device = nullptr;
  sound::BufferHandle buffer = nullptr;
  if (sound::sound_create_device(sound::find_host_window(), device) != 1) return 1;
  if (sound::sound_load_resource(device, buffer, 10,
                                 reinterpret_cast<std::uintptr_t>(section.data())) != CLICK) {
    return 2;
  }
  std::this_thread::sleep_for(150ms);
  if (sound::sound_play(buffer, 0) != 1) return 3;
  for (int i = 0; i < 300 && sound::sound_is_playing(buffer) == 1; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(150ms);
  sound::sound_release_buffer(buffer);
  sound::sound_release_device(device);
  platform::destroy_window(window);
  return platform::live_sound_objects() == 0 ? 0 : 4;
}

TEST(MixedOutput, TheClickIsHeard) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sound_output_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path output = dir / "mixed.wav";
  std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers = wave\nchannels = mono\n"
                                        "frequency = 22050\nsample-type = int16\n"
                                        "[wave]\nfile = "
                                     << output.string() << "\n";
  setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
  unsetenv("ALSOFT_DRIVERS");  // it would override the file's choice

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) std::exit(play_click());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the click did not play";

  Mixed mixed;
  ASSERT_TRUE(read_mixed(output, mixed)) << output;
  EXPECT_EQ(mixed.format_tag, 0xFFFE) << "WAVE_FORMAT_EXTENSIBLE";
  EXPECT_EQ(mixed.channels, 1);
  EXPECT_EQ(mixed.rate, 22050u);
  EXPECT_EQ(mixed.bits, 16);
  // Loud samples from the click's start to its end, and quiet before it.
  constexpr int LOUD = 2000;
  std::size_t first = mixed.samples.size(), last = 0, loud = 0;
  for (std::size_t i = 0; i < mixed.samples.size(); ++i) {
    if (std::abs(mixed.samples[i]) > LOUD) {
      first = std::min(first, i);
      last = i;
      ++loud;
    }
  }
  ASSERT_GT(loud, 0u) << "silence only, in " << mixed.samples.size() << " samples";
  EXPECT_GT(first, 1000u) << "the click came before its play";
  // It dies away to a twentieth of its start, so its loud part is most of it, never more.
  EXPECT_GT(last - first, CLICK / 2) << "heard for " << last - first << " samples";
  EXPECT_LT(last - first, CLICK + CLICK / 10) << "heard for " << last - first << " samples";
  std::filesystem::remove_all(dir);
}

}  // namespace
