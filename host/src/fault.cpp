#include "host/fault.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {

// Read by the handler: set only between module calls, or as plain stores before one.
const ModuleCall* volatile detail::current_call = nullptr;

namespace {

using Call = ModuleCall;
using detail::current_call;

char location[256] = "";

// The report is built without allocation or formatted printing: the handler may run on a stack
// or heap that the module has just damaged.
struct Report {
  char text[768];
  std::size_t size = 0;

  void add(const char* part) {
    if (part == nullptr) return;
    while (*part != '\0' && size + 1 < sizeof text) text[size++] = *part++;
  }
  void add_number(int n) {
    char digits[12];
    int count = 0;
    unsigned value = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 11);
    if (n < 0) add("-");
    while (count > 0 && size + 1 < sizeof text) text[size++] = digits[--count];
  }
};

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGILL: return "SIGILL";
#if defined(SIGBUS)
    case SIGBUS: return "SIGBUS";
#endif
    default: return "signal";
  }
}

void write_error(const char* text, std::size_t size) {
#if defined(_WIN32)
  _write(2, text, static_cast<unsigned>(size));
#else
  while (size > 0) {
    const ssize_t written = ::write(2, text, size);
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
#endif
}

extern "C" void on_fault(int signal) {
  const Call* call = current_call;
  if (call == nullptr) {
    // Not the module's doing: the system's own behaviour.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  std::fflush(stdout);  // what the run printed so far comes before the report
  Report report;
  if (location[0] != '\0') {
    report.add(location);
    report.add(": ");
  }
  report.add(call->module);
  report.add("!");
  report.add(call->gauge);
  report.add(" (instance ");
  report.add(call->instance);
  report.add(") crashed in ");
  report.add(call->call);
  if (call->number >= 0) {
    report.add(" ");
    report.add_number(call->number);
  }
  report.add(": ");
  report.add(signal_name(signal));
  report.add("\n");
  write_error(report.text, report.size);
  std::_Exit(FAULT_EXIT_STATUS);
}

}  // namespace

void enable_fault_reports() {
  static bool enabled = false;
  if (enabled) return;
  enabled = true;
  const int signals[] = {
    SIGSEGV,
    SIGFPE,
    SIGABRT,
    SIGILL,
#if defined(SIGBUS)
    SIGBUS,
#endif
  };
#if defined(_WIN32)
  // The C runtime turns access violations, divisions by zero and illegal instructions into
  // these signals; abort raises SIGABRT.
  for (int s : signals) std::signal(s, on_fault);
#else
  // A module that overflows its stack still gets its report: the handler has a stack of its
  // own.
  static char handler_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = on_fault;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : signals) sigaction(s, &action, nullptr);
#endif
}

void set_fault_location(std::string_view where) {
  const std::size_t size = where.size() < sizeof location - 1 ? where.size() : sizeof location - 1;
  std::memcpy(location, where.data(), size);
  location[size] = '\0';
}

}  // namespace host
