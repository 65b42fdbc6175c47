/*
 * Counts the installs of a sound, so that the first makes its device and buffer and the last kill
 * releases them.
 */
#include "sound/click.h"

#include "frame/records.h"

namespace sound {

void ClickSound::on_service(std::int32_t service, std::uintptr_t extra, std::uint32_t wave) {
  if (service == gauge::SERVICE_PRE_INSTALL) install(wave, extra);
  if (service == gauge::SERVICE_PRE_KILL) kill();
}

int ClickSound::play() { return sound_play(buffer, 0); }

std::uint32_t ClickSound::install(std::uint32_t wave, std::uintptr_t module) {
  if (installs++ > 0) return 0;
  sound_create_device(find_host_window(), device);
  return sound_load_resource(device, buffer, wave, module);
}

void ClickSound::kill() {
  // The zero test keeps an unmatched kill from wrapping the unsigned count.
  if (installs == 0 || --installs > 0) return;
  sound_release_buffer(buffer);
  sound_release_device(device);
}

}  // namespace sound
