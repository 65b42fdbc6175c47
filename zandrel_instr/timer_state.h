// The timer's clock-or-stopwatch state. Every copy of the Timer on the panels shows the same
// stopwatch: one mode, one reading, advanced once per drawing of any copy. Nothing is saved.
#pragma once

namespace zandrel {

enum class TimerMode { clock = 0, stopwatch = 1 };
enum class StopwatchState { reset = 0, running = 1, stopped = 2 };

struct TimerState {
  TimerMode mode = TimerMode::clock;
  StopwatchState stopwatch = StopwatchState::reset;
  double elapsed = 0;    // the stopwatch reading, seconds
  double last_time = 0;  // simulation time (token 604) at the last drawing
};

extern TimerState timer_state;

}  // namespace zandrel
