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

// The module call in progress while it lives: "Module!Gauge (instance ID) crashed in CALL N".
// `call` is "service", "update", "mouse" or "tooltip"; `number` the service id, element number
// or tooltip argument, or -1 for none. The strings must outlive the scope.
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

// Inline: the host makes one for every call into a module, several hundred a panel cycle.
class ModuleCallScope {
 public:
  ModuleCallScope(const char* module, const char* gauge, const char* instance, const char* call,
                  int number)
      : call_{module, gauge, instance, call, number}, saved_(detail::current_call) {
    detail::current_call = &call_;
  }
  ~ModuleCallScope() { detail::current_call = saved_; }
  ModuleCallScope(const ModuleCallScope&) = delete;
  ModuleCallScope& operator=(const ModuleCallScope&) = delete;

 private:
  ModuleCall call_;  // on the host's frame, below the module's: it outlives the call
  const ModuleCall* saved_;
};

// The same for a call described by a record the caller keeps: the panel cycle makes one per
// gauge and changes only its number from one element's call to the next.
class ModuleCallMark {
 public:
  explicit ModuleCallMark(const ModuleCall& call) : saved_(detail::current_call) {
    detail::current_call = &call;
  }
  ~ModuleCallMark() { detail::current_call = saved_; }
  ModuleCallMark(const ModuleCallMark&) = delete;
  ModuleCallMark& operator=(const ModuleCallMark&) = delete;

 private:
  const ModuleCall* saved_;
};

}  // namespace host
