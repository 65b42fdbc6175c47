#include "instruments/throttle_quadrant.h"

#include "frame/host_values.h"

namespace instruments {

const gauge::GAUGEHDR* throttle_quadrant_header = nullptr;

void FSAPI throttle_quadrant_callback(gauge::GAUGEHDR* gauge, std::int32_t, std::uintptr_t) {
  throttle_quadrant_header = gauge;
}

std::uint32_t lever_value(const gauge::GAUGEHDR* quadrant, std::int32_t y) {
  const double height = quadrant->mouse_rects[1].box.height;
  double travel = 1 - y / height;
  // Written so that a travel that is no number rests the lever at the bottom.
  if (!(travel > 0)) travel = 0;
  if (travel >= 1) travel = 1;
  return gauge::truncated_unsigned(16384 * travel);
}

}  // namespace instruments
