/*
 * Checks a parsed panel against what its gauges really do when run on the bench, and adds warnings
 * to the reader's own messages. The checker first turns each live gauge into a placed record, with
 * its click areas scaled to the window, then runs the rules over those records. What a gauge does
 * is found once per module file and name and cached, because finding it means running the module;
 * the rules share that cache and one scenario runner. The result is the sorted message list, which
 * can also be printed and reduced to an exit code.
 */
#include "bench/check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "bench/companions.h"
#include "bench/panel/panel.h"
#include "bench/probe.h"
#include "frame/parameters.h"

namespace bench {
namespace {

using panel::Gauge;
using panel::GaugeStatus;
using panel::Window;

// Edges that only touch do not overlap: x 0 to 10 beside x 10 to 20 fails the strict test 10 < 10,
// so adjoining click areas raise no warning.
struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
};

// What the bench finds once per gauge of a module.
struct GaugeFacts {
  // Empty when the bench finds no size; the gauge then gets no click boxes and is not tested
  // against its window.
  std::optional<Size> size;
  // In the gauge's own units, measured without parameters; place() scales them to the window.
  std::vector<ClickArea> areas;
  Language language = Language::none;
  // Filled only for the window_keys language; otherwise empty.
  std::vector<std::int32_t> pictures;  // what its "b" key accepts
  // Holds only keys that have a probe. Others are tried later with the author's own string.
  std::set<char> keys;                 // the keys of its language that it reads
  std::optional<bool> shares_state;    // found when a panel places it twice
};

// A live gauge of the panel as the rules see it.
struct Placed {
  // The three pointers refer into the panel and into facts_, so both must outlive this record.
  // facts_ is a std::map, whose entries stay put as more are added.
  const Window* window;
  const Gauge* gauge;
  GaugeFacts* facts;
  std::string name;         // Module!Gauge
  std::vector<Box> clicks;  // in window units
  // Means something only when clicks is not empty.
  Box bounds{0, 0, 0, 0};   // of its clicks
};

// check's rules on the gauges of our modules, each a function of its own that adds its
// findings; they run in the order of RULES and their findings are sorted by line with the
// reader's. A new rule is a member function added to RULES.
class Checker {
 public:
  Checker(const panel::Panel& panel, std::vector<panel::Message>& messages)
      : panel_(panel), messages_(messages), runner_(null_out_) {}

  // Fills idents_ and placed_ before any rule runs, since the rules read both. Meant to be called
  // once per Checker: a second call would append each gauge again and make it look like a copy.
  void check() {
    // Only panel_.windows supply idents; those of vcockpits are not windows a button can name
    // here.
    for (const Window& w : panel_.windows) idents_.insert(w.ident);
    for (const auto* list : {&panel_.windows, &panel_.vcockpits}) {
      for (const Window& w : *list) {
        for (const Gauge& g : w.gauges) {
          if (g.status == GaugeStatus::live) placed_.push_back(place(w, g));
        }
      }
    }
    using Rule = void (Checker::*)();
    static constexpr Rule RULES[] = {
        &Checker::copies_sharing_state,    &Checker::outside_the_window,
        &Checker::overlapping_click_areas, &Checker::parameter_strings,
        &Checker::missing_companions,
    };
    for (const Rule rule : RULES) (this->*rule)();
  }

 private:
  void warning(int line, std::string message) {
    messages_.push_back({panel::Severity::warning, panel_.file, line, std::move(message)});
  }
  void error(int line, std::string message) {
    messages_.push_back({panel::Severity::error, panel_.file, line, std::move(message)});
  }

  // Runs the gauge on the bench the first time it is asked for and returns the cached facts after
  // that. The reference stays valid for the checker's life, and callers may write through it, as
  // copies_sharing_state does.
  GaugeFacts& facts(const std::string& path, const std::string& name) {
    auto found = facts_.find({path, name});
    if (found != facts_.end()) return found->second;
    GaugeFacts f;
    host::Placement& placement = place_alone(runner_, path, name, nullptr);
    f.size = root_size(placement);
    f.areas = click_areas(placement);
    f.language = parameter_language(runner_, path, name);
    if (f.language == Language::window_keys) f.pictures = accepted_pictures(runner_, path, name);
    // A key without a probe string is left out here, so check_parameters tests it with the real
    // text instead.
    for (const ParameterKey& key : key_language(f.language).keys) {
      if (key.probe != nullptr && reads_key(runner_, path, name, key.probe, key.key)) {
        f.keys.insert(key.key);
      }
    }
    return facts_.emplace(std::make_pair(path, name), std::move(f)).first->second;
  }

  // Scales the click areas from the gauge's own size to the size the panel gives it. A 200 x 100
  // gauge placed at x 10 with width 300 has scale 1.5, so an area at x 20, 40 wide, covers x 40 to
  // 100. Without a given height it keeps its proportions, here 150; a given height of 50 makes
  // scale_y 0.5.
  Placed place(const Window& window, const Gauge& gauge) {
    GaugeFacts& f = facts(gauge.module_file, gauge.name);
    Placed placed{&window, &gauge, &f, gauge.module + "!" + gauge.name, {}, {0, 0, 0, 0}};
    // Without a positive size the scales below would divide by zero; the gauge stays in placed_
    // but has no click boxes.
    if (!f.size || f.size->width <= 0 || f.size->height <= 0) return placed;
    const double width = gauge.width > 0 ? gauge.width : f.size->width;
    const double scale_x = width / f.size->width;
    const double height =
        gauge.height_given ? *gauge.height_given : std::round(f.size->height * scale_x);
    const double scale_y = height / f.size->height;
    for (const ClickArea& area : f.areas) {
      const Box box{gauge.x + area.box.x * scale_x, gauge.y + area.box.y * scale_y,
                    gauge.x + (area.box.x + area.box.width) * scale_x,
                    gauge.y + (area.box.y + area.box.height) * scale_y};
      // The first box replaces the zero bounds; merging with them would stretch the bounds to the
      // window's origin.
      if (placed.clicks.empty()) {
        placed.bounds = box;
      } else {
        placed.bounds = {std::min(placed.bounds.x0, box.x0), std::min(placed.bounds.y0, box.y0),
                         std::max(placed.bounds.x1, box.x1), std::max(placed.bounds.y1, box.y1)};
      }
      placed.clicks.push_back(box);
    }
    return placed;
  }

  // A gauge placed again whose copies share one state: what the pilot does on one shows on both.
  void copies_sharing_state() {
    std::map<std::string, int> first_line;
    for (const Placed& p : placed_) {
      // emplace leaves an existing entry alone, so a third copy is also reported against the first
      // one's line. As placed_ holds windows and then vcockpits, a copy in a virtual cockpit
      // counts too.
      const auto [first, added] = first_line.emplace(p.name, p.gauge->line);
      if (added) continue;
      // Tests whether the answer is known, not whether it is true. A gauge placed three times is
      // therefore tried on the bench once, even when the answer is no.
      if (!p.facts->shares_state) {
        p.facts->shares_state = copies_share_state(runner_, p.gauge->module_file, p.gauge->name);
      }
      if (*p.facts->shares_state) {
        warning(p.gauge->line, p.name + " is placed again (first at line " +
                                   std::to_string(first->second) +
                                   "): its copies share one state, so what the pilot does on one "
                                   "shows on both");
      }
    }
  }

  // Uses the same width and height as place(). Reaching the edge exactly is allowed: in a window
  // 640 wide, a gauge 50 wide fits at x 590 and is reported at x 600.
  void outside_the_window() {
    for (const Placed& p : placed_) {
      const Window& window = *p.window;
      const Gauge& gauge = *p.gauge;
      if (!p.facts->size || window.empty()) continue;
      const double width = gauge.width > 0 ? gauge.width : p.facts->size->width;
      const double height = gauge.height_given
                                ? *gauge.height_given
                                : std::round(p.facts->size->height * width / p.facts->size->width);
      if (gauge.x < 0 || gauge.y < 0 || gauge.x + width > window.width ||
          gauge.y + height > window.height) {
        warning(gauge.line, p.name + " reaches outside its window: it covers x " +
                                std::to_string(gauge.x) + " to " + number(gauge.x + width) +
                                " and y " + std::to_string(gauge.y) + " to " +
                                number(gauge.y + height) + " of " + std::to_string(window.width) +
                                " x " + std::to_string(window.height));
      }
    }
  }

  // The bounds reject most distant pairs cheaply, but two gauges can have crossing bounds and no
  // crossing areas, so the boxes themselves decide.
  static bool overlap(const Placed& a, const Placed& b) {
    if (!a.bounds.overlaps(b.bounds)) return false;
    for (const Box& x : a.clicks) {
      for (const Box& y : b.clicks) {
        if (x.overlaps(y)) return true;
      }
    }
    return false;
  }

  // Click areas of one window that overlap: each gauge is reported once, at its line, naming the
  // first gauge before it that it overlaps and how many more. A sweep along x over the gauges'
  // bounds meets only the pairs whose bounds overlap in x.
  void overlapping_click_areas() {
    // Keyed by window, so gauges of different windows are never compared. The map runs in address
    // order, but results are stored by index in placed_, which keeps the warnings in a fixed
    // order.
    std::map<const Window*, std::vector<std::size_t>> by_window;
    for (std::size_t i = 0; i < placed_.size(); ++i) {
      if (!placed_[i].clicks.empty()) by_window[placed_[i].window].push_back(i);
    }
    // SIZE_MAX stands for no overlap yet, so std::min takes the first index found and then keeps
    // the lowest.
    std::vector<std::size_t> first(placed_.size(), SIZE_MAX);
    std::vector<std::size_t> count(placed_.size(), 0);
    for (auto& [window, order] : by_window) {
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return placed_[a].bounds.x0 < placed_[b].bounds.x0;
      });
      std::vector<std::size_t> active;
      for (const std::size_t i : order) {
        const Placed& p = placed_[i];
        // Gauges come in order of their left edge, so one that ends at or before this left edge
        // cannot meet any later gauge either. The <= matches Box, where touching is no overlap.
        std::erase_if(active, [&](std::size_t a) { return placed_[a].bounds.x1 <= p.bounds.x0; });
        for (const std::size_t a : active) {
          if (!overlap(p, placed_[a])) continue;
          // Told at the later line, naming the earlier gauge (placed_ is in the file's order).
          const std::size_t later = std::max(a, i), earlier = std::min(a, i);
          ++count[later];
          first[later] = std::min(first[later], earlier);
        }
        active.push_back(i);
      }
    }
    for (std::size_t i = 0; i < placed_.size(); ++i) {
      if (count[i] == 0) continue;
      const Placed& other = placed_[first[i]];
      std::string more;
      // The named gauge is part of the count: 3 overlaps give "2 more gauges", 2 give "1 more
      // gauge".
      if (count[i] > 1) {
        more = " and those of " + std::to_string(count[i] - 1) + " more gauge" +
               (count[i] > 2 ? "s" : "") + " before it";
      }
      warning(placed_[i].gauge->line, placed_[i].name + "'s click areas overlap those of " +
                                          other.name + " (line " +
                                          std::to_string(other.gauge->line) + ")" + more);
    }
  }

  // A gauge whose module state comes from another gauge of its module, which the panel lacks.
  void missing_companions() {
    // Takes every gauge, not just the live ones in placed_, so a companion the bench could not
    // bring up still counts as being on the panel.
    std::vector<std::string> names;
    for (const auto* list : {&panel_.windows, &panel_.vcockpits}) {
      for (const Window& w : *list) {
        for (const Gauge& g : w.gauges) names.push_back(g.module + "!" + g.name);
      }
    }
    for (const Placed& p : placed_) {
      const Gauge& gauge = *p.gauge;
      const Companion* companion = companion_of(gauge.module, gauge.name);
      if (companion == nullptr || companion_present(*companion, names)) continue;
      // Any one of the companions is enough, so the message joins them with "or".
      std::string wanted;
      for (std::size_t i = 0; i < companion->any_of.size(); ++i) {
        wanted += std::string(i == 0 ? "" : " or ") + gauge.module + "!" +
                  std::string(companion->any_of[i]);
      }
      warning(gauge.line,
              p.name + " needs " + wanted + " on the panel, which " + std::string(companion->why));
    }
  }

  void parameter_strings() {
    for (const Placed& p : placed_) {
      if (p.gauge->parameters && !p.gauge->parameters->empty()) {
        check_parameters(*p.gauge, p.name, p.gauge->module_file, *p.facts);
      }
    }
  }

  // Rounds to a whole number for messages, so 649.5 reads as 650.
  static std::string number(double value) {
    return std::to_string(static_cast<long long>(std::llround(value)));
  }

  // The key and its argument as the author wrote them, up to a blank.
  static std::string written(const char* at) {
    std::string out;
    for (; *at != '\0' && *at != ' ' && *at != '\t'; ++at) out += *at;
    return out;
  }

  // Reports letters in the parameter string that the gauge does not read. The search for keys uses
  // only what before_comment leaves, while the bench and the first message get the full text.
  void check_parameters(const panel::Gauge& gauge, const std::string& name, const std::string& path,
                        const GaugeFacts& f) {
    const std::string& text = *gauge.parameters;
    const std::string active = before_comment(text);
    if (f.language == Language::none) {
      if (active.find_first_not_of(" \t") != std::string::npos) {
        warning(gauge.line, name + " reads no parameters: \"" + text + "\" is ignored");
      }
      return;
    }
    // window_keys gives "b" and "h" messages of their own, so they must not be reported as ignored
    // as well.
    std::set<char> handled;
    if (f.language == Language::window_keys) {
      window_keys(gauge, path, text, active, f);
      handled = {'b', 'h'};
    }
    std::vector<char> ignored;
    // A set, so a letter used twice is tried and named once, and the list comes out in
    // alphabetical order.
    std::set<char> letters;
    for (char c : active) {
      // A key the gauge reads counts even where its value changes nothing ("r255" on white).
      if (c >= 'a' && c <= 'z' && handled.count(c) == 0 && f.keys.count(c) == 0) letters.insert(c);
    }
    for (char c : letters) {
      if (!reads_key(runner_, path, gauge.name, text, c)) ignored.push_back(c);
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
  void window_keys(const panel::Gauge& gauge, const std::string& path, const std::string& text,
                   const std::string& active, const GaugeFacts& f) {
    // Placed with the author's own string, unlike in facts(), so the events and the picture are
    // those of this very button.
    host::Placement& button = place_alone(runner_, path, gauge.name, &text);
    host::Host& host = *runner_.host();
    struct Named {
      std::string what;  // "opens": the button opens window N
      std::uint32_t ident;
      std::string when;  // after the window's number
    };
    std::vector<Named> named;
    // Must come before the click loop, which clears the events; these close events were sent
    // without any click.
    for (const host::Event& event : host.events()) {
      if (event.kind == host::Event::Kind::key &&
          event.id == gauge::parameters::EVENT_CLOSE_WINDOW) {
        named.push_back({"closes", event.value, " when the panel first comes up"});
      }
    }
    // Picture and help are read before any click, so they show the button as it came up. front()
    // requires the button to have at least one element and one mouse rectangle.
    const std::int32_t picture = button.elements().front()->record.header.bitmap_id;
    const std::uint32_t help = button.mouse_rects().front().help_id;
    for (const ClickArea& area : f.areas) {
      if ((area.flags & gauge::CLICK_LEFT) == 0) continue;
      // Cleared before each click so that the events read below belong to this area alone. The
      // click lands in the middle: x 10 with width 20 is clicked at 20.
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
    // Each missing window is reported once, by the first entry in named. A window closed at start
    // and toggled by a click gives only the message about the start.
    std::set<std::uint32_t> reported;
    for (const Named& n : named) {
      if (idents_.count(n.ident) == 0 && reported.insert(n.ident).second) {
        warning(gauge.line, gauge.module + "!" + gauge.name + " " + n.what + " window " +
                                std::to_string(n.ident) +
                                (n.when.empty() ? ", which this panel does not have"
                                                : n.when + "; this panel has no window " +
                                                      std::to_string(n.ident)));
      }
    }

    bool picture_taken = true;
    if (const std::size_t b = active.find('b'); b != std::string::npos) {
      // strtol stops at the first character that is not a digit, so "b120 h5" gives 120. If the
      // button then shows another picture, it did not take the one asked for.
      const long wanted = std::strtol(active.c_str() + b + 1, nullptr, 10);
      if (picture != wanted) {
        picture_taken = false;
        // front() and back() are given as the ends of the range, which relies on the accepted
        // pictures being in ascending order.
        const std::string range = f.pictures.empty()
                                      ? std::string("none")
                                      : std::to_string(f.pictures.front()) + " to " +
                                            std::to_string(f.pictures.back()) + " in steps of 10";
        warning(gauge.line, gauge.module + "!" + gauge.name + "'s picture " +
                                written(active.c_str() + b + 1) + " is out of " + gauge.module +
                                "'s range of button pictures (" + range +
                                "): the button keeps its own picture and skips its help key");
      }
    }
    // A button that refused its picture also skips its help key, so a zero help id says nothing
    // about the help value then; picture_taken prevents a misleading second warning.
    if (const std::size_t h = active.find('h');
        h != std::string::npos && picture_taken && help == 0) {
      warning(gauge.line, gauge.module + "!" + gauge.name + "'s help \"" +
                              written(active.c_str() + h + 1) +
                              "\" is out of range: a help id is a number from 40960 on, or a "
                              "name such as TOGGLE_FUEL_WINDOW; the button shows no help");
    }
  }

  const panel::Panel& panel_;
  std::vector<panel::Message>& messages_;
  // Declared before runner_, which is constructed with it: members are initialised in the order of
  // declaration and destroyed in reverse.
  std::ostringstream null_out_;
  ScenarioRunner runner_;
  std::set<std::uint32_t> idents_;
  std::vector<Placed> placed_;
  std::map<std::pair<std::string, std::string>, GaugeFacts> facts_;
};

}  // namespace

// Works on a copy of the reader's messages and leaves the panel unchanged. An unreadable panel
// gets only the reader's messages. Sorting comes last so that both kinds are merged by line.
std::vector<panel::Message> check_messages(const panel::Panel& panel) {
  std::vector<panel::Message> messages = panel.messages;
  if (!panel.unreadable) Checker(panel, messages).check();
  panel::sort_messages(messages);
  return messages;
}

// Returns 2 for an error or an unreadable panel, even one without any message, 1 when there are
// only warnings, and 0 otherwise.
int check_panel(const panel::Panel& panel, std::ostream& out) {
  const std::vector<panel::Message> messages = check_messages(panel);
  bool errors = panel.unreadable, warnings = false;
  for (const panel::Message& m : messages) {
    out << m.str() << "\n";
    errors = errors || m.severity == panel::Severity::error;
    warnings = warnings || m.severity == panel::Severity::warning;
  }
  return errors ? 2 : warnings ? 1 : 0;
}

// Reads the panel from text already in memory; the temporary panel lives until the inner call
// returns, which covers the checker's pointers into it.
int check_panel(const std::string& file, std::string_view text, std::ostream& out) {
  return check_panel(panel::read_panel(file, text), out);
}

}  // namespace bench
