// The sound device on Linux, over OpenAL Soft, with the system's sound device model and units:
// a device object bound to a window at a cooperation level, secondary buffers with their own
// sample memory (lock, copy, unlock), play once or looping, stop, status, play position, volume
// in hundredths of a decibel (0 full, -10000 silent), pan from -10000 (left) to 10000 (right),
// and frequency in Hz. Calls come from one thread at a time, as the host calls its modules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host_window.h"

namespace platform {

// The system's PCM wave format record, field for field.
struct WaveFormat {
  std::uint16_t format_tag;
  std::uint16_t channels;
  std::uint32_t samples_per_second;
  std::uint32_t average_bytes_per_second;
  std::uint16_t block_align;
  std::uint16_t bits_per_sample;
  std::uint16_t extra_size;
};

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// A secondary buffer's description, as the system's record: its size is that record's, 36.
struct BufferDescription {
  std::uint32_t size;
  std::uint32_t flags;
  std::uint32_t bytes;
  const WaveFormat* format;
};

inline constexpr std::uint32_t BUFFER_DESCRIPTION_SIZE = 36;

enum BufferFlag : std::uint32_t {
  CONTROL_FREQUENCY = 0x20,
  CONTROL_PAN = 0x40,
  CONTROL_VOLUME = 0x80,
  GLOBAL_FOCUS = 0x8000,  // plays on while the host window has no focus: always so here
};

enum BufferStatus : std::uint32_t { STATUS_PLAYING = 0x1, STATUS_LOOPING = 0x4 };

inline constexpr std::uint32_t PLAY_LOOPING = 0x1;
inline constexpr std::uint32_t COOPERATIVE_NORMAL = 1;
inline constexpr std::uint32_t COOPERATIVE_WRITE_PRIMARY = 4;

inline constexpr std::int32_t VOLUME_SILENT = -10000;
inline constexpr std::int32_t VOLUME_FULL = 0;
inline constexpr std::int32_t PAN_LEFT = -10000;
inline constexpr std::int32_t PAN_RIGHT = 10000;
inline constexpr std::uint32_t FREQUENCY_ORIGINAL = 0;
inline constexpr std::uint32_t FREQUENCY_MIN = 100;
inline constexpr std::uint32_t FREQUENCY_MAX = 200000;
inline constexpr std::uint32_t BUFFER_BYTES_MIN = 4;
inline constexpr std::uint32_t BUFFER_BYTES_MAX = 0x0FFFFFFF;

// A secondary buffer. Every call returns false where the system's would fail: a control the
// buffer was not created with, a value out of range, a region outside the buffer.
class SoundBuffer {
 public:
  // The region [offset, offset + bytes) of the buffer's memory, wrapping round its end into a
  // second part; the copy reaches the device at unlock, with the same pointers and sizes.
  virtual bool lock(std::uint32_t offset, std::uint32_t bytes, void** first,
                    std::uint32_t* first_bytes, void** second, std::uint32_t* second_bytes) = 0;
  virtual bool unlock(void* first, std::uint32_t first_bytes, void* second,
                      std::uint32_t second_bytes) = 0;
  // From the current position; a buffer still playing plays on (only looping follows `flags`).
  // A one-shot that reaches its end stops with its position back at 0.
  virtual bool play(std::uint32_t flags) = 0;
  // Stops where it is: a later play goes on from there.
  virtual bool stop() = 0;
  virtual bool status(std::uint32_t* status) = 0;
  virtual bool position(std::uint32_t* position) = 0;
  virtual bool set_position(std::uint32_t position) = 0;
  virtual bool volume(std::int32_t* volume) = 0;
  virtual bool set_volume(std::int32_t volume) = 0;
  virtual bool pan(std::int32_t* pan) = 0;
  virtual bool set_pan(std::int32_t pan) = 0;
  virtual bool frequency(std::uint32_t* frequency) = 0;
  virtual bool set_frequency(std::uint32_t frequency) = 0;  // FREQUENCY_ORIGINAL: the format's
  // The sound resource this buffer was loaded from (0: none), for a host that watches plays.
  virtual std::uint32_t resource_id() const = 0;
  virtual void release() = 0;

 protected:
  ~SoundBuffer() = default;
};

class SoundDevice {
 public:
  // Binds the device to an existing window at a level from normal (1) to write-primary (4).
  virtual bool set_cooperative_level(WindowHandle window, std::uint32_t level) = 0;
  // Needs a cooperation level first. The description's size must be 36, its bytes within
  // BUFFER_BYTES_MIN..MAX and a whole number of blocks, its format PCM with 1 or 2 channels of
  // 8 or 16 bits and consistent block and byte rates. Null on failure.
  virtual SoundBuffer* create_buffer(const BufferDescription& description,
                                     std::uint32_t resource_id) = 0;
  // A buffer stays usable after its device is released.
  virtual void release() = 0;

 protected:
  ~SoundDevice() = default;
};

// The default device; null when OpenAL has no device to open (no backend configured, or a
// scripted failure).
SoundDevice* create_sound_device();

// A host that watches its modules' sounds: told of every play a module asks of a buffer, with
// the buffer's resource id, whether the sound starts or was still playing.
using PlayObserver = void (*)(void* context, std::uint32_t resource_id);
void set_play_observer(PlayObserver observer, void* context);
void report_play(const SoundBuffer& buffer);

// Devices and buffers not yet released: what a leak check counts.
std::size_t live_sound_objects();

}  // namespace platform
