// The system calls under the sound library, one set per build: DirectSound, the multimedia file
// reader, resources and windows on Windows (windows_system.cpp); the platform services on Linux
// (linux_system.cpp, linux_riff.cpp). They report success and nothing else: the switch, the
// handles and every decision belong to the shared code (sound.cpp, wave.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound.h"

namespace sound::backend {

// The host program's full path, terminated, in `path`; its length, or 0.
std::size_t host_program_path(char* path, std::size_t capacity);
WindowHandle find_window(const char* class_name);

DeviceHandle create_device();
bool set_normal_cooperation(DeviceHandle device, WindowHandle window);
void release_device(DeviceHandle device);

// A module's resource of type "WAVE", held in memory from find to release.
struct Resource {
  const void* bytes = nullptr;
  std::uint32_t size = 0;
  void* held = nullptr;  // what the system wants back at release, if anything
};
bool find_wave_resource(std::uintptr_t module, std::uint16_t id, Resource& resource);
void release_resource(Resource& resource);

// RIFF navigation over an image in memory or a file.
using RiffHandle = struct RiffObject*;
struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::uint32_t form = 0;
  std::uint32_t data_offset = 0;  // of the data; for RIFF, of its form type
};
// Null when it cannot be opened; a file's size in bytes goes to `image_size`.
RiffHandle riff_open_memory(const void* bytes, std::uint32_t image_size);
RiffHandle riff_open_file(const char* name, std::uint32_t& image_size);
// The next "RIFF" of `form` from the current position; the position is then past the form.
bool riff_descend_form(RiffHandle riff, Chunk& chunk, std::uint32_t form);
// The next chunk `id` within `parent` from the current position; the position is then at its
// data.
bool riff_descend(RiffHandle riff, Chunk& chunk, const Chunk& parent, std::uint32_t id);
bool riff_seek(RiffHandle riff, std::uint32_t offset);
// Bytes read into `out`, at most `size`; fewer at the end of the image.
std::uint32_t riff_read(RiffHandle riff, void* out, std::uint32_t size);
void riff_close(RiffHandle riff);

// The system's PCM wave format record.
struct WaveFormat {
  std::uint16_t format_tag;
  std::uint16_t channels;
  std::uint32_t samples_per_second;
  std::uint32_t average_bytes_per_second;
  std::uint16_t block_align;
  std::uint16_t bits_per_sample;
  std::uint16_t extra_size;
};

// A secondary buffer as the system's buffer description asks for it. `resource_id` is what the
// sound came from (0 for a file), for a host that watches plays.
struct BufferRequest {
  std::uint32_t description_size;
  std::uint32_t flags;
  std::uint32_t bytes;
  WaveFormat format;
  std::uint32_t resource_id;
};
BufferHandle create_buffer(DeviceHandle device, const BufferRequest& request);

struct Region {
  void* bytes = nullptr;
  std::uint32_t size = 0;
};
bool lock(BufferHandle buffer, std::uint32_t offset, std::uint32_t size, Region& first,
          Region& second);
bool unlock(BufferHandle buffer, const Region& first, const Region& second);
bool play(BufferHandle buffer, bool looping);
bool stop(BufferHandle buffer);
bool is_playing(BufferHandle buffer, bool& playing);
bool get_position(BufferHandle buffer, std::uint32_t& position);
bool set_position(BufferHandle buffer, std::uint32_t position);
bool get_volume(BufferHandle buffer, std::int32_t& volume);
bool set_volume(BufferHandle buffer, std::int32_t volume);
bool get_pan(BufferHandle buffer, std::int32_t& pan);
bool set_pan(BufferHandle buffer, std::int32_t pan);
bool get_frequency(BufferHandle buffer, std::uint32_t& frequency);
bool set_frequency(BufferHandle buffer, std::uint32_t frequency);
void release_buffer(BufferHandle buffer);

// A play the module asked for, told to a host that watches (the Linux bench); nothing on
// Windows, where nobody can.
void report_play(BufferHandle buffer);

}  // namespace sound::backend
