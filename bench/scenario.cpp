#include "bench/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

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
fs::path executable_dir() {
  char path[MAX_PATH];
  DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return fs::path(std::string(path, size)).parent_path();
}
#else
constexpr const char* MODULE_SUFFIX = ".so";
constexpr char PATH_SEPARATOR = ':';
fs::path executable_dir() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path(".") : self.parent_path();
}
#endif

bool looks_like_path(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
         fs::path(name).has_extension();
}

}  // namespace

namespace {

// Where modules are looked up by name, in order.
std::vector<fs::path> module_dirs() {
  std::vector<fs::path> dirs;
  if (const char* env = std::getenv("GAUGE_BENCH_MODULES")) {
    std::string_view list(env);
    while (!list.empty()) {
      const std::size_t end = list.find(PATH_SEPARATOR);
      if (end != 0) dirs.emplace_back(std::string(list.substr(0, end)));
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
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      if (entry.path().extension() == MODULE_SUFFIX) names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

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
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '"' && line[i] != '#') {
        word.text += line[i++];
      }
      words.push_back(std::move(word));
    }
  }
  return words;
}

struct ScenarioRunner::Context {
  std::string file;
  int line = 0;
  host::Host* host = nullptr;
  host::Module* module = nullptr;
  std::uint32_t window = 0;
  std::size_t events_seen = 0;

  [[noreturn]] void error(const std::string& message) const {
    throw ScriptError(file, line, message);
  }
};

namespace {

using Context = ScenarioRunner::Context;

void arity(const Context& c, const std::vector<Word>& words, std::size_t least, std::size_t most,
           const char* usage) {
  if (words.size() < least || words.size() > most) c.error(std::string("usage: ") + usage);
}

std::uint32_t unsigned_word(const Context& c, const Word& word, const char* what) {
  auto value = host::parse_unsigned(word.text);
  if (!value || word.quoted) c.error(std::string("bad ") + what + " \"" + word.text + "\"");
  return *value;
}

int integer_word(const Context& c, const Word& word, const char* what) {
  std::string_view text = word.text;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  auto value = host::parse_unsigned(text);
  if (!value || word.quoted || *value > 1000000) {
    c.error(std::string("bad ") + what + " \"" + word.text + "\"");
  }
  return negative ? -static_cast<int>(*value) : static_cast<int>(*value);
}

double number_word(const Context& c, const Word& word, const char* what) {
  auto value = host::parse_number(word.text);
  if (!value || word.quoted) c.error(std::string("bad ") + what + " \"" + word.text + "\"");
  return *value;
}

host::Placement& placement_word(const Context& c, const Word& word) {
  host::Placement* placement = c.host->find(word.text);
  if (placement == nullptr) c.error("no gauge placed as \"" + word.text + "\"");
  return *placement;
}

std::size_t element_index(const Context& c, const host::Placement& placement, const Word& word) {
  const std::uint32_t n = unsigned_word(c, word, "element number");
  if (n < 1 || n > placement.elements().size()) {
    c.error("gauge " + placement.id() + " has no element " + word.text + " (it has " +
            std::to_string(placement.elements().size()) + ")");
  }
  return n - 1;
}

constexpr std::uint32_t MAX_UPDATE_CYCLES = 18 * 86400;

std::string quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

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

bool close_enough(double got, double want, double tolerance) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want;
  const double difference = std::fabs(got - want);
  if (tolerance >= 0) return difference <= tolerance;
  return difference <= 1e-9 * std::max(std::fabs(want), std::fabs(got)) || difference <= 1e-12;
}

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

ScenarioRunner::ScenarioRunner(std::ostream& out, ModuleResolver resolver)
    : out_(out), resolver_(std::move(resolver)) {}

ScenarioRunner::~ScenarioRunner() = default;

void ScenarioRunner::run(const std::string& file, std::string_view text) {
  begin();
  run_on_host(file, text);
}

void ScenarioRunner::begin() {
  host_.reset();
  host_ = std::make_unique<host::Host>();
  if (trace_) host_->set_trace(&out_);
}

void ScenarioRunner::run_on_host(const std::string& file, std::string_view text) {
  if (!host_) begin();
  Context context;
  context.file = file;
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
    if (!words.empty()) {
      host::set_fault_location(file + ":" + std::to_string(context.line));
      if (trace_) {
        out_ << "== " << file << ":" << context.line << ":";
        for (const Word& w : words) out_ << " " << (w.quoted ? quote(w.text) : w.text);
        out_ << "\n";
      }
      try {
        command(context, words);
      } catch (const ScriptError&) {
        throw;
      } catch (const std::exception& e) {
        context.error(e.what());
      }
      // A gauge that wrote past a text the host handed it fails the line it ran on.
      for (const std::string& overrun : host_->take_overruns()) {
        ++failed_;
        out_ << file << ":" << context.line << ": " << overrun << "\n";
      }
    }
    if (end == text.size()) break;
    start = end + 1;
  }
}

void ScenarioRunner::check(Context& context, bool ok, const std::string& expected,
                           const std::string& got) {
  if (ok) {
    ++passed_;
    return;
  }
  ++failed_;
  out_ << context.file << ":" << context.line << ": expected " << expected << ", got " << got
       << "\n";
}

void ScenarioRunner::command(Context& c, const std::vector<Word>& w) {
  const std::string& name = w[0].text;
  host::Host& host = *c.host;
  if (name == "module") {
    arity(c, w, 2, 2, "module NAME");
    const std::string path = resolver_(w[1].text);
    if (path.empty()) c.error("no module \"" + w[1].text + "\"");
    c.module = &host.load_module(path);
  } else if (name == "window") {
    arity(c, w, 2, 2, "window IDENT");
    c.window = unsigned_word(c, w[1], "window ident");
  } else if (name == "place") {
    if (w.size() < 3) c.error("usage: place ID GAUGE [at X Y] [width W] [param \"TEXT\"]");
    host::Module* module = c.module;
    std::string gauge_name = w[2].text;
    if (const std::size_t bang = gauge_name.find('!'); bang != std::string::npos) {
      const std::string path = resolver_(gauge_name.substr(0, bang));
      if (path.empty()) c.error("no module \"" + gauge_name.substr(0, bang) + "\"");
      module = &host.load_module(path);
      gauge_name = gauge_name.substr(bang + 1);
    }
    if (module == nullptr) c.error("place before any module line");
    if (module->find(gauge_name) == nullptr) {
      c.error("module " + module->name() + " has no gauge \"" + gauge_name + "\"");
    }
    if (host.find(w[1].text) != nullptr) c.error("gauge \"" + w[1].text + "\" placed twice");
    int x = 0, y = 0, width = 0;
    std::optional<std::string> parameters;
    for (std::size_t i = 3; i < w.size();) {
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
        c.error("unexpected \"" + w[i].text + "\" in place");
      }
    }
    host::Placement& placement =
        host.place(w[1].text, *module, gauge_name, c.window, parameters ? &*parameters : nullptr);
    placement.x = x;
    placement.y = y;
    placement.width = width;
  } else if (name == "open" || name == "close") {
    arity(c, w, 2, 2, "open IDENT / close IDENT");
    const std::uint32_t ident = unsigned_word(c, w[1], "window ident");
    if (name == "open") {
      host.open_window(ident);
    } else {
      host.close_window(ident);
    }
  } else if (name == "set") {
    arity(c, w, 3, 3, "set TOKEN VALUE");
    host.aircraft().set_token(unsigned_word(c, w[1], "token"), number_word(c, w[2], "value"));
  } else if (name == "setvar") {
    arity(c, w, 3, 3, "setvar NUMBER VALUE, or setvar \"NAME\" VALUE");
    const double value = number_word(c, w[2], "value");
    if (w[1].quoted) {
      std::string_view variable = w[1].text;
      if (variable.substr(0, 2) == "A:") variable.remove_prefix(2);
      host.aircraft().set_named(variable.substr(0, variable.find(',')), value);
    } else {
      host.aircraft().set_variable(unsigned_word(c, w[1], "variable number"), value);
    }
  } else if (name == "atc") {
    arity(c, w, 2, 2, "atc \"TEXT\"");
    host.aircraft().set_atc_id(w[1].text);
  } else if (name == "fail") {
    arity(c, w, 3, 3, "fail KIND on|off");
    const std::uint32_t kind = unsigned_word(c, w[1], "failure kind");
    if (kind == 0 || kind > 255) c.error("failure kind " + w[1].text + " out of range 1..255");
    if (w[2].text != "on" && w[2].text != "off") c.error("usage: fail KIND on|off");
    host.aircraft().set_failure(kind, w[2].text == "on");
  } else if (name == "sim") {
    arity(c, w, 2, 2, "sim on|off");
    if (w[1].text != "on" && w[1].text != "off") c.error("usage: sim on|off");
    host.set_simulation(w[1].text == "on");
  } else if (name == "update") {
    arity(c, w, 1, 2, "update [N]");
    const std::uint32_t cycles = w.size() == 2 ? unsigned_word(c, w[1], "cycle count") : 1;
    // More cycles than a day of flight at 18 a second is a typo, not a test.
    if (cycles > MAX_UPDATE_CYCLES) {
      c.error("cycle count " + w[1].text + " out of range 0.." + std::to_string(MAX_UPDATE_CYCLES));
    }
    for (std::uint32_t i = 0; i < cycles; ++i) host.update();
  } else if (name == "click") {
    if (w.size() < 4) c.error("usage: click ID X Y [left|right] [repeat N]");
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
        if (repeats < 1 || repeats > 100000) c.error("repeat count out of range 1..100000");
        i += 2;
      } else {
        c.error("unexpected \"" + w[i].text + "\" in click");
      }
    }
    host.click(placement, x, y, kind, repeats);
  } else if (name == "drag") {
    arity(c, w, 4, 4, "drag ID X Y");
    host::Placement& placement = placement_word(c, w[1]);
    host.click(placement, integer_word(c, w[2], "x"), integer_word(c, w[3], "y"),
               host::Click::drag);
  } else if (name == "tooltip") {
    // Reads a tooltip, as a pilot hovering does: its argument callbacks run, nothing is expected.
    arity(c, w, 4, 4, "tooltip ID X Y");
    host::Placement& placement = placement_word(c, w[1]);
    const std::string text =
        host.tooltip(placement, integer_word(c, w[2], "x"), integer_word(c, w[3], "y"));
    if (trace_) out_ << "== tooltip " << quote(text) << "\n";
  } else if (name == "expect") {
    expect(c, w);
  } else if (name == "snapshot") {
    arity(c, w, 3, 3, "snapshot IDENT FILE.png");
    const std::uint32_t ident = unsigned_word(c, w[1], "window ident");
    if (!snapshot) c.error("snapshot: this bench was built without the renderer");
    snapshot(host, ident, w[2].text);
  } else {
    c.error("unknown command \"" + name + "\"");
  }
}

void ScenarioRunner::expect(Context& c, const std::vector<Word>& w) {
  static constexpr std::string_view KNOWN[] = {"events", "help", "tooltip", "value",
                                               "image",  "text", "font",    "colour",
                                               "bitmap", "flag", "drawn"};
  if (w.size() < 2) c.error("usage: expect WHAT ...");
  host::Host& host = *c.host;
  const std::string& what = w[1].text;
  if (std::find(std::begin(KNOWN), std::end(KNOWN), what) == std::end(KNOWN)) {
    c.error("unknown expectation \"" + what + "\"");
  }

  if (what == "events") {
    if (w.size() < 3) c.error("usage: expect events E... | none");
    std::string want;
    for (std::size_t i = 2; i < w.size(); ++i) {
      if (w[i].text == "none" && w.size() == 3) break;
      want += (want.empty() ? "" : " ") + w[i].text;
    }
    std::string got;
    const auto& events = host.events();
    for (std::size_t i = c.events_seen; i < events.size(); ++i) {
      got += (got.empty() ? "" : " ") + host::to_string(events[i]);
    }
    c.events_seen = events.size();
    check(c, want == got, "events " + (want.empty() ? "none" : want), got.empty() ? "none" : got);
    return;
  }

  if (what == "help" || what == "tooltip") {
    arity(c, w, 6, 6, "expect help ID X Y HELP / expect tooltip ID X Y \"TEXT\"");
    host::Placement& placement = placement_word(c, w[2]);
    const int x = integer_word(c, w[3], "x");
    const int y = integer_word(c, w[4], "y");
    if (what == "help") {
      const std::uint32_t want = unsigned_word(c, w[5], "help id");
      const std::uint32_t got = host.help_id(placement, x, y);
      check(c, want == got, "help " + std::to_string(want), std::to_string(got));
    } else {
      const std::string got = host.tooltip(placement, x, y);
      check(c, w[5].text == got, "tooltip " + quote(w[5].text), quote(got));
    }
    return;
  }

  if (w.size() < 5) c.error("usage: expect " + what + " ID N ...");
  host::Placement& placement = placement_word(c, w[2]);

  if (what == "value") {
    arity(c, w, 5, 5, "expect value ID N[.x|.y|.rot|.angle] V[~TOL]");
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
    double tolerance = -1;
    if (const std::size_t tilde = want_text.find('~'); tilde != std::string::npos) {
      tolerance = number_word(c, Word{want_text.substr(tilde + 1), false}, "tolerance");
      want_text = want_text.substr(0, tilde);
    }
    const double want = number_word(c, Word{want_text, false}, "value");
    check(c, close_enough(got, want, tolerance), "value " + w[3].text + " = " + w[4].text,
          host::format_number(got));
    return;
  }

  arity(c, w, 5, 5, "expect WHAT ID N V");
  const std::size_t index = element_index(c, placement, w[3]);
  const host::ElementState& state = *placement.elements()[index];
  const Word& want = w[4];
  auto require_kind = [&](gauge::ElementKind kind) {
    if (state.kind() != kind) {
      c.error("element " + w[3].text + " is a " + kind_name(state.kind()) + ", not a " +
              kind_name(kind));
    }
  };

  if (what == "image") {
    require_kind(gauge::ElementKind::icon);
    const int picture = integer_word(c, want, "picture index");
    check(c, picture == state.picture, "image " + w[3].text + " = " + want.text,
          std::to_string(state.picture));
  } else if (what == "text") {
    require_kind(gauge::ElementKind::string);
    const std::string got = state.record.string.text;
    check(c, got == want.text, "text " + w[3].text + " = " + quote(want.text), quote(got));
  } else if (what == "font") {
    require_kind(gauge::ElementKind::string);
    const gauge::ELEMENT_STRING& s = state.record.string;
    const std::string_view name(s.font_name, sizeof s.font_name);
    const std::string got(name.substr(0, name.find('\0')));
    check(c, got == want.text, "font " + w[3].text + " = " + quote(want.text), quote(got));
  } else if (what == "colour") {
    require_kind(gauge::ElementKind::string);
    const std::uint32_t colour = unsigned_word(c, want, "colour");
    const std::uint32_t got = state.record.string.text_colour;
    check(c, colour == got, "colour " + w[3].text + " = " + hex(colour), hex(got));
  } else if (what == "bitmap") {
    const int bitmap = integer_word(c, want, "bitmap id");
    const std::int32_t got = host.shown_bitmap(placement, index);
    check(c, bitmap == got, "bitmap " + w[3].text + " = " + want.text, std::to_string(got));
  } else if (what == "flag") {
    const std::uint32_t flags = state.record.header.image_flags;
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
      c.error("usage: expect flag ID N hidden|shown|lit|unlit");
    }
    check(c, ok, "flag " + w[3].text + " " + want.text, got + " (flags " + hex(flags) + ")");
  } else if (what == "drawn") {
    if (want.text != "yes" && want.text != "no") c.error("usage: expect drawn ID N yes|no");
    const bool drawn = host.drawn(placement, index);
    check(c, drawn == (want.text == "yes"), "drawn " + w[3].text + " " + want.text,
          drawn ? "yes" : "no");
  }
}

}  // namespace bench
