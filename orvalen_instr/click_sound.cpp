/*
 * Keeps the extra value that arrives with the pre-install service; other services leave it
 * unchanged.
 */
#include "orvalen_instr/click_sound.h"

#include "frame/records.h"

namespace orvalen {

void ClickSound::on_service(std::int32_t service, std::uintptr_t extra, std::uint32_t wave) {
  (void)wave;
  if (service == gauge::SERVICE_PRE_INSTALL) module = extra;
}

void ClickSound::play() {}

}  // namespace orvalen
