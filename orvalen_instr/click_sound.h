// A gauge's click: its own sound device and buffer, set up at install and released at kill.
#pragma once

#include <cstdint>

namespace orvalen {

struct ClickSound {
  std::uintptr_t module = 0;
  void* device = nullptr;
  void* buffer = nullptr;

  // Service 2 sets the sound up from the module's "WAVE" resource `wave`; service 12 releases it.
  void on_service(std::int32_t service, std::uintptr_t extra, std::uint32_t wave);
  void play();
};

}  // namespace orvalen
