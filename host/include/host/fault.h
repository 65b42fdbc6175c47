// Reports of a crash inside module code: which gauge, in which call, at which line of the
// script, and the signal. The process then ends with status 3, since a module that crashed may
// have left anything behind.
#pragma once

#include <string_view>

namespace host {

// The exit status after a crash in module code.
inline constexpr int FAULT_EXIT_STATUS = 3;

// Installs the crash handlers (segmentation fault, floating-point trap, abort, illegal
// instruction, bus error), once. A crash outside module code keeps the system's behaviour.
void enable_fault_reports();

// Where the run is, "FILE:LINE", for the report; kept until changed (cut to 255 bytes).
void set_fault_location(std::string_view where);

// A module call, as a crash report names it: "Module!Gauge (instance ID) crashed in CALL N".
// `call` is "service", "update", "mouse" or "tooltip"; `number` the service id, element number
// or tooltip argument, or -1 for none. The strings must outlive the call.
struct ModuleCall {
  const char* module;
  const char* gauge;
  const char* instance;
  const char* call;
  int number;
};

namespace detail {
// The call in progress, read by the crash handler.
extern const ModuleCall* volatile current_call;
}  // namespace detail

// The call `call` describes is in progress while this lives. The record is the caller's, on its
// frame below the module's, so it outlives the call; the panel cycle keeps one per gauge and
// changes its kind and number from one call to the next. Inline: the host makes one for every
// call into a module, several hundred a panel cycle.
class ModuleCallScope {
 public:
  explicit ModuleCallScope(const ModuleCall& call) : saved_(detail::current_call) {
    detail::current_call = &call;
  }
  ~ModuleCallScope() { detail::current_call = saved_; }
  ModuleCallScope(const ModuleCallScope&) = delete;
  ModuleCallScope& operator=(const ModuleCallScope&) = delete;

 private:
  const ModuleCall* saved_;
};

}  // namespace host
