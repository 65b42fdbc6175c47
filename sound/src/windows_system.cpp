// The sound library's system calls on Windows: DirectSound, the multimedia file reader, the
// module's resources and the host's windows.
#include <windows.h>
// After windows.h, which they build on.
#include <dsound.h>
#include <mmsystem.h>

#include "backend.h"

// Carries out the backend's calls by casting its opaque handles to DirectSound interfaces,
// multimedia file handles and window handles, and by turning each system result into a bool, a
// count or a null handle. It keeps no state of its own, so whatever a create or open call returns
// belongs to the caller until the matching release or close. A load opens a reader over a resource
// or a file, descends through its chunks and reads the samples, then creates, locks and unlocks a
// buffer. Handles are used as given: the null checks are made by the callers.
static_assert(sizeof(DSBUFFERDESC) == 36, "the buffer description the library asks for");

namespace sound::backend {
namespace {

IDirectSound* device_of(DeviceHandle device) { return reinterpret_cast<IDirectSound*>(device); }

IDirectSoundBuffer* buffer_of(BufferHandle buffer) {
  return reinterpret_cast<IDirectSoundBuffer*>(buffer);
}

HMMIO mmio_of(RiffHandle riff) { return reinterpret_cast<HMMIO>(riff); }

// Rebuilds the system's view of a chunk entered earlier, so that it can serve as the parent that
// bounds a search.
MMCKINFO chunk_info(const Chunk& c) {
  MMCKINFO info{};
  info.ckid = c.id;
  info.cksize = c.size;
  info.fccType = c.form;
  info.dwDataOffset = c.data_offset;
  return info;
}

Chunk chunk_of(const MMCKINFO& info) {
  return {info.ckid, info.cksize, info.fccType, info.dwDataOffset};
}

}  // namespace

std::size_t host_program_path(char* path, std::size_t capacity) {
  // Refuses sizes that the cast to DWORD below would cut down.
  if (capacity == 0 || capacity > MAXDWORD) return 0;
  // A null module names the running program, not the library this code may be linked into. With a
  // capacity of 4096, the longest path accepted is 4095 characters plus its terminator.
  const DWORD length = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(capacity));
  // A path that fills the buffer has been cut short.
  if (length == 0 || length >= capacity) return 0;
  return length;
}

// Matches on the class alone, under any title. No match gives a null handle, which
// sound_create_device refuses.
WindowHandle find_window(const char* class_name) {
  return reinterpret_cast<WindowHandle>(FindWindowA(class_name, nullptr));
}

DeviceHandle create_device() {
  IDirectSound* device = nullptr;
  // The null device identifier picks the system's default playback device.
  if (FAILED(DirectSoundCreate(nullptr, &device, nullptr))) return nullptr;
  return reinterpret_cast<DeviceHandle>(device);
}

bool set_normal_cooperation(DeviceHandle device, WindowHandle window) {
  return SUCCEEDED(
      device_of(device)->SetCooperativeLevel(reinterpret_cast<HWND>(window), DSSCL_NORMAL));
}

void release_device(DeviceHandle device) { device_of(device)->Release(); }

// Leaves `resource` untouched on failure, so the caller's Image has no bytes to release. An empty
// resource counts as a failure too.
bool find_wave_resource(std::uintptr_t module, std::uint16_t id, Resource& resource) {
  const HMODULE handle = reinterpret_cast<HMODULE>(module);
  HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(id), "WAVE");
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(handle, found);
  if (loaded == nullptr) return false;
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(handle, found);
  if (bytes == nullptr || size == 0) {
    FreeResource(loaded);
    return false;
  }
  // The loaded handle travels with the bytes because release_resource needs it, not the pointer.
  resource = {bytes, size, loaded};
  return true;
}

void release_resource(Resource& resource) {
  FreeResource(static_cast<HGLOBAL>(resource.held));
  resource = {};
}

// Reads the caller's bytes in place, so they must outlive the reader. That is why Image::close
// closes the reader before it releases the resource.
RiffHandle riff_open_memory(const void* bytes, std::uint32_t image_size) {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  // Opened for reading only: the reader never writes through the pointer.
  info.pchBuffer = static_cast<HPSTR>(const_cast<void*>(bytes));
  info.cchBuffer = static_cast<LONG>(image_size);
  return reinterpret_cast<RiffHandle>(mmioOpenA(nullptr, &info, MMIO_READ));
}

RiffHandle riff_open_file(const char* name, std::uint32_t& image_size) {
  HMMIO file = mmioOpenA(const_cast<LPSTR>(name), nullptr, MMIO_READ | MMIO_ALLOCBUF);
  if (file == nullptr) return nullptr;
  // Seeking to the end yields the file's size. The seek back matters, as the search for the RIFF
  // chunk starts from the current position.
  const LONG size = mmioSeek(file, 0, SEEK_END);
  if (size < 0 || mmioSeek(file, 0, SEEK_SET) != 0) {
    mmioClose(file, 0);
    return nullptr;
  }
  image_size = static_cast<std::uint32_t>(size);
  return reinterpret_cast<RiffHandle>(file);
}

// The offset reported for a RIFF chunk is that of its form type: for a header at 0 it is 8, and
// the first inner chunk stands at 12. Hence the 4 that find_in_form adds.
bool riff_descend_form(RiffHandle riff, Chunk& chunk, std::uint32_t form) {
  MMCKINFO info{};
  info.fccType = form;
  if (mmioDescend(mmio_of(riff), &info, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return false;
  chunk = chunk_of(info);
  return true;
}

// Searches forward from the current position and within the parent, so a caller that wants any
// chunk order must seek back first, as find_in_form does.
bool riff_descend(RiffHandle riff, Chunk& chunk, const Chunk& parent, std::uint32_t id) {
  MMCKINFO within = chunk_info(parent);
  MMCKINFO info{};
  info.ckid = id;
  if (mmioDescend(mmio_of(riff), &info, &within, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
    return false;
  }
  chunk = chunk_of(info);
  return true;
}

bool riff_seek(RiffHandle riff, std::uint32_t offset) {
  return mmioSeek(mmio_of(riff), static_cast<LONG>(offset), SEEK_SET) == static_cast<LONG>(offset);
}

// A failed read comes back as 0 bytes. read_wave compares the count with what it asked for, so it
// refuses a short read and a failed one alike.
std::uint32_t riff_read(RiffHandle riff, void* out, std::uint32_t size) {
  const LONG read = mmioRead(mmio_of(riff), static_cast<HPSTR>(out), static_cast<LONG>(size));
  return read < 0 ? 0 : static_cast<std::uint32_t>(read);
}

void riff_close(RiffHandle riff) { mmioClose(mmio_of(riff), 0); }

BufferHandle create_buffer(DeviceHandle device, const BufferRequest& request) {
  WAVEFORMATEX format{};
  format.wFormatTag = request.format.format_tag;
  format.nChannels = request.format.channels;
  format.nSamplesPerSec = request.format.samples_per_second;
  format.nAvgBytesPerSec = request.format.average_bytes_per_second;
  format.nBlockAlign = request.format.block_align;
  format.wBitsPerSample = request.format.bits_per_sample;
  format.cbSize = request.format.extra_size;
  DSBUFFERDESC description{};
  // The size passed in is 36, which the assertion at the top ties to this structure: four 4-byte
  // fields, a 4-byte pointer and a 16-byte GUID. With 8-byte pointers the assertion would stop the
  // build.
  description.dwSize = request.description_size;
  description.dwFlags = request.flags;
  description.dwBufferBytes = request.bytes;
  description.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(device_of(device)->CreateSoundBuffer(&description, &buffer, nullptr))) return nullptr;
  return reinterpret_cast<BufferHandle>(buffer);
}

bool lock(BufferHandle buffer, std::uint32_t offset, std::uint32_t size, Region& first,
          Region& second) {
  // DWORD and std::uint32_t are distinct types here, so the sizes go through locals rather than
  // straight into the regions. The LONG and DWORD locals in the getters below serve the same
  // purpose.
  DWORD first_size = 0, second_size = 0;
  if (FAILED(buffer_of(buffer)->Lock(offset, size, &first.bytes, &first_size, &second.bytes,
                                     &second_size, 0))) {
    return false;
  }
  first.size = first_size;
  second.size = second_size;
  return true;
}

bool unlock(BufferHandle buffer, const Region& first, const Region& second) {
  return SUCCEEDED(buffer_of(buffer)->Unlock(first.bytes, first.size, second.bytes, second.size));
}

bool play(BufferHandle buffer, bool looping) {
  return SUCCEEDED(buffer_of(buffer)->Play(0, 0, looping ? DSBPLAY_LOOPING : 0));
}

bool stop(BufferHandle buffer) { return SUCCEEDED(buffer_of(buffer)->Stop()); }

bool is_playing(BufferHandle buffer, bool& playing) {
  DWORD status = 0;
  if (FAILED(buffer_of(buffer)->GetStatus(&status))) return false;
  playing = (status & DSBSTATUS_PLAYING) != 0;
  return true;
}

// Reports the play cursor, in bytes from the start of the buffer, and drops the write cursor.
bool get_position(BufferHandle buffer, std::uint32_t& position) {
  DWORD play = 0, write = 0;
  if (FAILED(buffer_of(buffer)->GetCurrentPosition(&play, &write))) return false;
  position = play;
  return true;
}

bool set_position(BufferHandle buffer, std::uint32_t position) {
  return SUCCEEDED(buffer_of(buffer)->SetCurrentPosition(position));
}

bool get_volume(BufferHandle buffer, std::int32_t& volume) {
  LONG value = 0;
  if (FAILED(buffer_of(buffer)->GetVolume(&value))) return false;
  volume = value;
  return true;
}

// The volume is in hundredths of a decibel, from 0 for full volume down to -10000.
bool set_volume(BufferHandle buffer, std::int32_t volume) {
  return SUCCEEDED(buffer_of(buffer)->SetVolume(volume));
}

bool get_pan(BufferHandle buffer, std::int32_t& pan) {
  LONG value = 0;
  if (FAILED(buffer_of(buffer)->GetPan(&value))) return false;
  pan = value;
  return true;
}

// Also in hundredths of a decibel: negative values quieten the right channel, positive ones the
// left, and 0 is the centre.
bool set_pan(BufferHandle buffer, std::int32_t pan) {
  return SUCCEEDED(buffer_of(buffer)->SetPan(pan));
}

bool get_frequency(BufferHandle buffer, std::uint32_t& frequency) {
  DWORD value = 0;
  if (FAILED(buffer_of(buffer)->GetFrequency(&value))) return false;
  frequency = value;
  return true;
}

bool set_frequency(BufferHandle buffer, std::uint32_t frequency) {
  return SUCCEEDED(buffer_of(buffer)->SetFrequency(frequency));
}

void release_buffer(BufferHandle buffer) { buffer_of(buffer)->Release(); }

// sound_play calls this after each successful play, even when the sound was already ringing. There
// is nothing to report on Windows.
void report_play(BufferHandle) {}

}  // namespace sound::backend
