// The click-sound library every module carries: short PCM sounds from the module's "WAVE"
// resources (or from files) loaded into secondary buffers of the system's sound device, and
// played. Each module has its own copy, with its own switch.
//
// Failures are silent and module-wide: any failing sound operation switches the module's sound
// off, and from then on every one but device creation and the releases does nothing and fails,
// until the module is unloaded. A failing operation leaves nothing behind: whatever device or
// buffer it had made is released, and the caller's handle is empty. The host queries
// (host_kind, find_host_window, host_file_path) touch no sound object and ignore the switch.
#pragma once

#include <cstdint>
#include <memory>

namespace sound {

// Handles of system objects, opaque to the gauges; null is none. A window is the host's main
// window; a device and a buffer belong to the gauge that made them.
using WindowHandle = struct WindowObject*;
using DeviceHandle = struct DeviceObject*;
using BufferHandle = struct BufferObject*;

// 1 when the module is loaded; 0 once any sound operation has failed.
extern int sound_enabled;

// sound_play's flags.
inline constexpr std::uint32_t PLAY_LOOPING = 0x1;

// Which host program runs the module, from its file name without folder and extension: 4 when
// its fourth character is '2', else 2 when its first is 'C', else 3 when its third is '2',
// else 1 (also when the name cannot be had).
int host_kind();

// The host's main window: class "MSCFSMAIN" for kinds 2 and 4, "FS98MAIN" for 1 and 3,
// whatever its title. Null when there is none.
WindowHandle find_host_window();

// The default sound device at the normal cooperation level, bound to `window`, in `device`.
// Runs even while the switch is off. 1 on success; 0, with `device` empty, on failure (no
// window, no device, or the level refused).
int sound_create_device(WindowHandle window, DeviceHandle& device);

// The "WAVE" resource `id` (its low 16 bits) of the module whose resource handle is `module`
// (what service 2 passes), or the file `file_name`, into a new buffer of `device` in `buffer`,
// at position 0. The image is a RIFF of form "WAVE" with a PCM "fmt " chunk and a "data" chunk,
// in any order among other chunks. Returns the number of sample bytes, or 0 on failure; while
// the switch is off, 0 with `buffer` untouched. `buffer` should be empty (released) first: a
// load replaces the handle, it does not release what it held.
std::uint32_t sound_load_resource(DeviceHandle device, BufferHandle& buffer, std::uint32_t id,
                                  std::uintptr_t module);
std::uint32_t sound_load_file(DeviceHandle device, BufferHandle& buffer, const char* file_name);

// A new text: the drive and folder of the host program followed by `file_name`; null when the
// host program's path cannot be had.
std::unique_ptr<char[]> host_file_path(const char* file_name);

// Buffer operations. Each returns 0 at once while the switch is off or the handle is empty;
// a device call that fails switches sound off, releases the buffer and empties the handle.
//
// Plays from the current position, looping when `flags` has PLAY_LOOPING. A buffer still
// playing is not restarted; a one-shot that has finished plays again from its start.
int sound_play(BufferHandle& buffer, std::uint32_t flags);
int sound_stop(BufferHandle& buffer);
int sound_is_playing(BufferHandle& buffer);
// Getters return 0 on failure. Positions are bytes; volume is in hundredths of a decibel (0
// full, -10000 silent), pan from -10000 (left) to 10000 (right), frequency in Hz (setting 0
// restores the sound's own).
std::uint32_t sound_get_position(BufferHandle& buffer);
int sound_set_position(BufferHandle& buffer, std::uint32_t position);
std::int32_t sound_get_volume(BufferHandle& buffer);
int sound_set_volume(BufferHandle& buffer, std::int32_t volume);
std::int32_t sound_get_pan(BufferHandle& buffer);
int sound_set_pan(BufferHandle& buffer, std::int32_t pan);
std::uint32_t sound_get_frequency(BufferHandle& buffer);
int sound_set_frequency(BufferHandle& buffer, std::uint32_t frequency);

// Release a non-empty handle's object and empty it, whether sound is on or off (a device made
// while it was on must not outlive the gauge because a later failure switched it off). An
// empty handle: nothing. Release a device's buffers before the device.
void sound_release_buffer(BufferHandle& buffer);
void sound_release_device(DeviceHandle& device);

}  // namespace sound
