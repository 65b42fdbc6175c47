#include "platform/sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <type_traits>
#include <vector>

#include "platform/failures.h"

namespace platform {
namespace {

// OpenAL is loaded with the first device: a command of the bench that plays no sound does not pay
// for starting it and the libraries behind it. The calls below stand for its functions.
struct OpenAl {
  LPALCOPENDEVICE alcOpenDevice;
  LPALCCLOSEDEVICE alcCloseDevice;
  LPALCCREATECONTEXT alcCreateContext;
  LPALCDESTROYCONTEXT alcDestroyContext;
  LPALCMAKECONTEXTCURRENT alcMakeContextCurrent;
  LPALGETERROR alGetError;
  LPALGENSOURCES alGenSources;
  LPALDELETESOURCES alDeleteSources;
  LPALGENBUFFERS alGenBuffers;
  LPALDELETEBUFFERS alDeleteBuffers;
  LPALBUFFERDATA alBufferData;
  LPALSOURCEI alSourcei;
  LPALSOURCEF alSourcef;
  LPALSOURCE3F alSource3f;
  LPALGETSOURCEI alGetSourcei;
  LPALSOURCEPLAY alSourcePlay;
  LPALSOURCESTOP alSourceStop;
};

const OpenAl* load_openal() {
  static const OpenAl* loaded = []() -> const OpenAl* {
    void* library = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static OpenAl al;
    bool complete = true;
    auto get = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      complete = complete && function != nullptr;
    };
    get(al.alcOpenDevice, "alcOpenDevice");
    get(al.alcCloseDevice, "alcCloseDevice");
    get(al.alcCreateContext, "alcCreateContext");
    get(al.alcDestroyContext, "alcDestroyContext");
    get(al.alcMakeContextCurrent, "alcMakeContextCurrent");
    get(al.alGetError, "alGetError");
    get(al.alGenSources, "alGenSources");
    get(al.alDeleteSources, "alDeleteSources");
    get(al.alGenBuffers, "alGenBuffers");
    get(al.alDeleteBuffers, "alDeleteBuffers");
    get(al.alBufferData, "alBufferData");
    get(al.alSourcei, "alSourcei");
    get(al.alSourcef, "alSourcef");
    get(al.alSource3f, "alSource3f");
    get(al.alGetSourcei, "alGetSourcei");
    get(al.alSourcePlay, "alSourcePlay");
    get(al.alSourceStop, "alSourceStop");
    return complete ? &al : nullptr;
  }();
  return loaded;
}

// Called only once load_openal has given the functions: every call follows an open device.
const OpenAl& al() { return *load_openal(); }
ALenum alGetError() { return al().alGetError(); }
void alGenSources(ALsizei n, ALuint* sources) { al().alGenSources(n, sources); }
void alDeleteSources(ALsizei n, const ALuint* sources) { al().alDeleteSources(n, sources); }
void alGenBuffers(ALsizei n, ALuint* buffers) { al().alGenBuffers(n, buffers); }
void alDeleteBuffers(ALsizei n, const ALuint* buffers) { al().alDeleteBuffers(n, buffers); }
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei rate) {
  al().alBufferData(buffer, format, data, size, rate);
}
void alSourcei(ALuint source, ALenum what, ALint value) { al().alSourcei(source, what, value); }
void alSourcef(ALuint source, ALenum what, ALfloat value) { al().alSourcef(source, what, value); }
void alSource3f(ALuint source, ALenum what, ALfloat x, ALfloat y, ALfloat z) {
  al().alSource3f(source, what, x, y, z);
}
void alGetSourcei(ALuint source, ALenum what, ALint* value) {
  al().alGetSourcei(source, what, value);
}
void alSourcePlay(ALuint source) { al().alSourcePlay(source); }
void alSourceStop(ALuint source) { al().alSourceStop(source); }

// One OpenAL device and context serve every device object, as one sound card serves every
// program's device objects on Windows; OpenAL has one current context per process anyway. It
// opens with the first device object and stays open until the process ends: closing it waits
// for the mixer (some 12 ms), which a host that installs and kills gauges all the time would
// pay at every window it closes. The wave-file backend completes its file then.
struct Engine {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
};

Engine engine;

// Registered with atexit once OpenAL is loaded, so that it runs before OpenAL's own clean-up,
// which comes with the loaded libraries' at the very end of exit.
void close_engine() {
  if (engine.context == nullptr) return;
  al().alcMakeContextCurrent(nullptr);
  al().alcDestroyContext(engine.context);
  al().alcCloseDevice(engine.device);
  engine = {};
}
std::size_t live_objects = 0;
PlayObserver play_observer = nullptr;
void* play_observer_context = nullptr;

bool open_engine() {
  if (engine.context != nullptr) return true;
  if (load_openal() == nullptr) return false;
  ALCdevice* device = al().alcOpenDevice(nullptr);
  if (device == nullptr) return false;
  ALCcontext* context = al().alcCreateContext(device, nullptr);
  if (context == nullptr || al().alcMakeContextCurrent(context) == ALC_FALSE) {
    if (context != nullptr) al().alcDestroyContext(context);
    al().alcCloseDevice(device);
    return false;
  }
  engine.device = device;
  engine.context = context;
  static const bool closed_at_exit = std::atexit(close_engine) == 0;
  (void)closed_at_exit;
  return true;
}

// Hundredths of a decibel to a linear gain; the bottom of the scale is silence.
double gain_of(std::int32_t level) {
  return level <= VOLUME_SILENT ? 0.0 : std::pow(10.0, level / 2000.0);
}

bool valid_format(const WaveFormat* f) {
  return f != nullptr && f->format_tag == WAVE_FORMAT_PCM &&
         (f->channels == 1 || f->channels == 2) &&
         (f->bits_per_sample == 8 || f->bits_per_sample == 16) &&
         f->block_align == f->channels * f->bits_per_sample / 8 &&
         f->samples_per_second >= FREQUENCY_MIN && f->samples_per_second <= FREQUENCY_MAX &&
         f->average_bytes_per_second == f->samples_per_second * f->block_align;
}

ALenum al_format(const WaveFormat& f) {
  if (f.channels == 1) return f.bits_per_sample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return f.bits_per_sample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

constexpr std::uint32_t KNOWN_FLAGS =
    CONTROL_FREQUENCY | CONTROL_PAN | CONTROL_VOLUME | GLOBAL_FOCUS;

class Buffer final : public SoundBuffer {
 public:
  Buffer(const BufferDescription& description, std::uint32_t resource_id)
      : flags_(description.flags),
        format_(*description.format),
        memory_(description.bytes, format_.bits_per_sample == 8 ? 0x80 : 0x00),
        resource_id_(resource_id),
        frequency_(format_.samples_per_second) {}

  ~Buffer() {
    if (source_ != 0) {
      alSourceStop(source_);
      alDeleteSources(1, &source_);
    }
    if (al_buffer_ != 0) alDeleteBuffers(1, &al_buffer_);
  }

  bool open() {
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
      source_ = 0;
      return false;
    }
    alGenBuffers(1, &al_buffer_);
    if (alGetError() != AL_NO_ERROR) {
      al_buffer_ = 0;
      return false;
    }
    // Heard as the system plays a secondary buffer: from straight ahead, never fading with
    // distance; pan moves it left or right.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    apply_pan();
    return upload();
  }

  bool lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* first_bytes,
            void** second, std::uint32_t* second_bytes) override {
    const std::uint32_t size = static_cast<std::uint32_t>(memory_.size());
    if (locked_ || first == nullptr || first_bytes == nullptr || offset >= size || bytes == 0 ||
        bytes > size) {
      return false;
    }
    const std::uint32_t head = bytes < size - offset ? bytes : size - offset;
    if (head < bytes && (second == nullptr || second_bytes == nullptr)) return false;
    *first = memory_.data() + offset;
    *first_bytes = head;
    if (second != nullptr) *second = head < bytes ? memory_.data() : nullptr;
    if (second_bytes != nullptr) *second_bytes = bytes - head;
    lock_ = {*first, head, head < bytes ? memory_.data() : nullptr, bytes - head};
    locked_ = true;
    return true;
  }

  bool unlock(void* first, std::uint32_t first_bytes, void* second,
              std::uint32_t second_bytes) override {
    if (!locked_ || first != lock_.first || first_bytes > lock_.first_bytes ||
        (second_bytes > 0 && (second != lock_.second || second_bytes > lock_.second_bytes))) {
      return false;
    }
    locked_ = false;
    return upload();
  }

  bool play(std::uint32_t flags) override {
    looping_ = (flags & PLAY_LOOPING) != 0;
    alGetError();
    alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
    if (playing()) return ok();
    // A stopped source takes the offset when it starts.
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(start_));
    alSourcePlay(source_);
    // A one-shot that runs to its end is back at its start, as the system's buffers are; a
    // stop records where it was.
    start_ = 0;
    return ok();
  }

  bool stop() override {
    alGetError();
    if (playing()) {
      ALint offset = 0;
      alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
      alSourceStop(source_);
      start_ = static_cast<std::uint32_t>(offset);
    }
    return ok();
  }

  bool status(std::uint32_t* status) override {
    if (status == nullptr) return false;
    alGetError();
    const bool on = playing();
    *status = on ? STATUS_PLAYING | (looping_ ? STATUS_LOOPING : 0u) : 0u;
    return ok();
  }

  bool position(std::uint32_t* position) override {
    if (position == nullptr) return false;
    alGetError();
    if (playing()) {
      ALint offset = 0;
      alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
      *position = static_cast<std::uint32_t>(offset);
    } else {
      *position = start_;
    }
    return ok();
  }

  bool set_position(std::uint32_t position) override {
    if (position >= memory_.size()) return false;
    position -= position % format_.block_align;
    alGetError();
    if (playing()) {
      alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(position));
    } else {
      start_ = position;
    }
    return ok();
  }

  bool volume(std::int32_t* volume) override {
    if (volume == nullptr || (flags_ & CONTROL_VOLUME) == 0) return false;
    *volume = volume_;
    return true;
  }

  bool set_volume(std::int32_t volume) override {
    if ((flags_ & CONTROL_VOLUME) == 0 || volume < VOLUME_SILENT || volume > VOLUME_FULL) {
      return false;
    }
    volume_ = volume;
    alGetError();
    alSourcef(source_, AL_GAIN, static_cast<ALfloat>(gain_of(volume)));
    return ok();
  }

  bool pan(std::int32_t* pan) override {
    if (pan == nullptr || (flags_ & CONTROL_PAN) == 0) return false;
    *pan = pan_;
    return true;
  }

  bool set_pan(std::int32_t pan) override {
    if ((flags_ & CONTROL_PAN) == 0 || pan < PAN_LEFT || pan > PAN_RIGHT) return false;
    pan_ = pan;
    alGetError();
    apply_pan();
    return ok();
  }

  bool frequency(std::uint32_t* frequency) override {
    if (frequency == nullptr || (flags_ & CONTROL_FREQUENCY) == 0) return false;
    *frequency = frequency_;
    return true;
  }

  bool set_frequency(std::uint32_t frequency) override {
    if ((flags_ & CONTROL_FREQUENCY) == 0) return false;
    if (frequency == FREQUENCY_ORIGINAL) frequency = format_.samples_per_second;
    if (frequency < FREQUENCY_MIN || frequency > FREQUENCY_MAX) return false;
    frequency_ = frequency;
    alGetError();
    alSourcef(source_, AL_PITCH,
              static_cast<ALfloat>(static_cast<double>(frequency) / format_.samples_per_second));
    return ok();
  }

  std::uint32_t resource_id() const override { return resource_id_; }

  void release() override {
    delete this;
    --live_objects;
  }

 private:
  struct Locked {
    void* first = nullptr;
    std::uint32_t first_bytes = 0;
    void* second = nullptr;
    std::uint32_t second_bytes = 0;
  };

  static bool ok() { return alGetError() == AL_NO_ERROR; }

  bool playing() const {
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  // The buffer's memory to the device. OpenAL does not change a buffer a source holds, so the
  // source lets go of it for the copy, and a sound that was playing goes on where it was.
  bool upload() {
    alGetError();
    const bool was_playing = playing();
    ALint offset = 0;
    if (was_playing) {
      alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
      alSourceStop(source_);
    }
    alSourcei(source_, AL_BUFFER, 0);
    alBufferData(al_buffer_, al_format(format_), memory_.data(),
                 static_cast<ALsizei>(memory_.size()),
                 static_cast<ALsizei>(format_.samples_per_second));
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(al_buffer_));
    if (was_playing) {
      alSourcei(source_, AL_BYTE_OFFSET, offset);
      alSourcePlay(source_);
    }
    return ok();
  }

  // OpenAL pans a mono source by its direction; the system attenuates the far channel by the
  // pan's hundredths of a decibel. The direction is the one whose channel ratio is the same.
  // A stereo sound keeps its channels.
  void apply_pan() {
    if (format_.channels != 1) {
      alSource3f(source_, AL_POSITION, 0.0f, 0.0f, -1.0f);
      return;
    }
    const double left = pan_ > 0 ? gain_of(-pan_) : 1.0;
    const double right = pan_ < 0 ? gain_of(pan_) : 1.0;
    const double azimuth = 2.0 * (std::atan2(right, left) - std::numbers::pi / 4);
    alSource3f(source_, AL_POSITION, static_cast<ALfloat>(std::sin(azimuth)), 0.0f,
               static_cast<ALfloat>(-std::cos(azimuth)));
  }

  std::uint32_t flags_;
  WaveFormat format_;
  std::vector<unsigned char> memory_;
  std::uint32_t resource_id_;
  std::uint32_t frequency_;
  std::int32_t volume_ = VOLUME_FULL;
  std::int32_t pan_ = 0;
  bool looping_ = false;
  std::uint32_t start_ = 0;  // where the next play starts while the source is not playing
  bool locked_ = false;
  Locked lock_;
  ALuint source_ = 0;
  ALuint al_buffer_ = 0;
};

class Device final : public SoundDevice {
 public:
  bool set_cooperative_level(WindowHandle window, std::uint32_t level) override {
    if (!window_exists(window) || level < COOPERATIVE_NORMAL || level > COOPERATIVE_WRITE_PRIMARY) {
      return false;
    }
    level_ = level;
    return true;
  }

  SoundBuffer* create_buffer(const BufferDescription& d, std::uint32_t resource_id) override {
    if (level_ == 0 || failure_due(Failure::create_buffer)) return nullptr;
    if (d.size != BUFFER_DESCRIPTION_SIZE || (d.flags & ~KNOWN_FLAGS) != 0 ||
        !valid_format(d.format) || d.bytes < BUFFER_BYTES_MIN || d.bytes > BUFFER_BYTES_MAX ||
        d.bytes % d.format->block_align != 0) {
      return nullptr;
    }
    Buffer* buffer = nullptr;
    try {
      buffer = new Buffer(d, resource_id);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    ++live_objects;
    if (!buffer->open()) {
      buffer->release();
      return nullptr;
    }
    return buffer;
  }

  void release() override {
    delete this;
    --live_objects;
  }

 private:
  std::uint32_t level_ = 0;
};

}  // namespace

SoundDevice* create_sound_device() {
  if (failure_due(Failure::create_device) || !open_engine()) return nullptr;
  Device* device = new (std::nothrow) Device;
  if (device == nullptr) return nullptr;
  ++live_objects;
  return device;
}

void set_play_observer(PlayObserver observer, void* context) {
  play_observer = observer;
  play_observer_context = context;
}

void report_play(const SoundBuffer& buffer) {
  if (play_observer != nullptr) play_observer(play_observer_context, buffer.resource_id());
}

std::size_t live_sound_objects() { return live_objects; }

}  // namespace platform
