// The timer: a clock whose time the pilot shifts by whole minutes, and a stopwatch on the same
// hands. A right click on the knob switches between the two; a left click starts, stops and
// resets the stopwatch. The stopwatch runs on simulation time, in whole drawing steps, and keeps
// counting while the clock is shown.
#include <cstdint>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "instruments/flight_instruments.h"
#include "zandrel_instr/gauges.h"
#include "zandrel_instr/timer_state.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

TimerState timer_state;

namespace timer_parts {

// The clock's time of day, or the stopwatch reading, in seconds.
double FSAPI hand(ELEMENT_NEEDLE* needle) {
  return timer_state.mode == TimerMode::clock ? needle->source.value : timer_state.elapsed;
}

// Simulation time only counts forward: after it is set back, counting resumes from the new value.
void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
  const double now = looked_up(604);
  if (service != SERVICE_PRE_DRAW) return;
  if (timer_state.stopwatch == StopwatchState::running && now > timer_state.last_time) {
    timer_state.elapsed += now - timer_state.last_time;
  }
  timer_state.last_time = now;
}

std::int32_t FSAPI knob(MOUSE_CLICK*, std::uint32_t flags) {
  TimerState& timer = timer_state;
  if ((flags & CLICK_RIGHT) != 0) {
    timer.mode = timer.mode == TimerMode::clock ? TimerMode::stopwatch : TimerMode::clock;
  } else if ((flags & CLICK_LEFT) != 0 && timer.mode == TimerMode::stopwatch) {
    switch (timer.stopwatch) {
      case StopwatchState::reset: timer.stopwatch = StopwatchState::running; break;
      case StopwatchState::running: timer.stopwatch = StopwatchState::stopped; break;
      case StopwatchState::stopped:
        timer.stopwatch = StopwatchState::reset;
        timer.elapsed = 0;
        break;
    }
  }
  return 0;
}

// The clock is set in hours and minutes; its seconds run on. A shift wraps round midnight.
template <std::int32_t Direction>
std::int32_t FSAPI shift_clock(MOUSE_CLICK*, std::uint32_t flags) {
  if (timer_state.mode != TimerMode::clock) return 0;
  std::int64_t shift = 0;
  if ((flags & CLICK_RIGHT) != 0) {
    shift = 300;
  } else if ((flags & CLICK_LEFT) != 0) {
    shift = 60;
  } else {
    return 0;
  }
  const std::int64_t time = truncated(looked_up(557));
  std::int64_t second_of_day = (time + Direction * shift + 172800) % 86400;
  if (second_of_day < 0) second_of_day += 86400;
  const std::int64_t minute_of_day = second_of_day / 60;
  trigger_key_event(66044, static_cast<std::uint32_t>(minute_of_day / 60));
  trigger_key_event(66045, static_cast<std::uint32_t>(minute_of_day % 60));
  return 0;
}

extern const ELEMENT_NEEDLE hour_hand;
extern const ELEMENT_NEEDLE minute_hand;
extern const ELEMENT_NEEDLE second_hand;
extern const ELEMENT_STATIC_IMAGE cover;

// Half a turn per 6 hours, per 30 minutes and per 30 seconds.
constexpr NONLINEARITY hour_table[] = {{{151, 100}, 0}, {{151, 200}, 21600}};
constexpr NONLINEARITY minute_table[] = {{{151, 100}, 0}, {{151, 200}, 1800}};
constexpr NONLINEARITY second_table[] = {{{151, 100}, 0}, {{151, 200}, 30}};

constexpr ELEMENT_NEEDLE timer_hand(std::int32_t bitmap, PIXPOINT pivot,
                                    const NONLINEARITY (&table)[2],
                                    const ELEMENT_HEADER* const* children) {
  return instruments::clock_hand(bitmap, {151, 150}, pivot, table, hand, children);
}

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3210, {0, 0}, FLAGS_LIT, elements<hour_hand>);
constinit const ELEMENT_NEEDLE hour_hand =
    timer_hand(3240, {15, 15}, hour_table, elements<minute_hand>);
constinit const ELEMENT_NEEDLE minute_hand =
    timer_hand(3230, {15, 15}, minute_table, elements<second_hand>);
constinit const ELEMENT_NEEDLE second_hand =
    timer_hand(3220, {23, 8}, second_table, elements<cover>);
constinit const ELEMENT_STATIC_IMAGE cover = static_image(3250, {0, 0}, FLAGS_PLAIN);

constexpr std::uint32_t EITHER_BUTTON = LEFT | RIGHT;

constexpr MOUSERECT mouse[] = {
    gauge_area(43798),
    host_tooltip(12312),
    click_callback({248, 248, 22, 44}, CURSOR_DOWN_ARROW, EITHER_BUTTON | CLICK_REPEAT,
                   shift_clock<-1>),
    click_callback({270, 248, 22, 44}, CURSOR_UP_ARROW, EITHER_BUTTON | CLICK_REPEAT,
                   shift_clock<1>),
    click_callback({12, 248, 40, 40}, CURSOR_HAND, EITHER_BUTTON, knob),
    end_area(),
    end_list(),
};
}  // namespace timer_parts

constinit const GAUGEHDR timer = gauge_header("Timer", 100, elements<timer_parts::face>,
                                              timer_parts::mouse, timer_parts::callback);

}  // namespace zandrel
