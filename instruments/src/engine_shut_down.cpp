/*
 * Sends the steps' key events in array order, skipping each step whose host value fails its test.
 */
#include "instruments/engine_shut_down.h"

#include "frame/host_calls.h"
#include "frame/host_values.h"

namespace instruments {
namespace {

bool taken(const ShutDownStep& step) {
  // Decided before the lookup, so this step's token is never read.
  if (step.when == SwitchReads::any) return true;
  const double reading = gauge::looked_up(step.token);
  switch (step.when) {
    case SwitchReads::above_zero: return reading > 0;
    // A reading of -1 passes here but fails above_zero.
    case SwitchReads::not_zero: return reading != 0;
    case SwitchReads::exactly_one: return reading == 1;
    case SwitchReads::any: break;
  }
  return true;
}

}  // namespace

void shut_down(const ShutDownStep* steps, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Each test runs after the earlier steps' events are sent.
    if (taken(steps[i])) gauge::trigger_key_event(steps[i].event);
  }
}

}  // namespace instruments
