/*
 * Runs gauge test scripts against a simulated host, one text line after another. A line is cut
 * into words, its command is looked up in a table that gives the allowed word count and a handler,
 * and the handler drives the host or compares what a gauge shows with what the script wants. A
 * context travels through the handlers with the script position, the current module and the
 * current window, and hands outcomes back to the runner, which counts them. A mistake in the
 * script throws and ends the run, while an expectation that does not hold is only counted and
 * printed. Module names are turned into library paths by a separate directory search at the top.
 */
#include "bench/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "bench/coverage.h"
#include "host/fault.h"
#include "host/numbers.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace bench {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr const char* MODULE_SUFFIX = ".gau";
constexpr char PATH_SEPARATOR = ';';
// On failure the call returns a size of 0, which makes the path empty, so the module directories
// built on it are then relative to the working directory.
fs::path executable_dir() {
  char path[MAX_PATH];
  DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return fs::path(std::string(path, size)).parent_path();
}
#else
constexpr const char* MODULE_SUFFIX = ".so";
constexpr char PATH_SEPARATOR = ':';
// The error_code form does not throw when the link cannot be read. The fallback "." makes the
// module directories relative to the working directory.
fs::path executable_dir() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path(".") : self.parent_path();
}
#endif

// Any extension counts as a path, not just the module suffix: "fuel.gau" is looked for as that
// very file and is never searched for in the module directories, while "fuel" is.
bool looks_like_path(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
         fs::path(name).has_extension();
}

}  // namespace

namespace {

// Where modules are looked up by name, in order.
std::vector<fs::path> module_dirs() {
  std::vector<fs::path> dirs;
  // The environment's directories go in first, so a module found there wins over one of the same
  // name beside the executable.
  if (const char* env = std::getenv("GAUGE_BENCH_MODULES")) {
    std::string_view list(env);
    while (!list.empty()) {
      const std::size_t end = list.find(PATH_SEPARATOR);
      // An empty piece is skipped: with ':' as the separator, "a::b" gives the directories "a" and
      // "b". For the last piece `end` is npos and substr takes all that remains.
      if (end != 0) dirs.emplace_back(std::string(list.substr(0, end)));
      // Must leave before the next line: npos + 1 wraps to 0, so nothing would be removed and the
      // loop would never end.
      if (end == std::string_view::npos) break;
      list.remove_prefix(end + 1);
    }
  }
  const fs::path here = executable_dir();
  dirs.push_back(here / "modules");
  dirs.push_back(here / ".." / "modules");
  return dirs;
}

}  // namespace

// Returns an empty string when nothing is found, which the callers here turn into a script error.
// A name that is a path comes back unchanged if it exists; any other name gets the platform's
// suffix and the first directory that has it wins.
std::string find_module(const std::string& name) {
  if (looks_like_path(name)) return fs::exists(name) ? name : std::string();
  for (const fs::path& dir : module_dirs()) {
    const fs::path candidate = dir / (name + MODULE_SUFFIX);
    if (fs::exists(candidate)) return candidate.string();
  }
  return {};
}

std::vector<std::string> module_names() {
  std::vector<std::string> names;
  for (const fs::path& dir : module_dirs()) {
    std::error_code error;
    // With the error_code, a directory that is missing or cannot be opened yields an empty range
    // instead of throwing, so the built-in directories need not exist.
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      if (entry.path().extension() == MODULE_SUFFIX) names.push_back(entry.path().stem().string());
    }
  }
  // std::unique drops only neighbouring duplicates, so the sort must come first. A module present
  // in two directories is then listed once, under the name find_module takes.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Cuts a line into words at spaces, tabs and carriage returns, the last so that files with Windows
// line ends read the same. A '#' outside quotes ends the line even in the middle of a word. A
// quote also ends a bare word: ab"c d" gives the bare word ab and the quoted word c d. The quoted
// mark is kept on the word because handlers use it to tell text from numbers and keywords. Throws
// std::invalid_argument when a quote is not closed.
std::vector<Word> split_line(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Word word{{}, true};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // A backslash escapes only a quote or another backslash. Before any other character it is
        // kept as it stands, so "a\b" keeps its backslash.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word.text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word.text += line[i++];
        }
      }
      if (!closed) throw std::invalid_argument("unterminated quote");
      words.push_back(std::move(word));
    } else {
      Word word;
      // The branches above have ruled out the characters that stop this loop, so it takes at least
      // one character and the outer loop moves on.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '"' && line[i] != '#') {
        word.text += line[i++];
      }
      words.push_back(std::move(word));
    }
  }
  return words;
}

// What a line runs with: the runner, the host, and where in the script it stands.
struct ScenarioRunner::Context {
  // A context lives for one run_lines call. When run_on_host is called again, the gauges stay
  // placed on the host, but the module and window chosen by the earlier text are forgotten and
  // start again as null and 0.
  Context(ScenarioRunner& r, std::string name) : runner(r), file(std::move(name)) {}

  ScenarioRunner& runner;
  std::string file;
  // Counted from 1. run_lines raises it before splitting a line, blank lines and comments
  // included, so messages match the text as an editor numbers it.
  int line = 0;
  host::Host* host = nullptr;
  // Null until a module line runs. A place line needs it unless its gauge is written as
  // MODULE!GAUGE.
  host::Module* module = nullptr;
  // Where later place lines put their gauges; a window line changes it, and gauges already placed
  // stay where they are.
  std::uint32_t window = 0;
  // The line's command ("expect events" for an expectation), for its usage message.
  std::string command;
  std::string text;  // the line's words, as the trace shows them

  // Stops the whole script, unlike a failed check. Because it never returns, callers may use an
  // optional or a pointer right after testing it and calling this.
  [[noreturn]] void error(const std::string& message) const {
    throw ScriptError(file, line, message);
  }
  // "usage: " and every form of the line's command, from the language's table.
  [[noreturn]] void usage_error() const;

  void check(bool ok, const std::string& expected, const std::string& got) {
    runner.check(*this, ok, expected, got);
  }
  void report(LineResult::Outcome outcome, const std::string& message = {}) {
    runner.report(*this, outcome, message);
  }
  std::string resolve_module(const std::string& name) const { return runner.resolver_(name); }
  bool tracing() const { return runner.trace_; }
  Coverage* coverage() const { return runner.coverage_; }
  // Nothing where the bench has no renderer.
  std::optional<PictureOutcome> compare_picture(PictureRequest request) {
    if (!runner.picture) return std::nullopt;
    // Whether pictures are rewritten is the runner's setting and is filled in here, so the
    // handlers that build a request need not know of it.
    request.update = runner.update_pictures_;
    PictureOutcome outcome = runner.picture(*host, request);
    if (outcome.written) ++runner.pictures_written_;
    return outcome;
  }
  std::ostream& out() const { return runner.out_; }
};

namespace {

using Context = ScenarioRunner::Context;

// A quoted number is refused: quotes mark text in this language, so "5" in quotes is not the
// number 5.
std::uint32_t unsigned_word(const Context& c, const Word& word, const char* what) {
  auto value = host::parse_unsigned(word.text);
  if (!value || word.quoted) c.error(std::string("bad ") + what + " " + host::quoted(word.text));
  return *value;
}

// Takes the sign off by hand and parses the rest as unsigned: "-12" becomes 12 and then -12. The
// limit of 1000000 either way keeps the casts and the negation well inside the range of int.
int integer_word(const Context& c, const Word& word, const char* what) {
  std::string_view text = word.text;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  auto value = host::parse_unsigned(text);
  if (!value || word.quoted || *value > 1000000) {
    c.error(std::string("bad ") + what + " " + host::quoted(word.text));
  }
  return negative ? -static_cast<int>(*value) : static_cast<int>(*value);
}

double number_word(const Context& c, const Word& word, const char* what) {
  auto value = host::parse_number(word.text);
  if (!value || word.quoted) c.error(std::string("bad ") + what + " " + host::quoted(word.text));
  return *value;
}

using Words = std::vector<Word>;

host::Placement& placement_word(const Context& c, const Word& word) {
  host::Placement* placement = c.host->find(word.text);
  if (placement == nullptr) c.error("no gauge placed as " + host::quoted(word.text));
  return *placement;
}

// Scripts number elements from 1 and the vector from 0: with three elements, "3" gives index 2,
// while "0" and "4" are script errors. The test for 0 must stay ahead of the subtraction, which
// would wrap.
std::size_t element_index(const Context& c, const host::Placement& placement, const Word& word) {
  const std::uint32_t n = unsigned_word(c, word, "element number");
  if (n < 1 || n > placement.elements().size()) {
    c.error("gauge " + placement.id() + " has no element " + word.text + " (it has " +
            std::to_string(placement.elements().size()) + ")");
  }
  return n - 1;
}

constexpr std::uint32_t MAX_UPDATE_CYCLES = 18 * 86400;

const char* kind_name(gauge::ElementKind kind) {
  switch (kind) {
    case gauge::ElementKind::static_image: return "static image";
    case gauge::ElementKind::needle: return "needle";
    case gauge::ElementKind::string: return "string";
    case gauge::ElementKind::slider: return "slider";
    case gauge::ElementKind::icon: return "icon";
    case gauge::ElementKind::moving_image: return "moving image";
    case gauge::ElementKind::sprite: return "sprite";
  }
  return "element";
}

// A negative tolerance means that the script gave none; then only rounding noise is forgiven. For
// a wanted 1000 the relative limit is 1e-6, so 1000.0000005 passes. Near 0 the relative limit
// shrinks to almost nothing, and the fixed 1e-12 takes over. NaN and infinity come first because
// NaN equals nothing, itself included, and infinity minus infinity is NaN, so the subtraction
// could not match them.
bool close_enough(double got, double want, double tolerance) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want;
  const double difference = std::fabs(got - want);
  if (tolerance >= 0) return difference <= tolerance;
  return difference <= 1e-9 * std::max(std::fabs(want), std::fabs(got)) || difference <= 1e-12;
}

// Digits come out lowest first and are then added backwards: 0x1A3 fills the buffer with 3, A, 1.
// The do-while gives a zero its one digit, "0x0". A 32-bit value needs at most 8 of the 16 places.
std::string hex(std::uint32_t value) {
  char buffer[16];
  static const char digits[] = "0123456789ABCDEF";
  int n = 0;
  do {
    buffer[n++] = digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  std::string out = "0x";
  while (n > 0) out += buffer[--n];
  return out;
}

}  // namespace

// The commands, one handler each. A handler finds its words counted already (the language's
// table gives the least and most) and reports any other misuse with c.usage_error().
namespace {

// Loads the module and makes it the one that later place lines use when they name a gauge alone.
// Coverage is told at once, so a module with no gauge placed is still known to it.
void module_command(Context& c, const Words& w) {
  const std::string path = c.resolve_module(w[1].text);
  if (path.empty()) c.error("no module " + host::quoted(w[1].text));
  c.module = &c.host->load_module(path);
  if (Coverage* coverage = c.coverage()) coverage->module(*c.module);
}

void window_command(Context& c, const Words& w) {
  c.window = unsigned_word(c, w[1], "window ident");
}

// The gauge is either a name in the current module or MODULE!GAUGE. The second form loads that
// module for this line only: c.module is left as it was, so the next plain name still refers to
// the module line. Ids must be unique on the host, as later lines find a gauge by its id alone.
void place_command(Context& c, const Words& w) {
  host::Host& host = *c.host;
  host::Module* module = c.module;
  std::string gauge_name = w[2].text;
  if (const std::size_t bang = gauge_name.find('!'); bang != std::string::npos) {
    const std::string path = c.resolve_module(gauge_name.substr(0, bang));
    if (path.empty()) c.error("no module " + host::quoted(gauge_name.substr(0, bang)));
    module = &host.load_module(path);
    if (Coverage* coverage = c.coverage()) coverage->module(*module);
    gauge_name = gauge_name.substr(bang + 1);
  }
  if (module == nullptr) c.error("place before any module line");
  if (module->find(gauge_name) == nullptr) {
    c.error("module " + module->name() + " has no gauge " + host::quoted(gauge_name));
  }
  if (host.find(w[1].text) != nullptr)
    c.error("gauge " + host::quoted(w[1].text) + " placed twice");
  int x = 0, y = 0, width = 0;
  std::optional<std::string> parameters;
  for (std::size_t i = 3; i < w.size();) {
    // Options may come in any order, and a repeated one replaces the earlier. A keyword counts
    // only when it is bare and its values follow; "at 10" at the end of a line falls through to
    // the unexpected-word error instead of reading past the words.
    if (w[i].text == "at" && !w[i].quoted && i + 2 < w.size()) {
      x = integer_word(c, w[i + 1], "x");
      y = integer_word(c, w[i + 2], "y");
      i += 3;
    } else if (w[i].text == "width" && !w[i].quoted && i + 1 < w.size()) {
      width = integer_word(c, w[i + 1], "width");
      i += 2;
    } else if (w[i].text == "param" && !w[i].quoted && i + 1 < w.size()) {
      parameters = w[i + 1].text;
      i += 2;
    } else {
      c.error("unexpected " + host::quoted(w[i].text) + " in place");
    }
  }
  // Without a param option the host gets a null pointer, which keeps "no parameter string" apart
  // from an empty string written as param "". Position and width are stored on the placement only
  // after place() has returned.
  host::Placement& placement =
      host.place(w[1].text, *module, gauge_name, c.window, parameters ? &*parameters : nullptr);
  placement.x = x;
  placement.y = y;
  placement.width = width;
}

void open_command(Context& c, const Words& w) {
  c.host->open_window(unsigned_word(c, w[1], "window ident"));
}

void close_command(Context& c, const Words& w) {
  c.host->close_window(unsigned_word(c, w[1], "window ident"));
}

void set_command(Context& c, const Words& w) {
  c.host->aircraft().set_token(unsigned_word(c, w[1], "token"), number_word(c, w[2], "value"));
}

// A bare word is a variable number, a quoted one a name. A name loses a leading "A:" and
// everything from its first comma: "A:AIRSPEED INDICATED, knots" sets AIRSPEED INDICATED. The unit
// is dropped, not converted, so the value is passed on as written.
void setvar_command(Context& c, const Words& w) {
  const double value = number_word(c, w[2], "value");
  if (w[1].quoted) {
    std::string_view variable = w[1].text;
    if (variable.substr(0, 2) == "A:") variable.remove_prefix(2);
    c.host->aircraft().set_named(variable.substr(0, variable.find(',')), value);
  } else {
    c.host->aircraft().set_variable(unsigned_word(c, w[1], "variable number"), value);
  }
}

void atc_command(Context& c, const Words& w) { c.host->aircraft().set_atc_id(w[1].text); }

void fail_command(Context& c, const Words& w) {
  const std::uint32_t kind = unsigned_word(c, w[1], "failure kind");
  if (kind == 0 || kind > 255) c.error("failure kind " + w[1].text + " out of range 1..255");
  if (w[2].text != "on" && w[2].text != "off") c.usage_error();
  c.host->aircraft().set_failure(kind, w[2].text == "on");
  // Told after the switch, whether it went on or off, so coverage sees the host in its new state.
  if (Coverage* coverage = c.coverage()) coverage->failure_switched(*c.host, kind);
}

void sim_command(Context& c, const Words& w) {
  if (w[1].text != "on" && w[1].text != "off") c.usage_error();
  c.host->set_simulation(w[1].text == "on");
}

// With no count it runs one cycle; a count of 0 is accepted and runs none. The limit is 18 * 86400
// = 1555200 cycles and is tested before the first of them.
void update_command(Context& c, const Words& w) {
  const std::uint32_t cycles = w.size() == 2 ? unsigned_word(c, w[1], "cycle count") : 1;
  // More cycles than a day of flight at 18 a second is a typo, not a test.
  if (cycles > MAX_UPDATE_CYCLES) {
    c.error("cycle count " + w[1].text + " out of range 0.." + std::to_string(MAX_UPDATE_CYCLES));
  }
  Coverage* coverage = c.coverage();
  for (std::uint32_t i = 0; i < cycles; ++i) {
    c.host->update();
    // Sampled after each cycle, not once at the end, so something a gauge shows for a single cycle
    // in a long run is still seen.
    if (coverage != nullptr) coverage->sample(*c.host);
  }
}

void click_command(Context& c, const Words& w) {
  host::Placement& placement = placement_word(c, w[1]);
  const int x = integer_word(c, w[2], "x");
  const int y = integer_word(c, w[3], "y");
  host::Click kind = host::Click::left;
  int repeats = 1;
  for (std::size_t i = 4; i < w.size();) {
    if (w[i].text == "left" || w[i].text == "right") {
      kind = w[i].text == "left" ? host::Click::left : host::Click::right;
      ++i;
    } else if (w[i].text == "repeat" && i + 1 < w.size()) {
      repeats = static_cast<int>(unsigned_word(c, w[i + 1], "repeat count"));
      // The cast comes before the range test, so a count too large for int turns negative and is
      // caught by the lower bound: 4294967295 becomes -1.
      if (repeats < 1 || repeats > 100000) c.error("repeat count out of range 1..100000");
      i += 2;
    } else {
      c.error("unexpected " + host::quoted(w[i].text) + " in click");
    }
  }
  c.host->click(placement, x, y, kind, repeats);
}

void drag_command(Context& c, const Words& w) {
  host::Placement& placement = placement_word(c, w[1]);
  c.host->click(placement, integer_word(c, w[2], "x"), integer_word(c, w[3], "y"),
                host::Click::drag);
}

// Reads a tooltip, as a pilot hovering does: its argument callbacks run, nothing is expected.
void tooltip_command(Context& c, const Words& w) {
  host::Placement& placement = placement_word(c, w[1]);
  const std::string text =
      c.host->tooltip(placement, integer_word(c, w[2], "x"), integer_word(c, w[3], "y"));
  if (c.tracing()) c.out() << "== tooltip " << host::quoted(text) << "\n";
}

// Without a renderer this is a script error, whereas an expected picture is only skipped. The file
// name is handed on as written; it is not joined to the script's directory here.
void snapshot_command(Context& c, const Words& w) {
  const std::uint32_t ident = unsigned_word(c, w[1], "window ident");
  if (!c.runner.snapshot) c.error("snapshot: this bench was built without the renderer");
  c.runner.snapshot(*c.host, ident, w[2].text);
}

// The expectations: "expect WHAT ...", words counted from "expect".

// One word of `expect events`: "66241", "66042=271", "window:0", "play:30". Anything else is a
// mistake in the script, not an expectation that fails.
host::Event event_word(const Context& c, const Word& word) {
  const std::string& text = word.text;
  // Parses one numeric part but names the whole word when it fails, so the message shows what the
  // script has. A quoted word is refused even when its digits are good.
  auto number = [&](std::string_view part) {
    auto value = host::parse_unsigned(part);
    if (!value || word.quoted) {
      c.error("bad event " + host::quoted(text) +
              " (an event is ID, ID=VALUE, window:IDENT or play:ID; none alone)");
    }
    return *value;
  };
  for (const auto& [prefix, kind] :
       {std::pair{std::string_view("window:"), host::Event::Kind::window},
        std::pair{std::string_view("play:"), host::Event::Kind::sound}}) {
    if (std::string_view(text).substr(0, prefix.size()) == prefix) {
      return {kind, number(std::string_view(text).substr(prefix.size())), 0};
    }
  }
  const std::size_t equals = text.find('=');
  // A key event written without a value has the value 0, so "66241" and "66241=0" ask for the same
  // event.
  if (equals == std::string::npos) return {host::Event::Kind::key, number(text), 0};
  return {host::Event::Kind::key, number(std::string_view(text).substr(0, equals)),
          number(std::string_view(text).substr(equals + 1))};
}

// A word E*N stands for N of E, and A,B,C*N for N of the run A B C: a gauge that sends events
// every cycle is written once with its count.
void expect_events(Context& c, const Words& w) {
  // Compares the host's whole event list with the words, in order. `next` is the first event not
  // yet matched. Both sides are compared as host::to_string text, so a wanted "0x10" and an event
  // 16 are the same once parsed.
  const auto& events = c.host->events();
  std::string want;
  std::size_t next = 0;
  bool same = true;
  for (std::size_t i = 2; i < w.size(); ++i) {
    // Only as the sole word does "none" mean an empty list. Among other words it goes on to
    // event_word, which reports it as a bad event.
    if (w[i].text == "none" && w.size() == 3) break;
    const std::string& text = w[i].text;
    const std::size_t star = w[i].quoted ? std::string::npos : text.rfind('*');
    std::uint64_t times = 1;
    if (star != std::string::npos) {
      const auto count = host::parse_unsigned(std::string_view(text).substr(star + 1));
      if (!count || *count == 0) {
        c.error("bad run " + host::quoted(text) +
                " (a run is E*N or E,E,...*N with N of 1 or more)");
      }
      times = *count;
    }
    std::vector<std::string> unit;
    const std::string run = text.substr(0, star);
    for (std::size_t from = 0;;) {
      // Commas separate events only in a run with a star. "7,8*2" gives the unit 7 8 taken twice,
      // so it wants 7 8 7 8; "7,8" without a star goes whole to event_word and is refused.
      const std::size_t comma = star == std::string::npos ? std::string::npos : run.find(',', from);
      unit.push_back(
          host::to_string(event_word(c, Word{run.substr(from, comma - from), w[i].quoted})));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    std::string written;
    for (const std::string& e : unit) written += (written.empty() ? "" : ",") + e;
    want += (want.empty() ? "" : " ") + written +
            (star == std::string::npos ? "" : "*" + std::to_string(times));
    // Stops at the first mismatch, so a huge count costs no more than the events there are. The
    // outer loop still reads the remaining words, which keeps the failure message complete and
    // reports a malformed word as a script error.
    for (std::uint64_t k = 0; k < times && same; ++k) {
      for (const std::string& e : unit) {
        if (next >= events.size() || host::to_string(events[next]) != e) {
          same = false;
          break;
        }
        ++next;
      }
    }
  }
  // Events left over fail the line too: the words must account for the whole list, not just its
  // beginning.
  same = same && next == events.size();
  // What is read here is consumed: a long run holds only what came since the last look. What
  // came is written with runs of one event as E*N.
  std::string got;
  for (std::size_t i = 0; i < events.size();) {
    const std::string e = host::to_string(events[i]);
    std::size_t j = i + 1;
    while (j < events.size() && host::to_string(events[j]) == e) ++j;
    got += (got.empty() ? "" : " ") + e + (j - i > 1 ? "*" + std::to_string(j - i) : "");
    i = j;
  }
  // `events` refers to the host's own list, so it can be cleared only after `got` has been built
  // from it. It is cleared on a mismatch as well, so one wrong line does not spoil the next
  // expectation.
  c.host->clear_events();
  c.check(same, "events " + (want.empty() ? "none" : want), got.empty() ? "none" : got);
}

void expect_help(Context& c, const Words& w) {
  host::Placement& placement = placement_word(c, w[2]);
  const int x = integer_word(c, w[3], "x");
  const int y = integer_word(c, w[4], "y");
  const std::uint32_t want = unsigned_word(c, w[5], "help id");
  const std::uint32_t got = c.host->help_id(placement, x, y);
  c.check(want == got, "help " + std::to_string(want), std::to_string(got));
}

void expect_tooltip(Context& c, const Words& w) {
  host::Placement& placement = placement_word(c, w[2]);
  const int x = integer_word(c, w[3], "x");
  const int y = integer_word(c, w[4], "y");
  const std::string got = c.host->tooltip(placement, x, y);
  c.check(w[5].text == got, "tooltip " + host::quoted(w[5].text), host::quoted(got));
}

// The element word may name a source after a dot: "2.x" is the x of element 2. Sliders, moving
// images and sprites have two axes and must name one; a needle's .angle is read from its pose,
// while the plain number gives its value. A source that does not fit the kind is a script error,
// not a failed check.
void expect_value(Context& c, const Words& w) {
  host::Placement& placement = placement_word(c, w[2]);
  std::string element = w[3].text;
  std::string source;
  if (const std::size_t dot = element.find('.'); dot != std::string::npos) {
    source = element.substr(dot + 1);
    element = element.substr(0, dot);
  }
  const std::size_t index = element_index(c, placement, Word{element, false});
  const host::ElementState& state = *placement.elements()[index];
  const gauge::ElementKind kind = state.kind();
  const bool two_axes = kind == gauge::ElementKind::slider ||
                        kind == gauge::ElementKind::moving_image ||
                        kind == gauge::ElementKind::sprite;
  double got = 0;
  if (source.empty()) {
    if (two_axes) {
      c.error(std::string("element ") + element + " is a " + kind_name(kind) + ": say .x or .y" +
              (kind == gauge::ElementKind::sprite ? " or .rot" : ""));
    }
    got = state.value;
  } else if ((source == "x" || source == "y") && two_axes) {
    got = source == "x" ? state.x : state.y;
  } else if (source == "rot" && kind == gauge::ElementKind::sprite) {
    got = state.rotation;
  } else if (source == "angle" && kind == gauge::ElementKind::needle) {
    got = state.pose.angle;
  } else {
    c.error(std::string("element ") + element + " is a " + kind_name(kind) + ": it has no ." +
            source);
  }
  std::string want_text = w[4].text;
  // Stays negative when no "~" is written, which close_enough takes as exact up to rounding.
  // "12.5~0.1" wants 12.5 and accepts a difference of up to 0.1.
  double tolerance = -1;
  if (const std::size_t tilde = want_text.find('~'); tilde != std::string::npos) {
    tolerance = number_word(c, Word{want_text.substr(tilde + 1), false}, "tolerance");
    want_text = want_text.substr(0, tilde);
  }
  const double want = number_word(c, Word{want_text, false}, "value");
  c.check(close_enough(got, want, tolerance), "value " + w[3].text + " = " + w[4].text,
          host::format_number(got));
}

// An element of a placed gauge, for the expectations "expect WHAT ID N V".
struct ElementWords {
  // The references borrow from the host's placement, so this is for use within one handler and not
  // for keeping across lines.
  host::Placement& placement;
  std::size_t index;
  const host::ElementState& state;
};

ElementWords element_words(Context& c, const Words& w) {
  host::Placement& placement = placement_word(c, w[2]);
  const std::size_t index = element_index(c, placement, w[3]);
  return {placement, index, *placement.elements()[index]};
}

// Called before a handler reads fields that belong to one kind of element. The wrong kind throws,
// since it means that the script points at the wrong element and not that the gauge misbehaves.
void require_kind(const Context& c, const Words& w, const host::ElementState& state,
                  gauge::ElementKind kind) {
  if (state.kind() != kind) {
    c.error("element " + w[3].text + " is a " + kind_name(state.kind()) + ", not a " +
            kind_name(kind));
  }
}

void expect_image(Context& c, const Words& w) {
  const ElementWords e = element_words(c, w);
  require_kind(c, w, e.state, gauge::ElementKind::icon);
  const int picture = integer_word(c, w[4], "picture index");
  c.check(picture == e.state.picture, "image " + w[3].text + " = " + w[4].text,
          std::to_string(e.state.picture));
}

void expect_text(Context& c, const Words& w) {
  const ElementWords e = element_words(c, w);
  require_kind(c, w, e.state, gauge::ElementKind::string);
  const std::string got = e.state.record.string.text;
  c.check(got == w[4].text, "text " + w[3].text + " = " + host::quoted(w[4].text),
          host::quoted(got));
}

void expect_font(Context& c, const Words& w) {
  const ElementWords e = element_words(c, w);
  require_kind(c, w, e.state, gauge::ElementKind::string);
  const gauge::ELEMENT_STRING& s = e.state.record.string;
  // The name is a fixed array that may be full, with no terminating zero. The view is bounded by
  // the array's size and cut at the first zero if there is one, so the read never runs past the
  // array.
  const std::string_view name(s.font_name, sizeof s.font_name);
  const std::string got(name.substr(0, name.find('\0')));
  c.check(got == w[4].text, "font " + w[3].text + " = " + host::quoted(w[4].text),
          host::quoted(got));
}

void expect_colour(Context& c, const Words& w) {
  const ElementWords e = element_words(c, w);
  require_kind(c, w, e.state, gauge::ElementKind::string);
  const std::uint32_t colour = unsigned_word(c, w[4], "colour");
  const std::uint32_t got = e.state.record.string.text_colour;
  c.check(colour == got, "colour " + w[3].text + " = " + hex(colour), hex(got));
}

void expect_bitmap(Context& c, const Words& w) {
  const ElementWords e = element_words(c, w);
  const int bitmap = integer_word(c, w[4], "bitmap id");
  // Asks the host which bitmap is shown instead of reading the element's state, and so needs no
  // particular kind of element.
  const std::int32_t got = c.host->shown_bitmap(e.placement, e.index);
  c.check(bitmap == got, "bitmap " + w[3].text + " = " + w[4].text, std::to_string(got));
}

// Looks at one of two bits in the element's header, whatever its kind. A failure prints all the
// flags in hex as well, to show what else was set.
void expect_flag(Context& c, const Words& w) {
  const ElementWords e = element_words(c, w);
  const Word& want = w[4];
  const std::uint32_t flags = e.state.record.header.image_flags;
  bool ok = false;
  std::string got;
  if (want.text == "hidden" || want.text == "shown") {
    const bool hidden = (flags & gauge::IMAGE_HIDDEN) != 0;
    ok = hidden == (want.text == "hidden");
    got = hidden ? "hidden" : "shown";
  } else if (want.text == "lit" || want.text == "unlit") {
    const bool lit = (flags & gauge::IMAGE_LIT) != 0;
    ok = lit == (want.text == "lit");
    got = lit ? "lit" : "unlit";
  } else {
    c.usage_error();
  }
  c.check(ok, "flag " + w[3].text + " " + want.text, got + " (flags " + hex(flags) + ")");
}

void expect_drawn(Context& c, const Words& w) {
  if (w[4].text != "yes" && w[4].text != "no") c.usage_error();
  const ElementWords e = element_words(c, w);
  const bool drawn = c.host->drawn(e.placement, e.index);
  c.check(drawn == (w[4].text == "yes"), "drawn " + w[3].text + " " + w[4].text,
          drawn ? "yes" : "no");
}

// "~3" or "~3/0.1%": the largest channel difference a pixel may have, and the share of the
// pixels that may go beyond it.
void picture_tolerance(const Context& c, const Word& word, PictureRequest& request) {
  // "~3/0.1%" sets the tolerance to 3 and the share to 0.001. With no slash the share keeps the
  // request's default, and substr with npos takes the whole rest as the tolerance.
  std::string_view text = word.text;
  if (word.quoted || text.empty() || text[0] != '~') c.usage_error();
  text.remove_prefix(1);
  const std::size_t slash = text.find('/');
  const Word tolerance{std::string(text.substr(0, slash)), false};
  const std::uint32_t value = unsigned_word(c, tolerance, "picture tolerance");
  if (value > 255) c.error("picture tolerance " + tolerance.text + " out of range 0..255");
  request.tolerance = static_cast<int>(value);
  if (slash == std::string_view::npos) return;
  std::string share(text.substr(slash + 1));
  if (share.empty() || share.back() != '%')
    c.error("bad share " + host::quoted(share) + ": say N%");
  share.pop_back();
  const double percent = number_word(c, Word{share, false}, "share");
  // Written as a negated range so that NaN is refused too: each comparison with it is false.
  if (!(percent >= 0 && percent <= 100)) c.error("share " + share + "% out of range 0..100%");
  request.share = percent / 100;
}

void expect_picture(Context& c, const Words& w) {
  PictureRequest request;
  std::size_t at = 3;
  // A bare "window" chooses the form for a whole window; a gauge that was placed under the id
  // window can still be reached by quoting it. The size tests in both branches are needed because
  // the two forms share a name, and command() only checks that a line has between 4 and 6 words.
  if (w[2].text == "window" && !w[2].quoted) {
    if (w.size() < 5) c.usage_error();
    request.window = unsigned_word(c, w[3], "window ident");
    at = 4;
  } else {
    if (w.size() > 5) c.usage_error();
    request.placement = &placement_word(c, w[2]);
    request.window = request.placement->window();
  }
  const std::string& name = w[at].text;
  // At least five characters, so ".png" with no name before it is refused.
  if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) {
    c.error("picture file " + host::quoted(name) + " is not a .png");
  }
  if (at + 1 < w.size()) picture_tolerance(c, w[at + 1], request);
  const fs::path path(name);
  // A relative name is taken from the script's own directory, not the working directory: "a.png"
  // in tests/fuel.txt means tests/a.png. The suite can then be run from anywhere.
  request.file = path.is_absolute() ? name : (fs::path(c.file).parent_path() / path).string();
  const std::optional<PictureOutcome> outcome = c.compare_picture(request);
  if (!outcome) {
    // No renderer means there is nothing to compare, so the line counts as neither passed nor
    // failed.
    c.report(LineResult::Outcome::skipped);
  } else {
    c.report(outcome->ok ? LineResult::Outcome::passed : LineResult::Outcome::failed,
             outcome->message);
  }
}

// The scenario language. A name of two words is an expectation ("expect events"); entries that
// share a name are the forms of one command, and its usage message gives them all. The README's
// table of the language is held against this one by a test.
using Handler = void (*)(Context&, const Words&);
// The largest size_t: as a form's `most` it sets no upper limit, and in command() it is the
// starting value that any form's `least` can lower.
constexpr std::size_t ANY = static_cast<std::size_t>(-1);

// One written form of a command. The name is matched exactly against the command, and for an
// expectation that means both words joined by one space.
struct Form {
  std::string_view name;
  std::string_view usage;
  std::size_t least;  // words, the command's own included
  std::size_t most;
  Handler handler;
};

// Forms with the same name must share a handler, since command() calls the handler of the first
// one it finds. The word counts here are what lets handlers index their words without checking, so
// a handler that reads w[5] needs a `least` of 6.
constexpr Form LANGUAGE[] = {
    {"module", "module NAME", 2, 2, module_command},
    {"window", "window IDENT", 2, 2, window_command},
    {"place", "place ID GAUGE [at X Y] [width W] [param \"TEXT\"]", 3, ANY, place_command},
    {"open", "open IDENT", 2, 2, open_command},
    {"close", "close IDENT", 2, 2, close_command},
    {"set", "set TOKEN VALUE", 3, 3, set_command},
    {"setvar", "setvar NUMBER VALUE", 3, 3, setvar_command},
    {"setvar", "setvar \"NAME\" VALUE", 3, 3, setvar_command},
    {"atc", "atc \"TEXT\"", 2, 2, atc_command},
    {"fail", "fail KIND on|off", 3, 3, fail_command},
    {"sim", "sim on|off", 2, 2, sim_command},
    {"update", "update [N]", 1, 2, update_command},
    {"click", "click ID X Y [left|right] [repeat N]", 4, ANY, click_command},
    {"tooltip", "tooltip ID X Y", 4, 4, tooltip_command},
    {"drag", "drag ID X Y", 4, 4, drag_command},
    {"expect events", "expect events E...", 3, ANY, expect_events},
    {"expect value", "expect value ID N[.x|.y|.rot|.angle] V[~TOL]", 5, 5, expect_value},
    {"expect image", "expect image ID N K", 5, 5, expect_image},
    {"expect text", "expect text ID N \"TEXT\"", 5, 5, expect_text},
    {"expect font", "expect font ID N \"TEXT\"", 5, 5, expect_font},
    {"expect colour", "expect colour ID N 0xHEX", 5, 5, expect_colour},
    {"expect bitmap", "expect bitmap ID N BMP", 5, 5, expect_bitmap},
    {"expect flag", "expect flag ID N hidden|shown|lit|unlit", 5, 5, expect_flag},
    {"expect drawn", "expect drawn ID N yes|no", 5, 5, expect_drawn},
    {"expect help", "expect help ID X Y HELP", 6, 6, expect_help},
    {"expect tooltip", "expect tooltip ID X Y \"TEXT\"", 6, 6, expect_tooltip},
    {"expect picture", "expect picture ID FILE.png [~TOL[/P%]]", 4, 5, expect_picture},
    {"expect picture", "expect picture window IDENT FILE.png [~TOL[/P%]]", 5, 6, expect_picture},
    {"snapshot", "snapshot IDENT FILE.png", 3, 3, snapshot_command},
};

}  // namespace

// Joins the usages of all forms with the command's name, so a wrong setvar shows both the NUMBER
// and the "NAME" form. It relies on c.command, which command() sets before the handler runs, and
// is defined here because it needs the table.
void ScenarioRunner::Context::usage_error() const {
  std::string usage;
  for (const Form& form : LANGUAGE) {
    if (form.name == command) usage += (usage.empty() ? "" : " / ") + std::string(form.usage);
  }
  error("usage: " + usage);
}

std::vector<std::string> language_usages() {
  std::vector<std::string> usages;
  for (const Form& form : LANGUAGE) usages.emplace_back(form.usage);
  return usages;
}

namespace {

// The number of the script's last `expect events` line, 0 when it has none.
int last_events_expectation(std::string_view text) {
  // Lines are cut and counted just as run_lines does it; the two must stay in step, because the
  // number returned is compared with the context's line there.
  int last = 0;
  int line = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    const std::string_view content = text.substr(start, end - start);
    // A quick search first, so that only lines that contain the word at all are split.
    if (content.find("events") != std::string_view::npos) {
      try {
        const std::vector<Word> words = split_line(content);
        if (words.size() >= 2 && words[0].text == "expect" && words[1].text == "events") {
          last = line;
        }
      } catch (const std::invalid_argument&) {
        // The run stops at this line with its message.
      }
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return last;
}

}  // namespace

ScenarioRunner::ScenarioRunner(std::ostream& out, ModuleResolver resolver)
    : out_(out), resolver_(std::move(resolver)) {}

ScenarioRunner::~ScenarioRunner() = default;

void ScenarioRunner::run(const std::string& file, std::string_view text) {
  begin();
  // Nobody reads the host's events after a whole script: those that no later `expect events`
  // asks for are not kept.
  run_lines(file, text, last_events_expectation(text));
}

// May be called before there is a host; begin() then attaches the observer. The pointer is only
// borrowed, so the coverage must outlive its use here, and null detaches it.
void ScenarioRunner::set_coverage(Coverage* coverage) {
  coverage_ = coverage;
  if (host_) host_->set_observer(coverage);
}

// Starts a fresh host with nothing loaded or placed. The passed, failed and skipped counts and the
// kept results are not reset, so they add up over several scripts.
void ScenarioRunner::begin() {
  // Destroys the old host before the new one is built. Assignment alone would construct the new
  // one first, and both would exist for a moment.
  host_.reset();
  host_ = std::make_unique<host::Host>();
  if (trace_) host_->set_trace(&out_);
  if (coverage_ != nullptr) {
    coverage_->new_host();
    host_->set_observer(coverage_);
  }
}

// Goes on with the existing host, so gauges and aircraft state carry over from one call to the
// next. Recording is switched on again because an earlier run() may have turned it off after its
// last events expectation, and here the caller may still read the events afterwards.
void ScenarioRunner::run_on_host(const std::string& file, std::string_view text) {
  if (!host_) begin();
  host_->set_event_recording(true);
  run_lines(file, text, std::nullopt);
}

void ScenarioRunner::run_lines(const std::string& file, std::string_view text,
                               std::optional<int> last_read) {
  Context context(*this, file);
  context.host = host_.get();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++context.line;
    std::vector<Word> words;
    try {
      words = split_line(text.substr(start, end - start));
    } catch (const std::invalid_argument& e) {
      context.error(e.what());
    }
    if (last_read) host_->set_event_recording(context.line <= *last_read);
    if (!words.empty()) {
      // The line as the trace and the kept results show it, only for them.
      context.text.clear();
      if (trace_ || keep_results_) {
        for (const Word& w : words) {
          context.text +=
              (context.text.empty() ? "" : " ") + (w.quoted ? host::quoted(w.text) : w.text);
        }
      }
      // Set before the command runs, so that a fault inside a gauge can be traced to the script
      // line that caused it.
      host::set_fault_location(file + ":" + std::to_string(context.line));
      if (trace_) out_ << "== " << file << ":" << context.line << ": " << context.text << "\n";
      try {
        command(context, words);
      } catch (const ScriptError&) {
        // It already carries the file and line, so it passes unchanged. Other exceptions, such as
        // those from the host, get the position added below.
        throw;
      } catch (const std::exception& e) {
        context.error(e.what());
      }
      // A gauge that wrote past a text the host hands it fails the line it ran on.
      for (const std::string& overrun : host_->take_overruns()) {
        // Reported in addition to the line's own outcome, so one line can count as passed and
        // failed at once, or fail several times.
        report(context, LineResult::Outcome::failed, overrun);
      }
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  // What a script that never updates leaves placed counts too.
  if (coverage_ != nullptr) coverage_->sample(*host_);
}

void ScenarioRunner::check(Context& context, bool ok, const std::string& expected,
                           const std::string& got) {
  report(context, ok ? LineResult::Outcome::passed : LineResult::Outcome::failed,
         ok ? std::string() : "expected " + expected + ", got " + got);
}

// Only failures are printed, but all three outcomes are counted and, if results are kept, stored.
// A stored result's text is filled because run_lines builds it under the same setting.
void ScenarioRunner::report(Context& context, LineResult::Outcome outcome,
                            const std::string& message) {
  switch (outcome) {
    case LineResult::Outcome::passed: ++passed_; break;
    case LineResult::Outcome::skipped: ++skipped_; break;
    case LineResult::Outcome::failed:
      ++failed_;
      out_ << host::printable(context.file) << ":" << context.line << ": "
           << host::printable(message) << "\n";
      break;
  }
  if (keep_results_) {
    results_.push_back({context.file, context.line, context.text, outcome, message});
  }
}

// Finds the command's forms, checks the word count and runs the handler. A quoted "expect" is not
// an expectation; it is looked up as a plain command and found unknown.
void ScenarioRunner::command(Context& c, const std::vector<Word>& w) {
  const bool expectation = w[0].text == "expect" && !w[0].quoted;
  if (expectation && w.size() < 2) c.error("usage: expect WHAT ...");
  c.command = w[0].text;
  if (expectation) c.command += " " + w[1].text;
  const Form* found = nullptr;
  // The range covers all forms together: the two picture forms take 4 to 5 and 5 to 6 words, which
  // gives 4 to 6. The starting values are the opposite extremes, so the first matching form sets
  // both. A handler whose forms differ must narrow the range itself.
  std::size_t least = ANY, most = 0;
  for (const Form& form : LANGUAGE) {
    if (form.name != c.command) continue;
    if (found == nullptr) found = &form;
    least = std::min(least, form.least);
    most = std::max(most, form.most);
  }
  if (found == nullptr) {
    if (expectation) c.error("unknown expectation " + host::quoted(w[1].text));
    c.error("unknown command " + host::quoted(w[0].text));
  }
  if (w.size() < least || w.size() > most) c.usage_error();
  found->handler(c, w);
}

}  // namespace bench
