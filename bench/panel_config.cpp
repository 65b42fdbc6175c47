/*
 * Reads the text of a panel.cfg into a PanelConfig and puts its gauges on a host.
 * read_panel_config goes line by line, remembers which section it is in and hands gauge lines to
 * gauge_line; a Reader made for the current line turns a bad value into a ScriptError.
 * install_panel works from that result, and uses the line number kept with a gauge to report
 * faults that show up once modules are loaded. It needs a runner that already has a host.
 */
#include "bench/panel_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/numbers.h"

namespace bench {
namespace {

// The result is a view into the caller's text, not a copy, so it lives no longer than that text.
// The cast is needed because isspace is undefined for negative values, which bytes above 127 can
// have as char.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Names a panel author may give a window's ident, as the simulator knows them.
constexpr struct {
  const char* name;
  // Shares one number space with the sections' own numbers: a [Window50] without an ident line has
  // the same ident as RADIO_STACK_PANEL.
  std::uint32_t ident;
} WINDOW_NAMES[] = {
    {"MAIN_PANEL", 0},          {"RADIO_STACK_PANEL", 50},    {"COMPASS_PANEL", 75},
    {"ANNUNCIATOR_PANEL", 125}, {"ANNUNCIATOR2_PANEL", 150},  {"COLLECTIVE_PANEL", 200},
    {"THROTTLE_PANEL", 10},     {"MINI_CONTROLS_PANEL", 100}, {"IFR_MAIN_PANEL", 175},
    {"GPS_PANEL", 225},         {"OVERHEAD_PANEL", 250},
};

class Reader {
 public:
  Reader(const std::string& file, int line) : file_(file), line_(line) {}

  [[noreturn]] void error(const std::string& message) const {
    throw ScriptError(file_, line_, message);
  }

  // Accepts whole numbers from -100000 to 100000; 1.5 fails the trunc test. The range test is
  // written negated so that a NaN, for which both comparisons are false, is refused too.
  int integer(std::string_view text, const char* what) const {
    text = trim(text);
    auto value = host::parse_number(text);
    // The range first: a cast of what is no number, or is too large, is undefined.
    if (!value || !(*value >= -100000 && *value <= 100000) || *value != std::trunc(*value)) {
      error(std::string("bad ") + what + " \"" + std::string(text) + "\"");
    }
    return static_cast<int>(*value);
  }

  std::pair<int, int> pair(std::string_view text, const char* what) const {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) error(std::string(what) + " needs two numbers: W,H");
    return {integer(text.substr(0, comma), what), integer(text.substr(comma + 1), what)};
  }

 private:
  const std::string& file_;
  int line_;
};

// "Module!Gauge, x, y, w[, h][, parameters]": a fifth field that is a number is the height;
// whatever stands after the last number is the parameter string, commas and all.
PanelGauge gauge_line(const Reader& reader, std::string_view value, int line) {
  PanelGauge gauge;
  gauge.line = line;
  std::vector<std::string_view> fields;
  std::string_view rest = value;
  // At most five fields are split off; what follows the fifth stays in rest with its commas.
  // "M!G,10,20,100,50,a,b" leaves "a,b" there, while a line of four fields ends the loop early
  // with rest empty.
  for (int i = 0; i < 5; ++i) {
    const std::size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) {
      rest = {};
      break;
    }
    rest.remove_prefix(comma + 1);
  }
  if (fields.size() < 4) reader.error("a gauge line needs Module!Gauge, x, y, width");
  const std::string_view name = trim(fields[0]);
  const std::size_t bang = name.find('!');
  if (bang == std::string_view::npos || bang == 0 || bang + 1 == name.size()) {
    reader.error("expected Module!Gauge, got \"" + std::string(name) + "\"");
  }
  gauge.module = std::string(name.substr(0, bang));
  gauge.gauge = std::string(name.substr(bang + 1));
  gauge.x = reader.integer(fields[1], "x");
  gauge.y = reader.integer(fields[2], "y");
  gauge.width = reader.integer(fields[3], "width");
  if (gauge.width < 0) reader.error("bad width");
  if (fields.size() == 5) {
    const std::string_view fifth = trim(fields[4]);
    // rest is empty when the line ends after the height, or with a comma right after it.
    // parameters then stays unset, which install_panel passes on as null and not as an empty
    // string.
    if (host::parse_number(fifth) && rest.empty()) {
      gauge.height = reader.integer(fifth, "height");
    } else if (host::parse_number(fifth)) {
      gauge.height = reader.integer(fifth, "height");
      gauge.parameters = std::string(trim(rest));
    } else {
      // No height: the parameter string starts at the fifth field.
      const std::size_t start = static_cast<std::size_t>(fields[4].data() - value.data());
      gauge.parameters = std::string(trim(value.substr(start)));
    }
  }
  return gauge;
}

}  // namespace

PanelConfig read_panel_config(const std::string& file, std::string_view text) {
  // Editors on Windows may start the file with a UTF-8 byte-order mark; line ends may be CRLF
  // (trimmed with the other blanks).
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  PanelConfig panel;
  std::vector<std::pair<int, std::string>> titles;
  PanelWindow* window = nullptr;
  bool in_titles = false;
  int line = 0;
  std::size_t start = 0;
  // The bound is <= so that an empty text, or the empty piece after a final newline, still makes
  // one pass; the tests against text.size() then end the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    const std::string_view raw = trim(text.substr(start, end - start));
    start = end + 1;
    const Reader reader(file, line);
    if (raw.empty() || raw[0] == ';' || raw.substr(0, 2) == "//") {
      if (end == text.size()) break;
      continue;
    }
    if (raw.front() == '[') {
      // Also refuses a lone "[", so raw has at least two characters when size() - 2 is taken
      // below.
      if (raw.back() != ']') reader.error("unterminated section name");
      const std::string section = lower(trim(raw.substr(1, raw.size() - 2)));
      window = nullptr;
      in_titles = section == "window titles";
      if (section.rfind("window", 0) == 0 && !in_titles) {
        const std::string number = section.substr(6);
        // Three digits at most keep stoi in range; "Window05" and "Window5" both give 5.
        if (number.empty() || !std::all_of(number.begin(), number.end(), ::isdigit) ||
            number.size() > 3) {
          reader.error("unknown section [" + std::string(raw.substr(1, raw.size() - 2)) + "]");
        }
        // emplace_back may move the earlier windows and leave a pointer to one dangling. window is
        // cleared at each section and then set to the newest element, so it stays good until the
        // next one is added.
        PanelWindow& added = panel.windows.emplace_back();
        added.number = std::stoi(number);
        added.line = line;
        added.ident = static_cast<std::uint32_t>(added.number);
        window = &added;
      }
      if (end == text.size()) break;
      continue;
    }
    const std::size_t equals = raw.find('=');
    if (equals == std::string_view::npos) reader.error("expected KEY=VALUE");
    const std::string key = lower(trim(raw.substr(0, equals)));
    const std::string_view value = trim(raw.substr(equals + 1));
    if (in_titles) {
      if (key.rfind("window", 0) == 0)
        titles.emplace_back(reader.integer(key.substr(6), "window number"), value);
    } else if (window != nullptr) {
      if (key.rfind("gauge", 0) == 0) {
        window->gauges.push_back(gauge_line(reader, value, line));
      } else if (key == "size_mm") {
        std::tie(window->width, window->height) = reader.pair(value, "size_mm");
        if (window->width <= 0 || window->height <= 0) reader.error("size_mm must be positive");
      } else if (key == "ident") {
        window->ident_line = line;
        bool named = false;
        for (const auto& w : WINDOW_NAMES) {
          if (value == w.name) {
            window->ident = w.ident;
            named = true;
          }
        }
        if (!named) {
          auto ident = host::parse_unsigned(value);
          if (!ident) reader.error("bad ident \"" + std::string(value) + "\"");
          window->ident = *ident;
        }
      } else if (key == "visible") {
        window->visible = value != "0";
      }
      // Other keys (position, window_pos, window_size, background colour...) place the window
      // on the screen, which a render does not need.
    }
    if (end == text.size()) break;
  }
  // Titles wait until the end because their section may stand before the windows it names. Windows
  // that share a number get the same title, a later title for a number replaces an earlier one,
  // and a title without a window is dropped.
  for (auto& [number, title] : titles) {
    for (PanelWindow& w : panel.windows) {
      if (w.number == number) w.title = title;
    }
  }
  return panel;
}

void install_panel(ScenarioRunner& runner, const std::string& file, const PanelConfig& panel) {
  host::Host& host = *runner.host();
  for (const PanelWindow& window : panel.windows) {
    for (std::size_t i = 0; i < window.gauges.size(); ++i) {
      const PanelGauge& g = window.gauges[i];
      const Reader reader(file, g.line);
      const std::string path = runner.resolve_module(g.module);
      if (path.empty()) reader.error("no module \"" + g.module + "\"");
      host::Module* module = nullptr;
      try {
        module = &host.load_module(path);
      } catch (const std::exception& e) {
        reader.error(e.what());
      }
      if (module->find(g.gauge) == nullptr) {
        reader.error("module " + module->name() + " has no gauge \"" + g.gauge + "\"");
      }
      // Plain numbers, with the gauge counted from 0 within its window: the second gauge of
      // [Window05] is "w5.gauge1".
      const std::string id = "w" + std::to_string(window.number) + ".gauge" + std::to_string(i);
      host::Placement& placement =
          host.place(id, *module, g.gauge, window.ident, g.parameters ? &*g.parameters : nullptr);
      placement.x = g.x;
      placement.y = g.y;
      placement.width = g.width;
      placement.height = g.height;
    }
  }
  // A second pass, so that the gauges of all windows are placed before the first window opens.
  for (const PanelWindow& window : panel.windows) {
    if (window.visible) host.open_window(window.ident);
  }
}

}  // namespace bench
