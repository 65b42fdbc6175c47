// Scenario scripts: one command a line, run against the host emulator, with expectations that
// pass or fail.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/numbers.h"

namespace bench {

// A mistake in the script itself: the run stops.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(const std::string& file, int line, const std::string& message)
      : std::runtime_error(host::printable(file + ":" + std::to_string(line) + ": " + message)) {}
};

// Finds a module file by name ("Orvalen_Instr") or path; empty when there is none.
using ModuleResolver = std::function<std::string(const std::string&)>;

// Where the modules of this build are: $GAUGE_BENCH_MODULES, then beside the bench.
std::string find_module(const std::string& name);

// The names of the modules find_module finds by name, sorted.
std::vector<std::string> module_names();

// Words of one script line: `#` starts a comment outside quotes; "..." is one word, with \" and
// \\ inside. Throws std::invalid_argument for an unterminated quote.
struct Word {
  std::string text;
  bool quoted = false;
};
std::vector<Word> split_line(std::string_view line);

// The usage of every command and expectation of the scenario language, in the order of its table.
std::vector<std::string> language_usages();

class ScenarioRunner {
 public:
  explicit ScenarioRunner(std::ostream& out, ModuleResolver resolver = find_module);
  ~ScenarioRunner();

  // Every host call, and every script line before it runs, to `out`.
  void set_trace(bool on) { trace_ = on; }

  // Runs one script on a fresh host. Failed expectations are printed as
  // "FILE:LINE: expected ..., got ..."; a script error throws ScriptError.
  void run(const std::string& file, std::string_view text);

  // A fresh host, and a script run on the host as it is (a flight state after a panel).
  void begin();
  void run_on_host(const std::string& file, std::string_view text);

  std::string resolve_module(const std::string& name) const { return resolver_(name); }

  int passed() const { return passed_; }
  int failed() const { return failed_; }

  // The host of the last run, for callers that look further (the demo, the renderer).
  host::Host* host() { return host_.get(); }

  // Renders a window to a PNG file; set by builds that have a renderer.
  std::function<void(host::Host&, std::uint32_t window, const std::string& file)> snapshot;

  struct Context;

 private:
  // The lines of a script on the host; past line `last_read` (when given) no event is recorded.
  void run_lines(const std::string& file, std::string_view text, std::optional<int> last_read);
  void command(Context& context, const std::vector<Word>& words);
  void check(Context& context, bool ok, const std::string& expected, const std::string& got);

  std::ostream& out_;
  ModuleResolver resolver_;
  bool trace_ = false;
  int passed_ = 0;
  int failed_ = 0;
  std::unique_ptr<host::Host> host_;
};

}  // namespace bench
