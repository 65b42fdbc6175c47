// Shutting an engine down through the host's key events, as a pilot would: each step sends its
// event, always or only while its switch reads as the step says (a toggle event sent to a switch
// that is already off would turn it on). Both modules' shut-down gauges are such a list of steps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace instruments {

enum class SwitchReads {
  any,          // the step is always taken
  above_zero,   // a lever or a switch that is open or on
  not_zero,     // anything but off
  exactly_one,  // on, and not between positions
};

struct ShutDownStep {
  SwitchReads when;
  std::uint32_t token;  // looked up just before the step; 0 for `any`
  std::uint32_t event;  // sent with value 0
};

void shut_down(const ShutDownStep* steps, std::size_t count);

template <std::size_t N>
void shut_down(const ShutDownStep (&steps)[N]) {
  shut_down(steps, N);
}

}  // namespace instruments
