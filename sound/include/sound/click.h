// What every clicking gauge does with the sound library, in one place: at service 2 it finds
// the host window, creates its device and loads its "WAVE" resource; a click that operates the
// control plays it once, after the control's key event; at service 12 it releases the buffer,
// then the device.
//
// A gauge's sound is module-level state shared by every placed copy of the gauge. The first
// copy's install acquires it and the last copy's kill releases it, so a second copy on another
// window neither leaks the first one's device nor silences it by going away first.
#pragma once

#include <cstdint>

#include "sound/sound.h"

namespace sound {

struct ClickSound {
  DeviceHandle device = nullptr;
  BufferHandle buffer = nullptr;
  std::uint32_t installs = 0;

  // Service 2 (extra data: the module's resource handle) sets the sound up from the module's
  // "WAVE" resource `wave`; service 12 releases it; other services are ignored.
  void on_service(std::int32_t service, std::uintptr_t extra, std::uint32_t wave);
  // Once, from where it is; sound_play's result.
  int play();

  // The two halves of on_service. install returns the sample bytes loaded: 0 on failure, or
  // when an earlier copy's install holds the sound already.
  std::uint32_t install(std::uint32_t wave, std::uintptr_t module);
  void kill();
};

}  // namespace sound
