// The sound library's system calls on Linux: the platform services.
#include "backend.h"
#include "platform/host_window.h"
#include "platform/resources.h"
#include "platform/sound_device.h"

namespace sound::backend {
namespace {

// A handle is the platform object's own pointer under an opaque type, so the cast back holds only
// for what create_device returned. There is no null check here: callers must pass a live handle.
platform::SoundDevice* device_of(DeviceHandle device) {
  return reinterpret_cast<platform::SoundDevice*>(device);
}

// The same for buffers, whose handles come from create_buffer.
platform::SoundBuffer* buffer_of(BufferHandle buffer) {
  return reinterpret_cast<platform::SoundBuffer*>(buffer);
}

}  // namespace

std::size_t host_program_path(char* path, std::size_t capacity) {
  return platform::host_program_path(path, capacity);
}

WindowHandle find_window(const char* class_name) {
  return reinterpret_cast<WindowHandle>(platform::find_window(class_name));
}

DeviceHandle create_device() {
  // A null pointer stays null through the cast, so the caller can test the handle for failure.
  return reinterpret_cast<DeviceHandle>(platform::create_sound_device());
}

bool set_normal_cooperation(DeviceHandle device, WindowHandle window) {
  // Turns the window back into the platform's type, undoing the cast made in find_window.
  return device_of(device)->set_cooperative_level(reinterpret_cast<platform::WindowHandle>(window),
                                                  platform::COOPERATIVE_NORMAL);
}

void release_device(DeviceHandle device) { device_of(device)->release(); }

bool find_wave_resource(std::uintptr_t module, std::uint16_t id, Resource& resource) {
  const platform::ResourceBytes found = platform::find_resource(module, "WAVE", id);
  // Resource keeps its size in 32 bits; without this test a size of 4294967297 would be narrowed
  // to 1. On failure the caller's record is left as it was.
  if (found.data == nullptr || found.size > UINT32_MAX) return false;
  // The section is read in place: there is nothing to hold.
  resource = {found.data, static_cast<std::uint32_t>(found.size), nullptr};
  return true;
}

// Only clears the record, since the bytes belong to the module's section and nothing was allocated
// for them.
void release_resource(Resource& resource) { resource = {}; }

BufferHandle create_buffer(DeviceHandle device, const BufferRequest& request) {
  const platform::WaveFormat format = {
      request.format.format_tag,         request.format.channels,
      request.format.samples_per_second, request.format.average_bytes_per_second,
      request.format.block_align,        request.format.bits_per_sample,
      request.format.extra_size};
  // The description points at the local format above, so it is good only for the duration of the
  // call. The resource id travels beside it as a separate argument.
  const platform::BufferDescription description = {request.description_size, request.flags,
                                                   request.bytes, &format};
  return reinterpret_cast<BufferHandle>(
      device_of(device)->create_buffer(description, request.resource_id));
}

bool lock(BufferHandle buffer, std::uint32_t offset, std::uint32_t size, Region& first,
          Region& second) {
  // The platform fills both regions in place; unlock hands the same pointers and sizes back in the
  // same order.
  return buffer_of(buffer)->lock(offset, size, &first.bytes, &first.size, &second.bytes,
                                 &second.size);
}

bool unlock(BufferHandle buffer, const Region& first, const Region& second) {
  return buffer_of(buffer)->unlock(first.bytes, first.size, second.bytes, second.size);
}

bool play(BufferHandle buffer, bool looping) {
  return buffer_of(buffer)->play(looping ? platform::PLAY_LOOPING : 0);
}

bool stop(BufferHandle buffer) { return buffer_of(buffer)->stop(); }

bool is_playing(BufferHandle buffer, bool& playing) {
  std::uint32_t status = 0;
  // When the status cannot be had, playing keeps its old value, so callers should look at the
  // result first.
  if (!buffer_of(buffer)->status(&status)) return false;
  // The status is a word of flags, so the playing bit is masked out rather than the whole word
  // compared.
  playing = (status & platform::STATUS_PLAYING) != 0;
  return true;
}

bool get_position(BufferHandle buffer, std::uint32_t& position) {
  return buffer_of(buffer)->position(&position);
}

bool set_position(BufferHandle buffer, std::uint32_t position) {
  return buffer_of(buffer)->set_position(position);
}

bool get_volume(BufferHandle buffer, std::int32_t& volume) {
  return buffer_of(buffer)->volume(&volume);
}

bool set_volume(BufferHandle buffer, std::int32_t volume) {
  return buffer_of(buffer)->set_volume(volume);
}

bool get_pan(BufferHandle buffer, std::int32_t& pan) { return buffer_of(buffer)->pan(&pan); }

bool set_pan(BufferHandle buffer, std::int32_t pan) { return buffer_of(buffer)->set_pan(pan); }

bool get_frequency(BufferHandle buffer, std::uint32_t& frequency) {
  return buffer_of(buffer)->frequency(&frequency);
}

bool set_frequency(BufferHandle buffer, std::uint32_t frequency) {
  return buffer_of(buffer)->set_frequency(frequency);
}

// Ends the object through its own release, not delete. The handle comes by value, so the caller's
// copy still holds the old pointer and must be emptied there.
void release_buffer(BufferHandle buffer) { buffer_of(buffer)->release(); }

// Dereferences the handle, so it has to be called while the buffer still exists, before any
// release.
void report_play(BufferHandle buffer) { platform::report_play(*buffer_of(buffer)); }

}  // namespace sound::backend
