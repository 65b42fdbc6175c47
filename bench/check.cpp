#include "bench/check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "bench/companions.h"
#include "bench/panel_config.h"
#include "bench/probe.h"
#include "frame/parameters.h"

namespace bench {
namespace {

struct Finding {
  int line;
  bool error;
  std::string message;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// " (did you mean NAME?)" for the closest name, when it is close enough to be a slip.
std::string nearest(const std::string& name, const std::vector<std::string>& names) {
  const std::string wanted = lower(name);
  const std::string* best = nullptr;
  std::size_t best_distance = 0;
  for (const std::string& candidate : names) {
    const std::size_t d = distance(wanted, lower(candidate));
    if (best == nullptr || d < best_distance) {
      best = &candidate;
      best_distance = d;
    }
  }
  if (best == nullptr || best_distance > std::max<std::size_t>(3, wanted.size() / 3)) return "";
  return " (did you mean " + *best + "?)";
}

struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
};

// What the bench finds once per gauge of a module.
struct GaugeFacts {
  std::optional<Size> size;
  std::vector<ClickArea> areas;
  Language language = Language::none;
  std::vector<std::int32_t> pictures;  // what its "b" key accepts
  std::set<char> keys;                 // the keys of its language that it reads
  std::optional<bool> shares_state;    // found when a panel places it twice
};

struct Placed {
  const PanelGauge* gauge;
  std::string name;  // Module!Gauge
  std::vector<Box> clicks;
};

class Checker {
 public:
  explicit Checker(std::vector<Finding>& findings) : runner_(null_out_), findings_(findings) {}

  void check(const PanelConfig& panel) {
    std::map<std::uint32_t, const PanelWindow*> idents;
    for (const PanelWindow& window : panel.windows) {
      const auto [first, added] = idents.emplace(window.ident, &window);
      if (!added) {
        error(window.ident_line != 0 ? window.ident_line : window.line,
              "[Window" + two_digits(window.number) + "] has the ident " +
                  std::to_string(window.ident) + " of [Window" + two_digits(first->second->number) +
                  "] (line " + std::to_string(first->second->line) + ")");
      }
      idents_.insert(window.ident);
    }
    std::map<std::string, int> first_line;
    for (const PanelWindow& window : panel.windows) {
      std::vector<Placed> placed;
      for (const PanelGauge& gauge : window.gauges) {
        std::optional<Placed> p = check_gauge(window, gauge);
        if (!p) continue;
        const auto [first, added] = first_line.emplace(p->name, gauge.line);
        if (!added && shares_state(gauge)) {
          warning(gauge.line, p->name + " is placed again (first at line " +
                                  std::to_string(first->second) +
                                  "): its copies share one state, so what the pilot does on one "
                                  "shows on both");
        }
        for (const Placed& other : placed) {
          if (overlap(*p, other)) {
            warning(gauge.line, p->name + "'s click areas overlap those of " + other.name +
                                    " (line " + std::to_string(other.gauge->line) + ")");
          }
        }
        placed.push_back(std::move(*p));
      }
    }
    missing_companions(panel);
  }

 private:
  static std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  void warning(int line, std::string message) {
    findings_.push_back({line, false, std::move(message)});
  }
  void error(int line, std::string message) {
    findings_.push_back({line, true, std::move(message)});
  }

  // A gauge whose module state comes from another gauge of its module, which the panel lacks.
  void missing_companions(const PanelConfig& panel) {
    std::vector<std::string> names;
    for (const PanelWindow& window : panel.windows) {
      for (const PanelGauge& gauge : window.gauges)
        names.push_back(gauge.module + "!" + gauge.gauge);
    }
    for (const PanelWindow& window : panel.windows) {
      for (const PanelGauge& gauge : window.gauges) {
        const Companion* companion = companion_of(gauge.module, gauge.gauge);
        if (companion == nullptr || companion_present(*companion, names)) continue;
        std::string wanted;
        for (std::size_t i = 0; i < companion->any_of.size(); ++i) {
          wanted += std::string(i == 0 ? "" : " or ") + gauge.module + "!" +
                    std::string(companion->any_of[i]);
        }
        warning(gauge.line, gauge.module + "!" + gauge.gauge + " needs " + wanted +
                                " on the panel, which " + std::string(companion->why));
      }
    }
  }

  // " (did you mean NAME?)" for a gauge the module lacks: the closest of its own gauges, or one
  // whose name begins with what was written; and where another module has a gauge of that very
  // name, that module's.
  std::string gauge_suggestion(const PanelGauge& gauge, const std::vector<std::string>& names) {
    std::vector<std::string> ideas;
    const std::string own = nearest(gauge.gauge, names);
    if (!own.empty()) {
      ideas.push_back(own.substr(std::string(" (did you mean ").size(),
                                 own.size() - std::string(" (did you mean ").size() - 2));
    } else {
      const std::string wanted = lower(gauge.gauge);
      for (const std::string& name : names) {
        if (wanted.size() >= 4 && lower(name).rfind(wanted, 0) == 0) {
          ideas.push_back(name);
          break;
        }
      }
    }
    for (const std::string& other : module_names()) {
      if (lower(other) == lower(gauge.module)) continue;
      std::string path;
      const PanelGauge probe{gauge.line, other, gauge.gauge, 0, 0, 0, 0, std::nullopt};
      const std::string other_path = find_module(other);
      if (other_path.empty()) continue;
      const std::vector<std::string>* theirs = gauges_of(probe, path);
      if (theirs != nullptr &&
          std::find(theirs->begin(), theirs->end(), gauge.gauge) != theirs->end()) {
        ideas.push_back(other + "!" + gauge.gauge);
      }
    }
    if (ideas.empty()) return "";
    std::string text = " (did you mean ";
    for (std::size_t i = 0; i < ideas.size(); ++i) text += (i == 0 ? "" : " or ") + ideas[i];
    return text + "?)";
  }

  static bool overlap(const Placed& a, const Placed& b) {
    for (const Box& x : a.clicks) {
      for (const Box& y : b.clicks) {
        if (x.overlaps(y)) return true;
      }
    }
    return false;
  }

  // The module's file and its gauges' names; null when there is no such module (reported).
  const std::vector<std::string>* gauges_of(const PanelGauge& gauge, std::string& path) {
    path = find_module(gauge.module);
    if (path.empty()) {
      error(gauge.line,
            "no module \"" + gauge.module + "\"" + nearest(gauge.module, module_names()));
      return nullptr;
    }
    auto found = modules_.find(path);
    if (found == modules_.end()) {
      std::vector<std::string> names;
      try {
        runner_.begin();
        for (const gauge::GAUGEHDR* header : runner_.host()->load_module(path).gauges()) {
          names.emplace_back(header->name);
        }
      } catch (const std::exception& e) {
        error(gauge.line, "module \"" + gauge.module + "\": " + e.what());
        return nullptr;
      }
      found = modules_.emplace(path, std::move(names)).first;
    }
    return &found->second;
  }

  GaugeFacts& facts(const std::string& path, const std::string& name) {
    auto found = facts_.find({path, name});
    if (found != facts_.end()) return found->second;
    GaugeFacts f;
    host::Placement& placement = place_alone(runner_, path, name, nullptr);
    f.size = root_size(placement);
    f.areas = click_areas(placement);
    f.language = parameter_language(runner_, path, name);
    if (f.language == Language::window_keys) f.pictures = accepted_pictures(runner_, path, name);
    for (const ParameterKey& key : key_language(f.language).keys) {
      if (key.probe != nullptr && reads_key(runner_, path, name, key.probe, key.key)) {
        f.keys.insert(key.key);
      }
    }
    return facts_.emplace(std::make_pair(path, name), std::move(f)).first->second;
  }

  bool shares_state(const PanelGauge& gauge) {
    GaugeFacts& f = facts(find_module(gauge.module), gauge.gauge);
    if (!f.shares_state)
      f.shares_state = copies_share_state(runner_, find_module(gauge.module), gauge.gauge);
    return *f.shares_state;
  }

  std::optional<Placed> check_gauge(const PanelWindow& window, const PanelGauge& gauge) {
    std::string path;
    const std::vector<std::string>* names = gauges_of(gauge, path);
    if (names == nullptr) return std::nullopt;
    const std::string name = gauge.module + "!" + gauge.gauge;
    if (std::find(names->begin(), names->end(), gauge.gauge) == names->end()) {
      error(gauge.line, "module " + gauge.module + " has no gauge \"" + gauge.gauge + "\"" +
                            gauge_suggestion(gauge, *names));
      return std::nullopt;
    }
    const GaugeFacts& f = facts(path, gauge.gauge);
    Placed placed{&gauge, name, {}};
    if (f.size) {
      const double width = gauge.width > 0 ? gauge.width : f.size->width;
      const double scale_x = width / f.size->width;
      const double height = gauge.height > 0 ? gauge.height : std::round(f.size->height * scale_x);
      const double scale_y = height / f.size->height;
      if (window.width > 0 && (gauge.x < 0 || gauge.y < 0 || gauge.x + width > window.width ||
                               gauge.y + height > window.height)) {
        warning(gauge.line, name + " reaches outside its window: it covers x " +
                                std::to_string(gauge.x) + " to " + number(gauge.x + width) +
                                " and y " + std::to_string(gauge.y) + " to " +
                                number(gauge.y + height) + " of " + std::to_string(window.width) +
                                " x " + std::to_string(window.height));
      }
      for (const ClickArea& area : f.areas) {
        placed.clicks.push_back({gauge.x + area.box.x * scale_x, gauge.y + area.box.y * scale_y,
                                 gauge.x + (area.box.x + area.box.width) * scale_x,
                                 gauge.y + (area.box.y + area.box.height) * scale_y});
      }
    }
    if (gauge.parameters && !gauge.parameters->empty()) check_parameters(gauge, name, path, f);
    return placed;
  }

  static std::string number(double value) {
    return std::to_string(static_cast<long long>(std::llround(value)));
  }

  // The key and its argument as the author wrote them, up to a blank.
  static std::string written(const char* at) {
    std::string out;
    for (; *at != '\0' && *at != ' ' && *at != '\t'; ++at) out += *at;
    return out;
  }

  void check_parameters(const PanelGauge& gauge, const std::string& name, const std::string& path,
                        const GaugeFacts& f) {
    const std::string& text = *gauge.parameters;
    const std::string active = before_comment(text);
    if (f.language == Language::none) {
      if (active.find_first_not_of(" \t") != std::string::npos) {
        warning(gauge.line, name + " reads no parameters: \"" + text + "\" is ignored");
      }
      return;
    }
    std::set<char> handled;
    if (f.language == Language::window_keys) {
      window_keys(gauge, path, text, active, f);
      handled = {'b', 'h'};
    }
    std::vector<char> ignored;
    std::set<char> letters;
    for (char c : active) {
      // A key the gauge reads counts even where its value changes nothing ("r255" on white).
      if (c >= 'a' && c <= 'z' && handled.count(c) == 0 && f.keys.count(c) == 0) letters.insert(c);
    }
    for (char c : letters) {
      if (!reads_key(runner_, path, gauge.gauge, text, c)) ignored.push_back(c);
    }
    if (!ignored.empty()) {
      std::string list;
      for (char c : ignored) list += std::string(list.empty() ? "" : ", ") + "\"" + c + "\"";
      warning(gauge.line, name + " ignores the key" + (ignored.size() > 1 ? "s " : " ") + list);
    }
  }

  // A button's keys as the button itself reads them: the windows it closes when it comes up and
  // those a click opens, closes or toggles must be windows of this panel; its picture must be one
  // of the module's button pictures, its help a help id.
  void window_keys(const PanelGauge& gauge, const std::string& path, const std::string& text,
                   const std::string& active, const GaugeFacts& f) {
    host::Placement& button = place_alone(runner_, path, gauge.gauge, &text);
    host::Host& host = *runner_.host();
    struct Named {
      std::string what;  // "opens": the button opens window N
      std::uint32_t ident;
      std::string when;  // after the window's number
    };
    std::vector<Named> named;
    for (const host::Event& event : host.events()) {
      if (event.kind == host::Event::Kind::key &&
          event.id == gauge::parameters::EVENT_CLOSE_WINDOW) {
        named.push_back({"closes", event.value, " when the panel first comes up"});
      }
    }
    const std::int32_t picture = button.elements().front()->record.header.bitmap_id;
    const std::uint32_t help = button.mouse_rects().front().help_id;
    for (const ClickArea& area : f.areas) {
      if ((area.flags & gauge::CLICK_LEFT) == 0) continue;
      host.clear_events();
      host.click(button, area.box.x + area.box.width / 2, area.box.y + area.box.height / 2,
                 host::Click::left);
      for (const host::Event& event : host.events()) {
        if (event.kind != host::Event::Kind::key) continue;
        if (event.id == gauge::parameters::EVENT_OPEN_WINDOW)
          named.push_back({"opens", event.value, ""});
        if (event.id == gauge::parameters::EVENT_CLOSE_WINDOW)
          named.push_back({"closes", event.value, ""});
        if (event.id == gauge::parameters::EVENT_TOGGLE_WINDOW) {
          named.push_back({"toggles", event.value, ""});
        }
      }
    }
    std::set<std::uint32_t> reported;
    for (const Named& n : named) {
      if (idents_.count(n.ident) == 0 && reported.insert(n.ident).second) {
        warning(gauge.line, gauge.module + "!" + gauge.gauge + " " + n.what + " window " +
                                std::to_string(n.ident) +
                                (n.when.empty() ? ", which this panel does not have"
                                                : n.when + "; this panel has no window " +
                                                      std::to_string(n.ident)));
      }
    }

    bool picture_taken = true;
    if (const std::size_t b = active.find('b'); b != std::string::npos) {
      const long wanted = std::strtol(active.c_str() + b + 1, nullptr, 10);
      if (picture != wanted) {
        picture_taken = false;
        const std::string range = f.pictures.empty()
                                      ? std::string("none")
                                      : std::to_string(f.pictures.front()) + " to " +
                                            std::to_string(f.pictures.back()) + " in steps of 10";
        warning(gauge.line, gauge.module + "!" + gauge.gauge + "'s picture " +
                                written(active.c_str() + b + 1) + " is out of " + gauge.module +
                                "'s range of button pictures (" + range +
                                "): the button keeps its own picture and skips its help key");
      }
    }
    if (const std::size_t h = active.find('h');
        h != std::string::npos && picture_taken && help == 0) {
      warning(gauge.line, gauge.module + "!" + gauge.gauge + "'s help \"" +
                              written(active.c_str() + h + 1) +
                              "\" is out of range: a help id is a number from 40960 on, or a "
                              "name such as TOGGLE_FUEL_WINDOW; the button shows no help");
    }
  }

  std::ostringstream null_out_;
  ScenarioRunner runner_;
  std::vector<Finding>& findings_;
  std::set<std::uint32_t> idents_;
  std::map<std::string, std::vector<std::string>> modules_;
  std::map<std::pair<std::string, std::string>, GaugeFacts> facts_;
};

}  // namespace

int check_panel(const std::string& file, std::string_view text, std::ostream& out) {
  std::vector<Finding> findings;
  try {
    const PanelConfig panel = read_panel_config(file, text);
    Checker(findings).check(panel);
  } catch (const ScriptError& e) {
    // "FILE:LINE: message", told as the error it is.
    const std::string what = e.what();
    const std::size_t at = what.find(": ", file.size());
    out << what.substr(0, at) << ": error: " << what.substr(at + 2) << "\n";
    return 2;
  }
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  bool errors = false;
  for (const Finding& f : findings) {
    out << file << ":" << f.line << ": " << (f.error ? "error" : "warning") << ": " << f.message
        << "\n";
    errors = errors || f.error;
  }
  return errors ? 2 : findings.empty() ? 0 : 1;
}

}  // namespace bench
