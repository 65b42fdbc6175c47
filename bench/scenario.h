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

class Coverage;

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

// An `expect picture` line: what to render, and the PNG it is compared with.
struct PictureRequest {
  const host::Placement* placement = nullptr;  // one gauge; null for the whole window
  std::uint32_t window = 0;
  std::string file;     // the PNG, beside the script that names it
  int tolerance = 0;    // the largest channel difference a pixel may have
  double share = 0;     // the share of the pixels (0 to 1) that may go beyond it
  bool update = false;  // write the picture anew rather than compare
};

struct PictureOutcome {
  bool ok = true;
  std::string message;   // why it failed
  bool written = false;  // the file was written anew, being new or different
};

// What became of one expectation (or of a line a gauge overran a text on).
struct LineResult {
  enum class Outcome { passed, failed, skipped };
  std::string file;
  int line = 0;
  std::string text;  // the line's words (a quoted word in its quotes), without its comment
  Outcome outcome = Outcome::passed;
  std::string message;  // a failure's, as printed
};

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
  // Lines this bench cannot check (a picture, where it has no renderer).
  int skipped() const { return skipped_; }

  // Every expectation's outcome, in the order they ran, when asked to keep them.
  void keep_results(bool on) { keep_results_ = on; }
  const std::vector<LineResult>& results() const { return results_; }

  // Tells `coverage` what the scripts reach of each gauge (null: nobody). It must outlive the
  // runner's host, or be taken away first.
  void set_coverage(Coverage* coverage);

  // `expect picture` writes every picture it compares anew, and counts those that changed.
  void set_update_pictures(bool on) { update_pictures_ = on; }
  int pictures_written() const { return pictures_written_; }

  // The host of the last run, for callers that look further (the demo, the renderer).
  host::Host* host() { return host_.get(); }

  // Renders a window to a PNG file; set by builds that have a renderer.
  std::function<void(host::Host&, std::uint32_t window, const std::string& file)> snapshot;

  // Renders what an `expect picture` line names and compares it with its file; set by builds
  // that have a renderer (without it, the line is skipped).
  std::function<PictureOutcome(host::Host&, const PictureRequest&)> picture;

  struct Context;

 private:
  // The lines of a script on the host; past line `last_read` (when given) no event is recorded.
  void run_lines(const std::string& file, std::string_view text, std::optional<int> last_read);
  void command(Context& context, const std::vector<Word>& words);
  void check(Context& context, bool ok, const std::string& expected, const std::string& got);
  void report(Context& context, LineResult::Outcome outcome, const std::string& message);

  std::ostream& out_;
  ModuleResolver resolver_;
  bool trace_ = false;
  int passed_ = 0;
  int failed_ = 0;
  int skipped_ = 0;
  bool keep_results_ = false;
  std::vector<LineResult> results_;
  Coverage* coverage_ = nullptr;
  bool update_pictures_ = false;
  int pictures_written_ = 0;
  std::unique_ptr<host::Host> host_;
};

}  // namespace bench
