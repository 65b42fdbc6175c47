// The sound library's decisions, the same in both builds: the module-wide switch, what a
// failure undoes, the order of a load, and plays that do not restart a ringing sound. The
// system calls are the backend's.
#include "sound/sound.h"

#include <cstring>
#include <new>
#include <string_view>

#include "backend.h"
#include "wave.h"

namespace sound {

int sound_enabled = 1;

namespace {

// Longer than any path either system hands out for a program.
constexpr std::size_t PATH_CAPACITY = 4096;
constexpr std::uint32_t BUFFER_DESCRIPTION_SIZE = 36;
// Frequency, pan and volume control; the sound goes on while the host window has no focus.
constexpr std::uint32_t BUFFER_FLAGS = 0x80E0;

void switch_off() { sound_enabled = 0; }

// Where a path's folder ends: after its last separator, or after a drive ("C:fs9.exe").
std::size_t folder_length(std::string_view path) {
  const std::size_t last = path.find_last_of("/\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

// A device call on a live buffer. A failed call leaves the module without sound, and the
// buffer is let go rather than left for a release that would find the handle empty.
template <typename Call>
int buffer_call(BufferHandle& buffer, Call call) {
  if (sound_enabled == 0 || buffer == nullptr) return 0;
  if (call(buffer)) return 1;
  switch_off();
  backend::release_buffer(buffer);
  buffer = nullptr;
  return 0;
}

// An opened image: the resource or file it is read from, and the reader over it. Both go back
// once the samples are read, before the device is asked for anything, or on any way out.
struct Image {
  backend::Resource resource;
  backend::RiffHandle riff = nullptr;
  std::uint32_t size = 0;

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() { close(); }

  void close() {
    if (riff != nullptr) backend::riff_close(riff);
    riff = nullptr;
    if (resource.bytes != nullptr) backend::release_resource(resource);
    resource = {};
  }
};

// The buffer's memory takes the samples whole, and playing starts at the beginning.
bool fill(BufferHandle buffer, const detail::WaveSamples& samples) {
  backend::Region first, second;
  if (!backend::lock(buffer, 0, samples.size, first, second)) return false;
  if (std::uint64_t{first.size} + second.size != samples.size) {
    backend::unlock(buffer, first, second);
    return false;
  }
  std::memcpy(first.bytes, samples.data.get(), first.size);
  if (second.size > 0) std::memcpy(second.bytes, samples.data.get() + first.size, second.size);
  return backend::unlock(buffer, first, second) && backend::set_position(buffer, 0);
}

// Steps common to both loads, once the image is open: read it, make the buffer, fill it.
std::uint32_t load(DeviceHandle device, BufferHandle& buffer, Image& image,
                   std::uint32_t resource_id) {
  detail::WaveSamples samples;
  const bool read = image.riff != nullptr && detail::read_wave(image.riff, image.size, samples);
  image.close();
  if (!read || device == nullptr) {
    switch_off();
    return 0;
  }
  const backend::BufferRequest request = {BUFFER_DESCRIPTION_SIZE, BUFFER_FLAGS, samples.size,
                                          samples.format, resource_id};
  const BufferHandle made = backend::create_buffer(device, request);
  if (made == nullptr) {
    switch_off();
    return 0;
  }
  if (!fill(made, samples)) {
    backend::release_buffer(made);
    switch_off();
    return 0;
  }
  // The sample memory goes with `samples`: the buffer holds its own copy now.
  buffer = made;
  return samples.size;
}

}  // namespace

int host_kind() {
  char path[PATH_CAPACITY];
  const std::size_t length = backend::host_program_path(path, sizeof path);
  std::string_view name = std::string_view(path, length).substr(folder_length({path, length}));
  name = name.substr(0, name.find_last_of('.'));
  if (name.size() >= 4 && name[3] == '2') return 4;
  if (name.size() >= 1 && name[0] == 'C') return 2;
  if (name.size() >= 3 && name[2] == '2') return 3;
  return 1;
}

WindowHandle find_host_window() {
  const int kind = host_kind();
  return backend::find_window(kind == 2 || kind == 4 ? "MSCFSMAIN" : "FS98MAIN");
}

int sound_create_device(WindowHandle window, DeviceHandle& device) {
  device = nullptr;
  // Without the host's window there is nothing to bind the device to. Some systems would
  // accept an empty window here; refusing it makes every build fail alike.
  if (window == nullptr) {
    switch_off();
    return 0;
  }
  const DeviceHandle made = backend::create_device();
  if (made == nullptr) {
    switch_off();
    return 0;
  }
  if (!backend::set_normal_cooperation(made, window)) {
    backend::release_device(made);
    switch_off();
    return 0;
  }
  device = made;
  return 1;
}

std::uint32_t sound_load_resource(DeviceHandle device, BufferHandle& buffer, std::uint32_t id,
                                  std::uintptr_t module) {
  if (sound_enabled == 0) return 0;
  buffer = nullptr;
  Image image;
  if (!backend::find_wave_resource(module, static_cast<std::uint16_t>(id & 0xFFFF),
                                   image.resource)) {
    switch_off();
    return 0;
  }
  image.size = image.resource.size;
  image.riff = backend::riff_open_memory(image.resource.bytes, image.size);
  return load(device, buffer, image, id & 0xFFFF);
}

std::uint32_t sound_load_file(DeviceHandle device, BufferHandle& buffer, const char* file_name) {
  if (sound_enabled == 0) return 0;
  buffer = nullptr;
  Image image;
  image.riff = file_name != nullptr ? backend::riff_open_file(file_name, image.size) : nullptr;
  if (image.riff == nullptr) {
    switch_off();
    return 0;
  }
  return load(device, buffer, image, 0);
}

std::unique_ptr<char[]> host_file_path(const char* file_name) {
  if (file_name == nullptr) return nullptr;
  char path[PATH_CAPACITY];
  const std::size_t length = backend::host_program_path(path, sizeof path);
  if (length == 0) return nullptr;
  const std::size_t folder = folder_length({path, length});
  const std::size_t name = std::strlen(file_name);
  std::unique_ptr<char[]> text(new (std::nothrow) char[folder + name + 1]);
  if (text == nullptr) return nullptr;
  std::memcpy(text.get(), path, folder);
  std::memcpy(text.get() + folder, file_name, name + 1);
  return text;
}

int sound_play(BufferHandle& buffer, std::uint32_t flags) {
  return buffer_call(buffer, [&](BufferHandle b) {
    bool playing = false;
    if (!backend::is_playing(b, playing)) return false;
    // A click that comes while its sound still rings lets it ring on, rather than chop it.
    if (!playing && !backend::play(b, (flags & PLAY_LOOPING) != 0)) return false;
    backend::report_play(b);
    return true;
  });
}

int sound_stop(BufferHandle& buffer) { return buffer_call(buffer, backend::stop); }

int sound_is_playing(BufferHandle& buffer) {
  bool playing = false;
  return buffer_call(buffer, [&](BufferHandle b) { return backend::is_playing(b, playing); }) &&
         playing;
}

std::uint32_t sound_get_position(BufferHandle& buffer) {
  std::uint32_t position = 0;
  return buffer_call(buffer, [&](BufferHandle b) { return backend::get_position(b, position); })
             ? position
             : 0;
}

int sound_set_position(BufferHandle& buffer, std::uint32_t position) {
  return buffer_call(buffer, [&](BufferHandle b) { return backend::set_position(b, position); });
}

std::int32_t sound_get_volume(BufferHandle& buffer) {
  std::int32_t volume = 0;
  return buffer_call(buffer, [&](BufferHandle b) { return backend::get_volume(b, volume); })
             ? volume
             : 0;
}

int sound_set_volume(BufferHandle& buffer, std::int32_t volume) {
  return buffer_call(buffer, [&](BufferHandle b) { return backend::set_volume(b, volume); });
}

std::int32_t sound_get_pan(BufferHandle& buffer) {
  std::int32_t pan = 0;
  return buffer_call(buffer, [&](BufferHandle b) { return backend::get_pan(b, pan); }) ? pan : 0;
}

int sound_set_pan(BufferHandle& buffer, std::int32_t pan) {
  return buffer_call(buffer, [&](BufferHandle b) { return backend::set_pan(b, pan); });
}

std::uint32_t sound_get_frequency(BufferHandle& buffer) {
  std::uint32_t frequency = 0;
  return buffer_call(buffer, [&](BufferHandle b) { return backend::get_frequency(b, frequency); })
             ? frequency
             : 0;
}

int sound_set_frequency(BufferHandle& buffer, std::uint32_t frequency) {
  return buffer_call(buffer, [&](BufferHandle b) { return backend::set_frequency(b, frequency); });
}

void sound_release_buffer(BufferHandle& buffer) {
  if (buffer == nullptr) return;
  backend::release_buffer(buffer);
  buffer = nullptr;
}

void sound_release_device(DeviceHandle& device) {
  if (device == nullptr) return;
  backend::release_device(device);
  device = nullptr;
}

}  // namespace sound
