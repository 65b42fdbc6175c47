/*
 * Runs each gauge of the requested modules in the bench's host and writes what it observes as
 * pictures and HTML pages. For a module, the Cataloguer places one gauge at a time, lets it
 * settle, renders it, tries its clicks and parameter keys, and gathers the findings in an Entry.
 * write_page then lays the entries out in the guide's order, and write_index links the modules
 * once they are all done. A single ScenarioRunner serves the whole run and gets a fresh host for
 * each placement, so the host is asked for anew and results are copied out before the next one.
 */
#include "bench/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bench/companions.h"
#include "bench/demo.h"
#include "bench/names.h"
#include "bench/panel/panel.h"
#include "bench/probe.h"
#include "bench/scenario.h"
#include "host/render.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Serves both for text and for attributes in double quotes; a single quote passes unchanged, so
// attributes must not be written in those. One pass over the input keeps the ampersands it adds
// from being escaped again.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string lower(std::string text) {
  // Without the cast to unsigned char a negative char would be outside what tolower accepts.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Draws window 0, the one a gauge placed alone stands in. The warnings are dropped, but a picture
// that cannot be written throws and ends the catalogue.
void render(host::Host& host, const std::string& file, bool hotspots) {
  host::render::ResourceBitmaps bitmaps;
  host::render::Options options;
  options.hotspots = hotspots;
  std::vector<std::string> warnings;
  const host::render::Image image =
      host::render::render_window(host, 0, bitmaps, options, warnings);
  std::string error;
  if (!host::render::write_png(image, file, error)) throw std::runtime_error(file + ": " + error);
}

struct Tooltip {
  std::string text;
  std::uint32_t help = 0;
};

// The tooltip and help id at the middle of every parent area, innermost areas too.
void tooltips(host::Host& host, host::Placement& placement,
              const std::vector<host::MouseArea>& areas, const Size& size,
              std::vector<Tooltip>& out) {
  for (const host::MouseArea& area : areas) {
    // An area that covers the whole gauge takes its rectangle from the gauge's size, not from its
    // own box.
    const gauge::PIXRECT box =
        area.whole_gauge ? gauge::PIXRECT{0, 0, size.width, size.height} : area.box;
    const int x = box.x + box.width / 2;
    const int y = box.y + box.height / 2;
    // Asks the host at that point and not the area itself, so the answer is what a user would see
    // there, even if another area supplies it.
    Tooltip tip{host.tooltip(placement, x, y), host.help_id(placement, x, y)};
    const bool seen = std::any_of(out.begin(), out.end(), [&](const Tooltip& t) {
      return t.text == tip.text && t.help == tip.help;
    });
    if (!seen && (!tip.text.empty() || tip.help != 0)) out.push_back(tip);
    // Goes inside after the parent, so outer tooltips come first. module() relies on this when it
    // takes the first one as the gauge's own.
    tooltips(host, placement, area.areas, size, out);
  }
}

// What the demo's pilot does at each gauge once the panel is up (its MODULE.cockpit over its
// MODULE.cfg), by gauge name: the same lines with the gauge's id as "{id}", every other line left
// blank so that a mistake still names its line. A radio that comes up switched off is
// shown as the demo shows it, switched on.
std::map<std::string, std::string> cockpit_by_gauge(const fs::path& cfg, const fs::path& cockpit) {
  std::map<std::string, std::string> by_gauge;
  std::string actions, why;
  if (!panel::read_input(cockpit.string(), actions, why)) return {};
  std::map<std::string, std::string> names;  // "w4.gauge0" -> "COM1_Radio"
  // Two gauges of one name in the panel share an entry in the result, and their lines are merged
  // in the order of the file.
  for (const panel::Window& window : panel::load_panel(cfg.string()).windows) {
    for (std::size_t i = 0; i < window.gauges.size(); ++i) {
      names[panel::instance_id(window, i)] = window.gauges[i].name;
    }
  }
  std::istringstream lines(actions);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  for (std::size_t n = 0; n < all.size(); ++n) {
    std::istringstream words(all[n]);
    std::string command;
    std::string id;
    words >> command >> id;
    const auto named = names.find(id);
    // Blank lines, comments and commands whose second word is no gauge id are passed over here.
    if (named == names.end()) continue;
    std::string& text = by_gauge[named->second];
    const std::size_t lines_before =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    text.append(n - lines_before, '\n');
    // Only the first occurrence of the id in the line becomes "{id}"; the rest of the line is
    // copied as it stands.
    const std::size_t at = all[n].find(id);
    text += all[n].substr(0, at) + "{id}" + all[n].substr(at + id.size()) + "\n";
  }
  return by_gauge;
}

// What the guide says of a gauge: the family whose table it stands in, and what it is.
struct GuideRow {
  std::string family;
  std::string purpose;
};

std::string without_backticks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
  return text;
}

std::string trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The rows of the guide's gauge tables in the sections a "## " heading gives to `module` (its
// name in the heading); a "### " heading under it names the family, else the section does.
std::map<std::string, GuideRow> guide_rows(const std::string& guide, const std::string& module,
                                           std::vector<std::string>& families) {
  std::map<std::string, GuideRow> rows;
  std::string text;
  std::string why;
  // No guide, or one that cannot be read, gives no rows, and the page then lists its gauges under
  // "Not in the guide".
  if (guide.empty() || !panel::read_input(guide, text, why)) return rows;
  std::istringstream lines(text);
  bool ours = false;
  std::string section;
  std::string family;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) {
      // The module counts as named when its name stands anywhere in the heading; the section lasts
      // until the next "## " heading.
      ours = line.find(module) != std::string::npos;
      section = line.substr(3);
      // Takes the owner off the heading: "Alpha's radio gauges" becomes "Radio gauges".
      if (const std::size_t own = section.find("'s "); own != std::string::npos) {
        section = section.substr(own + 3);
        if (!section.empty()) section[0] = static_cast<char>(std::toupper(section[0]));
      }
      family = section;
    } else if (line.rfind("### ", 0) == 0) {
      family = line.substr(4);
    } else if (ours && line.rfind("| `", 0) == 0) {
      std::vector<std::string> cells;
      // Starts behind the leading bar and takes what ends in another bar. "| `A`, `B` | 40 |
      // Clock; round |" gives three cells, and further down the gauges A and B, both with the
      // purpose "Clock".
      for (std::size_t at = 1, next; (next = line.find('|', at)) != std::string::npos;
           at = next + 1) {
        cells.push_back(line.substr(at, next - at));
      }
      if (cells.size() < 2) continue;
      std::string purpose = trimmed(without_backticks(cells.back()));
      // Without a semicolon find gives npos, and the whole text is kept.
      purpose = purpose.substr(0, purpose.find(';'));
      bool named = false;
      for (std::size_t at = 0; (at = cells[0].find('`', at)) != std::string::npos;) {
        const std::size_t end = cells[0].find('`', at + 1);
        if (end == std::string::npos) break;
        // emplace leaves an existing entry alone, so a gauge listed twice keeps its first row.
        rows.emplace(cells[0].substr(at + 1, end - at - 1), GuideRow{family, purpose});
        named = true;
        at = end + 1;
      }
      // A family is added when its first gauge turns up, which gives the order of the guide and
      // leaves out headings without gauges.
      if (named && std::find(families.begin(), families.end(), family) == families.end()) {
        families.push_back(family);
      }
    }
  }
  return rows;
}

// What the probing found out about one click area. in_states holds just the answers that differ
// from those at the flight state, so it is often shorter than the number of states tried.
struct Clicked {
  ClickArea area;
  std::vector<std::pair<host::Click, std::string>> sends;  // the events of each click it takes
  struct InState {
    host::Click click;
    std::string state;  // how the gauge got there
    std::string sends;
  };
  std::vector<InState> in_states;  // where a click sends something else than at the flight
  std::string name;                // where it is, and its own tooltip if it has one
};

// What a click sends without the sounds it plays ("play:10").
std::string without_sounds(const std::string& sends) {
  // Splits at spaces and joins again, so "play:10 66241" and "66241" come out the same.
  std::string out;
  std::istringstream words(sends);
  for (std::string word; words >> word;) {
    if (word.rfind("play:", 0) != 0) out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

// The names of the events a click sends, after what it sends: "66241 battery master toggle".
std::string event_names(const std::string& sends) {
  std::string names;
  std::set<std::uint32_t> told;
  std::istringstream words(sends);
  for (std::string word; words >> word;) {
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) continue;
    // strtoul stops at the first character that is no digit, so whatever follows the number in the
    // word is ignored.
    const std::uint32_t id = static_cast<std::uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
    const std::string_view name = event_name(id);
    // An event without a known name is left out, and one sent several times is named once.
    if (name.empty() || !told.insert(id).second) continue;
    names += (names.empty() ? "" : ", ") + std::to_string(id) + " " + std::string(name);
  }
  return names;
}

// Where a click area lies on its gauge, in words, with its rectangle.
std::string area_name(const ClickArea& area, const std::optional<Size>& size,
                      const std::string& tip = "") {
  const gauge::PIXRECT& b = area.box;
  std::string where;
  // Without a size there is nothing to measure against, and the rectangle has to do.
  if (size && size->width > 0 && size->height > 0) {
    const double cx = (b.x + b.width / 2.0) / size->width;
    const double cy = (b.y + b.height / 2.0) / size->height;
    // Nine tenths of the gauge count as the whole, since areas often stop a few pixels short of
    // the edge.
    const bool whole_width = b.width * 10 >= size->width * 9;
    const bool whole_height = b.height * 10 >= size->height * 9;
    // The middle of the area decides, by thirds. A 20 x 20 area at (75, 10) on a 100 x 100 gauge
    // has its middle at 0.85 and 0.2, so it is called "the top right".
    const char* row = cy < 1 / 3.0 ? "top" : cy > 2 / 3.0 ? "bottom" : "";
    const char* column = cx < 1 / 3.0 ? "left" : cx > 2 / 3.0 ? "right" : "";
    if (whole_width && whole_height) {
      where = "the whole gauge";
    } else if (whole_width) {
      // At least 45 per cent of the height counts as a half. On a gauge 200 high, an area 95 high
      // at the top is "the upper half", while one 80 high is "the top strip".
      const bool half = b.height * 20 >= size->height * 9;
      where = half ? (cy < 0.5 ? "the upper half" : "the lower half")
                   : std::string("the ") + (*row != '\0' ? row : "middle") + " strip";
    } else if (whole_height) {
      const bool half = b.width * 20 >= size->width * 9;
      where = half ? (cx < 0.5 ? "the left half" : "the right half")
                   : std::string("the ") + (*column != '\0' ? column : "middle") + " strip";
    } else if (*row == '\0' && *column == '\0') {
      where = "the middle";
    } else {
      where = std::string("the ") + row + (*row != '\0' && *column != '\0' ? " " : "") + column;
    }
  }
  if (!tip.empty()) where += ", \"" + tip + "\",";
  return where + " (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
         std::to_string(b.width) + " x " + std::to_string(b.height) + ")";
}

// `key` points into the table key_language hands out, so that table has to live as long as the
// entries do. `note` adds what was found out for this gauge alone.
struct Key {
  const ParameterKey* key;
  std::string note;
};

// The findings for one gauge, filled by module() and read by write_page. They hold copies, because
// the placement they come from is gone by the time the page is written.
struct Entry {
  int order = 0;
  std::string name;
  std::uint32_t width_mm = 0;
  std::optional<Size> size;
  std::vector<Clicked> clicks;
  std::vector<Tooltip> tips;
  std::set<std::uint32_t> tokens;
  std::set<std::uint32_t> variables;  // numbered simulator variables, read as aircraft_varget
  Language language = Language::none;
  std::vector<Key> keys;
  const Companion* companion = nullptr;  // run with it, and named
  std::vector<HiddenHelp> hidden;
};

class Cataloguer {
 public:
  Cataloguer(const CatalogueOptions& options, std::ostream& out)
      : options_(options), out_(out), runner_(null_) {}

  // Returns 2 when the module is not found or its flight file cannot be read, otherwise 0. Other
  // failures, such as a picture that cannot be written, leave as exceptions.
  int module(const std::string& name, std::ostream& err) {
    const std::string path = find_module(name);
    if (path.empty()) {
      err << "gauge-bench: no module \"" << name << "\"\n";
      return 2;
    }
    std::string flight_file = options_.vars;
    // A file named in the options comes first. Otherwise the demo's is looked for under the
    // module's file name in lower case, "Alpha.GAU" giving "alpha.flight", and it may be absent.
    if (flight_file.empty() && !options_.demo_dir.empty()) {
      flight_file =
          (fs::path(options_.demo_dir) / (lower(fs::path(path).stem().string()) + ".flight"))
              .string();
      if (!fs::exists(flight_file)) flight_file.clear();
    }
    std::string flight, why;
    // Read once and before any gauge runs, so an unreadable file is reported at the start;
    // afterwards the text is played again for each fresh host.
    if (!flight_file.empty() && !panel::read_input(flight_file, flight, why)) {
      err << flight_file << ": error: " << why << "\n";
      return 2;
    }
    // Handed to place_alone for every gauge and every probe. Tracking is set on the host, so each
    // fresh one needs it again.
    const Prepare prepare = [&](ScenarioRunner& runner) {
      runner.host()->set_token_tracking(true);
      if (!flight.empty()) runner.run_on_host(flight_file, flight);
    };

    std::map<std::string, std::string> cockpit;
    fs::path cockpit_file;
    // The pilot's actions belong to the demo's own flight, so they are left out when the options
    // name another one.
    if (!options_.demo_dir.empty() && options_.vars.empty()) {
      const fs::path demo = fs::path(options_.demo_dir) / lower(fs::path(path).stem().string());
      cockpit_file = fs::path(demo).concat(".cockpit");
      if (fs::exists(cockpit_file))
        cockpit = cockpit_by_gauge(fs::path(demo).concat(".cfg"), cockpit_file);
    }
    // The gauge (and its companion) at rest as the demo's pilot left them.
    auto settle = [&](const std::string& gauge, const std::string& companion) {
      // The companion acts first, so that the gauge finds it already set. The ids "c" and "g"
      // replace the "{id}" that cockpit_by_gauge left in the lines.
      for (const auto& [who, id] : {std::pair{companion, "c"}, std::pair{gauge, "g"}}) {
        const auto found = cockpit.find(who);
        if (who.empty() || found == cockpit.end()) continue;
        std::string lines = found->second;
        // This comes to an end because neither id contains "{id}" itself.
        for (std::size_t at; (at = lines.find("{id}")) != std::string::npos;) {
          lines.replace(at, 4, id);
        }
        runner_.run_on_host(cockpit_file.string(), lines);
      }
      // The updates run even when no pilot's lines exist, so a picture is not taken of the first
      // moment after placing.
      for (int cycle = 0; cycle < SETTLE_CYCLES; ++cycle) runner_.host()->update();
    };

    runner_.begin();
    std::vector<std::string> names;
    std::string module_name;
    {
      host::Module& module = runner_.host()->load_module(path);
      module_name = module.name();
      // Names are copied into strings, so that nothing refers to the loaded module after this
      // block, when further placements use the runner.
      for (const gauge::GAUGEHDR* header : module.gauges()) names.emplace_back(header->name);
    }
    const fs::path dir = fs::path(options_.out) / module_name;
    fs::create_directories(dir);

    std::vector<Entry> entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
      Entry entry;
      entry.order = static_cast<int>(i + 1);
      entry.name = names[i];
      const Companion* companion = companion_of(module_name, names[i]);
      // The first alternative is the one that gets run, so a companion must list at least one.
      const std::string with =
          companion != nullptr ? std::string(companion->any_of.front()) : std::string();
      if (companion != nullptr) entry.companion = companion;
      // The pointer belongs to the runner's present host. Everything taken from it is read before
      // the first probe below, which places the gauge again.
      host::Placement* placed = &place_alone(runner_, path, names[i], nullptr, prepare, with);
      if (options_.pictures_only) {
        const std::optional<Size> size = root_size(*placed);
        if (size && options_.picture_width > 0 && size->width > options_.picture_width) {
          // Smaller: the guide wants a picture, not the full-size face.
          placed->width = options_.picture_width;
        } else if (size && size->width < 40) {
          // A width of 19 becomes 38. The width is set before the gauge settles, so it has several
          // updates at the new size before it is drawn.
          placed->width = size->width * 2;  // a 19-pixel button, large enough to make out
        }
        settle(names[i], with);
        const std::string file = (dir / (names[i] + ".png")).string();
        render(*runner_.host(), file, false);
        out_ << file << "\n";
        continue;
      }
      host::Host& host = *runner_.host();
      settle(names[i], with);
      entry.width_mm = placed->header().width_mm;
      entry.size = root_size(*placed);
      // Done right after settling, because the tips, hidden helps and tokens all describe the
      // gauge at rest; the probes add their own tokens later.
      tooltips(host, *placed, placed->mouse_areas(), entry.size.value_or(Size{}), entry.tips);
      entry.hidden = hidden_helps(host, *placed);
      entry.tokens = host.tokens_read();
      entry.variables = host.variables_read();
      render(host, (dir / (names[i] + ".png")).string(), false);
      render(host, (dir / (names[i] + "-hotspots.png")).string(), true);

      const std::vector<ClickArea> areas = click_areas(*placed);
      // Each click on a fresh host at the same flight state: what one click sends, not what it
      // sends after the clicks before it. What the next update sends counts too, but only where
      // it differs from what an update sends without a click (a radio holding its identifier
      // audio off at every update is no part of a click).
      auto sent = [&] {
        // Gives the events since the last call as one line and clears them, so two calls in a row
        // never tell the same event twice.
        std::string text;
        for (const host::Event& event : runner_.host()->events()) {
          text += (text.empty() ? "" : " ") + host::to_string(event);
        }
        runner_.host()->clear_events();
        return text;
      };
      // A state the gauge reaches from the flight: none, or a click on one of its areas with the
      // simulated aircraft acting on what it sends, and two cycles for it to take effect.
      struct Reached {
        const ClickArea* area = nullptr;
        host::Click click = host::Click::left;
      };
      auto reach = [&](const Reached& state) -> host::Placement& {
        // settle is not called here: the probes start from the flight state without the pilot's
        // actions, and the page calls that state "at the flight".
        host::Placement& fresh = place_alone(runner_, path, names[i], nullptr, prepare, with);
        if (state.area != nullptr) {
          // The simulation runs just for the click that leads to the state and its two updates. It
          // is off again before the click under test, whose events are then recorded without the
          // aircraft answering them.
          runner_.host()->set_simulation(true);
          runner_.host()->click(fresh, state.area->box.x + state.area->box.width / 2,
                                state.area->box.y + state.area->box.height / 2, state.click);
          runner_.host()->update();
          runner_.host()->update();
          runner_.host()->set_simulation(false);
        }
        // Drops what placing the gauge and reaching the state have sent, so the probe begins with
        // an empty list.
        runner_.host()->clear_events();
        return fresh;
      };
      // Needs two fresh placements in the same state: the first shows what an update sends by
      // itself, the second takes the click. Without the first, events sent at every update would
      // look like effects of the click.
      auto probe = [&](const Reached& state, const ClickArea& area, host::Click click) {
        reach(state);
        runner_.host()->update();
        const std::string unclicked = sent();
        host::Placement& fresh = reach(state);
        runner_.host()->click(fresh, area.box.x + area.box.width / 2,
                              area.box.y + area.box.height / 2, click);
        std::string sends = sent();
        runner_.host()->update();
        // If the update sends "A" by itself and "A B" after the click, the whole "A B" is reported
        // and not the difference. If the click silences the update, it says "nothing".
        if (const std::string after = sent(); after != unclicked) {
          sends += (sends.empty() ? "" : "; ") + std::string("at the next update: ") +
                   (after.empty() ? "nothing" : after);
        }
        // What it reads on the way a click takes it counts with what it reads at rest.
        const std::set<std::uint32_t>& read = runner_.host()->tokens_read();
        entry.tokens.insert(read.begin(), read.end());
        const std::set<std::uint32_t>& variables = runner_.host()->variables_read();
        entry.variables.insert(variables.begin(), variables.end());
        return sends;
      };
      // An area's own tooltip names it, where it has one of its own: not the gauge's, nor a
      // host tooltip or help id shown as a number.
      std::map<const ClickArea*, std::string> named;
      {
        host::Placement& fresh = reach({});
        const std::string gauge_tip = entry.tips.empty() ? "" : entry.tips.front().text;
        for (const ClickArea& area : areas) {
          std::string tip = runner_.host()->tooltip(fresh, area.box.x + area.box.width / 2,
                                                    area.box.y + area.box.height / 2);
          // A tip equal to the gauge's own would name many areas alike, so the place on the gauge
          // has to tell them apart.
          if (tip == gauge_tip || tip.rfind("host:", 0) == 0 || tip.rfind("help:", 0) == 0) {
            tip.clear();
          }
          // The addresses of the elements of `areas` are the keys here and in `states`, so the
          // vector must not change while the probes run.
          named[&area] = area_name(area, entry.size, tip);
        }
      }
      std::vector<Reached> states;
      for (const ClickArea& area : areas) {
        // Each click on each area is both something to test and a way into another state. Three
        // areas with two clicks each make 6 states, 36 probes and 72 placements, so the time grows
        // with the square of the number of clicks.
        for (host::Click click : clicks_taken(area)) states.push_back({&area, click});
      }
      for (const ClickArea& area : areas) {
        Clicked clicked{area, {}, {}, named[&area]};
        for (host::Click click : clicks_taken(area)) {
          const std::string at_rest = probe({}, area, click);
          clicked.sends.emplace_back(click, at_rest);
          // The same click in each state another click leads to, where it sends other events;
          // each told once, in the first state that shows it. Sounds alone make no new state:
          // the Windows bench cannot see them, and its pages are the same as these.
          std::set<std::string> told = {without_sounds(at_rest)};
          for (const Reached& state : states) {
            // The state left by this same click is skipped; what is asked is how the other clicks
            // change its answer.
            if (state.area == &area && state.click == click) continue;
            const std::string sends = probe(state, area, click);
            // Compared without sounds but kept with them, so the page still shows what is played.
            if (!told.insert(without_sounds(sends)).second) continue;
            clicked.in_states.push_back({click,
                                         "after a " + std::string(click_name(state.click)) +
                                             " click on " + named[state.area],
                                         sends});
          }
        }
        entry.clicks.push_back(std::move(clicked));
      }

      // These calls get the runner to try the gauge again with other parameters; the earlier
      // placement is no longer used from here on.
      entry.language = parameter_language(runner_, path, names[i]);
      for (const ParameterKey& key : key_language(entry.language).keys) {
        // A picture key is judged by the numbers the gauge accepts, and the note gives the first
        // and the last, such as "10 to 40, in steps of 10". The other keys are tried with their
        // own probe string.
        if (key.argument == Argument::picture) {
          const std::vector<std::int32_t> pictures = accepted_pictures(runner_, path, names[i]);
          if (!pictures.empty()) {
            entry.keys.push_back({&key, std::to_string(pictures.front()) + " to " +
                                            std::to_string(pictures.back()) + ", in steps of 10"});
          }
        } else if (reads_key(runner_, path, names[i], key.probe, key.key)) {
          entry.keys.push_back({&key, ""});
        }
      }
      entries.push_back(std::move(entry));
    }
    if (!options_.pictures_only) write_page(module_name, entries);
    // The index lists a module only once its run has got this far.
    modules_.emplace_back(module_name, entries.size());
    return 0;
  }

  // To be called after the last module, since it writes out what module() has collected in
  // modules_.
  void write_index() {
    std::ofstream html(fs::path(options_.out) / "index.html");
    html << HEAD << "<title>Gauge catalogue</title></head><body>\n<h1>Gauge catalogue</h1>\n<ul>\n";
    for (const auto& [name, count] : modules_) {
      html << "<li><a href=\"" << escape(name) << ".html\">" << escape(name) << "</a>: " << count
           << " gauges</li>\n";
    }
    html << "</ul>\n</body></html>\n";
    out_ << (fs::path(options_.out) / "index.html").string() << "\n";
  }

 private:
  // Leaves the head element open on purpose: each page adds its title and closes it.
  static constexpr const char* HEAD =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<style>\n"
      "body{font-family:sans-serif;margin:1em 2em;background:#f4f4f0;color:#222}\n"
      "section{background:#fff;border:1px solid #ccc;margin:1em 0;padding:0.5em 1em}\n"
      "h3{font-family:monospace;font-size:1.1em}\n"
      ".pictures img{background:#333;margin:0 1em 0.5em 0;vertical-align:top;max-width:45%;"
      "image-rendering:pixelated}\n"
      "table{border-collapse:collapse;margin:0.5em 0}\n"
      "td,th{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}\n"
      "code{background:#eee}\nnav a{margin-right:0.6em;font-family:monospace}\n"
      "</style>\n";

  // The id of a language's key table on the page. The link in a gauge's section and the table
  // itself both take it from here, so they cannot drift apart.
  static const char* anchor(Language language) {
    return language == Language::window_keys ? "window-keys" : "plate-keys";
  }

  // Small pictures shown larger, pixel for pixel, so that a 19-pixel button can be seen.
  static std::string shown_size(const std::optional<Size>& size) {
    if (!size || size->width >= 120) return "";
    // Rounds 120 / width up and stops at 4: a picture 50 wide is shown three times as large, at
    // 150, and one 19 wide four times, at 76.
    const int scale = std::min(4, (120 + size->width - 1) / size->width);
    return " width=\"" + std::to_string(size->width * scale) + "\"";
  }

  void write_page(const std::string& module, const std::vector<Entry>& entries) {
    const fs::path file = fs::path(options_.out) / (module + ".html");
    std::ofstream html(file);
    html << HEAD << "<title>" << escape(module) << "</title></head><body>\n";
    html << "<p><a href=\"index.html\">All modules</a></p>\n<h1>" << escape(module) << "</h1>\n";
    html << "<p>Every gauge of the module's table, in its order, as the bench ran it. Place one in "
            "panel.cfg as <code>gaugeNN="
         << escape(module) << "!Gauge, x, y, width[, height][, parameters]</code>.</p>\n<nav>";
    for (const Entry& e : entries) {
      html << "<a href=\"#" << escape(e.name) << "\">" << escape(e.name) << "</a> ";
    }
    html << "</nav>\n";
    // The guide's families in its order, each gauge in the module's; what the guide leaves out
    // comes last.
    std::vector<std::string> families;
    // Fills `families` as well, and the name added on the next line must stay last: gauges without
    // a row are matched with families.back().
    const std::map<std::string, GuideRow> guide = guide_rows(options_.guide, module, families);
    families.emplace_back("Not in the guide");
    for (const std::string& family : families) {
      std::vector<const Entry*> members;
      for (const Entry& e : entries) {
        const auto row = guide.find(e.name);
        // guide_rows lists the family of each row it returns, so every gauge finds its heading.
        if ((row == guide.end() ? families.back() : row->second.family) == family) {
          members.push_back(&e);
        }
      }
      // A family in the guide may have no gauge among the entries; its heading is then left out.
      if (members.empty()) continue;
      html << "<h2>" << escape(family) << "</h2>\n";
      for (const Entry* member : members) {
        const Entry& e = *member;
        const std::string full = module + "!" + e.name;
        html << "<section id=\"" << escape(e.name) << "\">\n<h3>" << e.order << ". " << escape(full)
             << "</h3>\n";
        if (const auto row = guide.find(e.name);
            row != guide.end() && !row->second.purpose.empty()) {
          std::string purpose = row->second.purpose;
          purpose[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(purpose[0])));
          html << "<p><b>" << escape(purpose) << ".</b></p>\n";
        }
        html << "<p>Default width " << e.width_mm << " mm; picture ";
        if (e.size) {
          html << e.size->width << " x " << e.size->height << " pixels";
        } else {
          html << "missing";
        }
        html << ".</p>\n";
        if (e.size && e.size->width > 0) {
          // Scales the picture's height by the ratio of millimetres to pixels: 200 x 100 pixels at
          // a width of 60 mm give a height of 30.
          const long height =
              std::lround(static_cast<double>(e.size->height) * e.width_mm / e.size->width);
          html << "<p><code>gauge00=" << escape(full) << ", 0, 0, " << e.width_mm << ", " << height
               << "</code> (x, y, then its default width and the height that keeps its "
                  "proportions)</p>\n";
        }
        if (e.companion != nullptr) {
          html << "<p>Run with <code>" << escape(module) << "!"
               << escape(std::string(e.companion->any_of.front())) << "</code>, which "
               << escape(std::string(e.companion->why)) << ". A panel needs it";
          // The first name was written above as the one run with; the others follow in brackets as
          // alternatives, hence the start at 1.
          for (std::size_t k = 1; k < e.companion->any_of.size(); ++k) {
            html << (k > 1 ? ", " : " (or ") << "<code>"
                 << escape(std::string(e.companion->any_of[k])) << "</code>";
          }
          html << (e.companion->any_of.size() > 1 ? ")" : "") << " too.</p>\n";
        }
        // These paths must match the files module() renders: NAME.png and NAME-hotspots.png in a
        // directory named after the module.
        html << "<p class=\"pictures\"><img src=\"" << escape(module) << "/" << escape(e.name)
             << ".png\"" << shown_size(e.size) << " alt=\"" << escape(full) << "\"><img src=\""
             << escape(module) << "/" << escape(e.name) << "-hotspots.png\"" << shown_size(e.size)
             << " alt=\"" << escape(full) << " with its mouse areas outlined\"></p>\n";
        if (e.clicks.empty()) {
          html << "<p>No click areas.</p>\n";
        } else {
          html << "<table><tr><th>Click area (gauge pixels)</th><th>Cursor</th><th>Click</th>"
                  "<th>State</th><th>Sends</th></tr>\n";
          for (const Clicked& c : e.clicks) {
            // The first two cells span all rows of the area: two clicks with three differing
            // states make 5. An area that takes no clicks still needs one row, the "none" below.
            const std::size_t rows = std::max<std::size_t>(1, c.sends.size() + c.in_states.size());
            html << "<tr><td rowspan=\"" << rows << "\">" << escape(c.name) << "</td><td rowspan=\""
                 << rows << "\">" << escape(cursor_name(c.area.cursor)) << "</td>";
            if (c.sends.empty()) html << "<td>none</td><td></td><td></td></tr>\n";
            bool first_row = true;
            auto row = [&](host::Click click, const std::string& state, const std::string& sends) {
              // The row opened with the two spanning cells is still open when the first click is
              // written; the later ones open their own.
              if (!first_row) html << "<tr>";
              first_row = false;
              html << "<td>" << click_name(click)
                   << ((c.area.flags & gauge::CLICK_REPEAT) != 0 && click != host::Click::drag
                           ? ", repeats while held"
                           : "")
                   << "</td><td>" << escape(state) << "</td><td><code>"
                   << escape(sends.empty() ? "nothing" : sends) << "</code>";
              if (const std::string names = event_names(sends); !names.empty()) {
                html << " <small>(" << escape(names) << ")</small>";
              }
              html << "</td></tr>\n";
            };
            for (const auto& [click, sends] : c.sends) {
              row(click, "at the flight", sends);
              // Puts the states of a click right beneath its row at the flight, although in_states
              // holds those of all the area's clicks in one list.
              for (const Clicked::InState& in : c.in_states) {
                if (in.click == click) row(click, in.state, in.sends);
              }
            }
          }
          html << "</table>\n";
        }
        if (!e.tips.empty()) {
          html << "<p>Tooltips:</p>\n<ul>\n";
          for (const Tooltip& t : e.tips) {
            html << "<li>"
                 << (t.text.empty() ? std::string("(none)") : "\"" + escape(t.text) + "\"");
            // Shows the number that follows the five characters of "host:".
            if (t.text.rfind("host:", 0) == 0) {
              html << " (a tooltip of the simulator's own, number " << escape(t.text.substr(5))
                   << ": the simulator words it, the bench shows its number)";
            }
            if (t.help != 0) html << ", help id " << t.help;
            html << "</li>\n";
          }
          html << "</ul>\n";
        }
        for (const HiddenHelp& h : e.hidden) {
          html << "<p>Help " << h.help
               << " never shows: the rectangle of an earlier area covers its own, and the host "
                  "shows "
               << (h.shown == 0 ? std::string("no help") : "help " + std::to_string(h.shown))
               << " there.</p>\n";
        }
        html << "<p>Tokens read: ";
        if (e.tokens.empty()) html << "none";
        bool first = true;
        for (std::uint32_t token : e.tokens) {
          html << (first ? "" : ", ") << token;
          if (const std::string_view name = token_name(token); !name.empty()) {
            html << " <small>(" << escape(name) << ")</small>";
          }
          first = false;
        }
        html << ".</p>\n";
        if (!e.variables.empty()) {
          html << "<p>Simulator variables read by number: ";
          bool first_variable = true;
          for (std::uint32_t variable : e.variables) {
            html << (first_variable ? "" : ", ") << variable;
            if (const std::string_view name = variable_name(variable); !name.empty()) {
              html << " <small>(" << escape(name) << ")</small>";
            }
            first_variable = false;
          }
          html << ".</p>\n";
        }
        if (e.keys.empty()) {
          html << "<p>Reads no parameter string.</p>\n";
        } else {
          html << "<p>Parameter keys: ";
          for (const Key& k : e.keys) html << "<code>" << k.key->key << "</code> ";
          html << "(<a href=\"#" << anchor(e.language) << "\">" << key_language(e.language).name
               << "</a>).</p>\n";
        }
        html << "</section>\n";
      }
    }
    for (Language language : {Language::window_keys, Language::plate_keys}) {
      // The table is taken from one gauge, the last of this language that reads any key; a
      // language no gauge reads gets no section.
      const Entry* speaker = nullptr;
      for (const Entry& e : entries) {
        if (e.language == language && !e.keys.empty()) speaker = &e;
      }
      if (speaker == nullptr) continue;
      html << "<section id=\"" << anchor(language) << "\">\n<h2>Parameter "
           << "keys: " << key_language(language).name << "</h2>\n<p>Read by";
      for (const Entry& e : entries) {
        if (e.language == language)
          html << " <a href=\"#" << escape(e.name) << "\">" << escape(e.name) << "</a>";
      }
      // The ids of these sections are the targets of the links that each gauge's own list of keys
      // carries.
      html << ". A key is one lowercase letter followed by its argument; everything from the "
              "first <code>/</code>, <code>#</code> or <code>'</code> on is a comment.</p>\n"
           << "<table><tr><th>Key</th><th>What it does</th><th>Example</th></tr>\n";
      for (const Key& k : speaker->keys) {
        html << "<tr><td><code>" << k.key->key << "</code></td><td>" << escape(k.key->meaning)
             << (k.note.empty() ? "" : " (" + escape(k.note) + ")") << "</td><td><code>"
             << escape(k.key->example) << "</code></td></tr>\n";
      }
      html << "</table>\n</section>\n";
    }
    html << "</body></html>\n";
    out_ << file.string() << "\n";
  }

  // Both references belong to the caller and must outlive the Cataloguer.
  const CatalogueOptions& options_;
  std::ostream& out_;
  // Must stay ahead of runner_: members are constructed in the order they are declared, and the
  // runner is given this stream to write to.
  std::ostringstream null_;
  ScenarioRunner runner_;
  std::vector<std::pair<std::string, std::size_t>> modules_;
};

}  // namespace

std::string html_escape(std::string_view text) { return escape(text); }

// Returns 2 when no module or no output directory is given. The first module that fails ends the
// run with its status: pages written before it remain, but no index is made.
int catalogue(const CatalogueOptions& options, std::ostream& out, std::ostream& err) {
  if (options.modules.empty() || options.out.empty()) return 2;
  fs::create_directories(options.out);
  Cataloguer cataloguer(options, out);
  for (const std::string& module : options.modules) {
    const int status = cataloguer.module(module, err);
    if (status != 0) return status;
  }
  if (!options.pictures_only) cataloguer.write_index();
  return 0;
}

}  // namespace bench
