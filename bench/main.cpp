// gauge-bench: runs gauge modules outside the simulator, for panel authors and gauge developers.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "bench/background.h"
#include "bench/check.h"
#include "bench/coverage.h"
#include "bench/demo.h"
#include "bench/junit.h"
#include "bench/panel/panel.h"
#include "bench/scenario.h"
#include "bench/screen_layout.h"
#include "bench/soak.h"
#include "bench/watch.h"
#include "host/fault.h"

#if defined(GAUGE_HAS_RENDERER)
#include "bench/catalogue.h"
#include "bench/coverage_page.h"
#include "bench/panel_pictures.h"
#include "bench/pictures.h"
#include "host/render.h"
#endif
#if defined(GAUGE_HAS_SERVE)
#include "bench/serve.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE =
    "usage:\n"
    "  gauge-bench demo [--out DIR]            render both modules' demo panels\n"
    "  gauge-bench list MODULE                 the gauge table: order, name, width, pictures\n"
    "  gauge-bench run SCRIPT... [--trace] [--update-pictures] [--junit FILE.xml]\n"
    "                  [--coverage FILE.json|FILE.html] [--watch]  run scenario scripts\n"
    "  gauge-bench render PANEL.cfg --out DIR [--vars FILE] [--cycles N] [--screen WxH]\n"
    "  gauge-bench soak MODULE [--cycles N] [--seed S] [--out FILE.scenario]\n"
    "  gauge-bench catalogue MODULE... --out DIR [--vars FILE] | --pictures DIR\n"
    "  gauge-bench check PANEL.cfg             panel.cfg mistakes, FILE:LINE: warning|error\n"
    "  gauge-bench serve PANEL.cfg [--vars FILE] [--port N] [--listen ADDR] [--sim on|off]\n"
    "                  [--edit]                the panel live in a browser (--edit: lay it out)\n"
    "options of demo, run and render: --night (panel lighting), --hotspots (mouse rectangles)\n"
    "options of render, check and serve: --gauges DIR (more modules, repeatable),\n"
    "  --aircraft DIR (the folder of all aircraft, where alias= paths start),\n"
    "  --screen WxH (the simulator's screen, 1024x768 by default: the bitmaps it shows; render\n"
    "  also writes PANEL-screen.png, the windows laid out on it)\n";

// One set of options for all commands. parse_options fills it without knowing the command, so an
// option that a command does not read is accepted and has no effect.
struct Options {
  std::vector<std::string> files;
  std::string out;
  std::string vars;
  std::string pictures;
  int cycles = 1;
  // Tells a given --cycles 1 from the default 1: demo and soak put their own number in place of
  // the default only.
  bool cycles_given = false;
  std::uint64_t seed = 1;
  bool trace = false;
  bool night = false;
  bool hotspots = false;
  bool update_pictures = false;
  bool watch = false;
  std::vector<std::string> args;  // as given, for a watch to run again
  std::string junit;
  std::vector<std::string> coverage;  // FILE.json, FILE.html: one run writes each
  // Kept as text; serve turns it into a number and checks its range. The same goes for sim, which
  // must be "on" or "off".
  std::string port = "8018";
  std::string listen = "127.0.0.1";
  std::string sim = "on";
  std::vector<std::string> gauges;  // --gauges DIR, in order
  bool edit = false;                // serve --edit
  std::string aircraft;
  int screen_width = bench::DEFAULT_SCREEN_WIDTH;
  int screen_height = bench::DEFAULT_SCREEN_HEIGHT;
  // The default screen size is used for choosing bitmaps in any case; this one decides whether
  // render also draws the whole screen.
  bool screen_given = false;
};

// Stops with false at the first option it does not know or whose value is missing or out of range;
// main then prints the usage. What was stored up to there is not used.
bool parse_options(const std::vector<std::string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i on to the value, so that the loop does not see it again as an argument of its own.
    // The next argument is taken as it stands, even if it starts with two dashes.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--night") {
      options.night = true;
    } else if (arg == "--hotspots") {
      options.hotspots = true;
    } else if (arg == "--update-pictures") {
      options.update_pictures = true;
    } else if (arg == "--watch") {
      options.watch = true;
    } else if (arg == "--junit") {
      if (!value(options.junit)) return false;
    } else if (arg == "--coverage") {
      // The new entry is added first and then filled, so a repeated option keeps its values in the
      // order given.
      if (!value(options.coverage.emplace_back())) return false;
    } else if (arg == "--out") {
      if (!value(options.out)) return false;
    } else if (arg == "--vars") {
      if (!value(options.vars)) return false;
    } else if (arg == "--pictures") {
      if (!value(options.pictures)) return false;
    } else if (arg == "--port") {
      if (!value(options.port)) return false;
    } else if (arg == "--listen") {
      if (!value(options.listen)) return false;
    } else if (arg == "--sim") {
      if (!value(options.sim)) return false;
    } else if (arg == "--gauges") {
      if (!value(options.gauges.emplace_back())) return false;
    } else if (arg == "--edit") {
      options.edit = true;
    } else if (arg == "--aircraft") {
      if (!value(options.aircraft)) return false;
    } else if (arg == "--screen") {
      std::string text;
      if (!value(text) ||
          !bench::parse_screen_size(text, options.screen_width, options.screen_height)) {
        return false;
      }
      options.screen_given = true;
    } else if (arg == "--cycles") {
      std::string text;
      if (!value(text)) return false;
      // std::stoi throws when there is no number at the start or it does not fit an int; both end
      // as a usage error instead of leaving through main's handler.
      try {
        options.cycles = std::stoi(text);
      } catch (const std::exception&) {
        return false;
      }
      // 0 is allowed: render then draws the panel as it is right after it is installed.
      if (options.cycles < 0 || options.cycles > 1000000) return false;
      options.cycles_given = true;
    } else if (arg == "--seed") {
      std::string text;
      if (!value(text)) return false;
      try {
        std::size_t end = 0;
        options.seed = std::stoull(text, &end);
        // The whole text must be a number: for "12x" end is 2 and the size 3, so it is refused.
        if (end != text.size()) return false;
      } catch (const std::exception&) {
        return false;
      }
    } else if (arg.rfind("--", 0) == 0) {
      // An unknown option is refused, so that a misspelt one is not taken for a file name. A
      // single dash does not make an option: -x goes to files.
      return false;
    } else {
      options.files.push_back(arg);
    }
  }
  return true;
}

// Reads an input file (a script, a flight state); what cannot be read is told as
// "FILE: error: why".
bool read_file(const std::string& path, std::string& text) {
  std::string why;
  if (bench::panel::read_input(path, text, why)) return true;
  std::cerr << path << ": error: " << why << "\n";
  return false;
}

// Windows are sized by the background bitmaps the screen shows, read once by `backgrounds`.
bench::panel::LoadOptions load_options(const Options& options, bench::Backgrounds& backgrounds) {
  bench::panel::LoadOptions load;
  load.gauge_dirs = options.gauges;
  load.aircraft_dir = options.aircraft;
  // Holds a reference to backgrounds, so that object must live for as long as the load options are
  // used.
  load.background_size = [&backgrounds](const bench::panel::Panel& panel,
                                        const bench::panel::Window& window) {
    return backgrounds.size_of(panel, window);
  };
  return load;
}

// Prints one line per gauge, its fields separated by tabs: the order from 1, the name, the width
// and the picture ids with spaces between them. A module that cannot be found gives status 2.
int list(const std::string& name) {
  const std::string path = bench::find_module(name);
  if (path.empty()) {
    std::cerr << "gauge-bench: no module \"" << name << "\"\n";
    return 2;
  }
  // The module is a reference obtained from this host, so the host stays in place until the last
  // header is printed.
  host::Host host;
  const host::Module& module = host.load_module(path);
  int order = 0;
  for (const gauge::GAUGEHDR* header : module.gauges()) {
    const std::vector<std::int32_t> ids = host::gauge_pictures(*header);
    std::cout << ++order << "\t" << header->name << "\t" << header->width_mm << " mm\t";
    for (std::size_t i = 0; i < ids.size(); ++i) std::cout << (i ? " " : "") << ids[i];
    std::cout << "\n";
  }
  return 0;
}

#if defined(GAUGE_HAS_RENDERER)
// Renders one window to a PNG; warnings (missing pictures) go to the error stream.
void snapshot(host::Host& host, std::uint32_t window, const std::string& file, int width,
              int height, const Options& options) {
  host::render::ResourceBitmaps bitmaps;
  host::render::Options render_options;
  render_options.width = width;
  render_options.height = height;
  render_options.night = options.night;
  render_options.hotspots = options.hotspots;
  std::vector<std::string> warnings;
  const host::render::Image image =
      host::render::render_window(host, window, bitmaps, render_options, warnings);
  // Called after the render, which works with bitmaps, and before the loop, so that the warnings
  // added here are printed with the rest.
  bitmaps.take_warnings(warnings);
  for (const std::string& warning : warnings) std::cerr << "warning: " << warning << "\n";
  std::string error;
  // A failed write is thrown with the file's name and the reason, as this function has no status
  // to return.
  if (!host::render::write_png(image, file, error)) throw std::runtime_error(file + ": " + error);
}
#endif

#if defined(GAUGE_HAS_RENDERER)
// A window or texture of a panel as it stands; the renderer's warnings go to the error stream.
host::render::Image draw_picture(const host::Host& host, const bench::panel::Panel& panel,
                                 const bench::panel::Window& window,
                                 bench::Backgrounds& backgrounds,
                                 const bench::PictureOptions& options) {
  host::render::ResourceBitmaps bitmaps;
  std::vector<std::string> warnings;
  host::render::Image image =
      bench::draw_window(host, panel, window, bitmaps, backgrounds, options, warnings);
  bitmaps.take_warnings(warnings);
  for (const std::string& warning : warnings) std::cerr << "warning: " << warning << "\n";
  return image;
}

// Writes the PNG and prints its name.
void write_picture(const host::render::Image& image, const std::string& file) {
  std::string error;
  if (!host::render::write_png(image, file, error)) throw std::runtime_error(file + ": " + error);
  // Reached only when the write succeeded, so the output names just the files that were written.
  std::cout << file << "\n";
}
#endif

// Gives the runner its two ways to the renderer, which keeps the runner itself free of it. It must
// be called before the scripts run. The parameters are marked as possibly unused because a build
// without a renderer does not read the options.
void attach_renderer([[maybe_unused]] bench::ScenarioRunner& runner,
                     [[maybe_unused]] const Options& options) {
#if defined(GAUGE_HAS_RENDERER)
  // The options are copied into the function, so it does not depend on the caller's object staying
  // alive.
  runner.snapshot = [options](host::Host& host, std::uint32_t window, const std::string& file) {
    snapshot(host, window, file, 0, 0, options);
  };
  runner.picture = [options](host::Host& host, const bench::PictureRequest& request) {
    host::render::Options render_options;
    render_options.night = options.night;
    render_options.hotspots = options.hotspots;
    return bench::check_picture(host, request, render_options);
  };
#else
  // Without a renderer a snapshot is passed over, so scripts run alike on every build; an
  // `expect picture` counts as skipped.
  runner.snapshot = [](host::Host&, std::uint32_t, const std::string&) {};
#endif
}

bool ends_with(const std::string& text, std::string_view end) {
  // The size is tested first: without it the subtraction would wrap around for a text shorter than
  // the ending. Upper and lower case differ, so MAP.JSON does not end in ".json".
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The coverage map, with the gauges no script placed read on a host of their own.
int write_coverage(bench::Coverage& coverage, const std::string& file, int scripts) {
  std::ostringstream ignored;
  bench::ScenarioRunner probe(ignored);
  coverage.read_unplaced(probe);  // once: the gauges read are known from then on
  std::ofstream out(file, std::ios::binary);
  // run has already refused names with any other ending, so what is not JSON here is the HTML
  // page.
  if (ends_with(file, ".json")) {
    coverage.write_json(out);
  } else {
#if defined(GAUGE_HAS_RENDERER)
    bench::write_coverage_page(coverage, GAUGE_DEMO_DIR, scripts, out);
#else
    (void)scripts;
#endif
  }
  // One check for everything: a file that could not be opened leaves the stream failed, and flush
  // brings out a write error that was still waiting in the buffer.
  if (!out.flush()) {
    std::cerr << file << ": cannot write the coverage map\n";
    return 2;
  }
  return 0;
}

// Runs the scripts in order on one runner, then writes the reports asked for. The status is 0 when
// every expectation held or was skipped, 1 when one failed, and 2 for a wrong call, a script that
// cannot be read or has a mistake, or a report that cannot be written.
int run(const Options& options) {
  if (options.files.empty()) {
    std::cerr << USAGE;
    return 2;
  }
  // The names are checked before the first script starts, so that a long run is not lost to a
  // wrong ending.
  for (const std::string& file : options.coverage) {
    if (!ends_with(file, ".json") && !ends_with(file, ".html")) {
      std::cerr << "--coverage " << file << ": say FILE.json or FILE.html\n";
      return 2;
    }
#if !defined(GAUGE_HAS_RENDERER)
    if (ends_with(file, ".html")) {
      std::cerr << "--coverage " << file
                << ": this bench has no renderer to draw the page; FILE.json it writes\n";
      return 2;
    }
#endif
  }
  if (options.watch) {
    // main has taken the command off the arguments, so it is put back in front. --watch is left
    // out, since a repeated run that had it would start watching in its turn.
    std::vector<std::string> run_args{"run"};
    for (const std::string& arg : options.args) {
      if (arg != "--watch") run_args.push_back(arg);
    }
    return bench::watch(options.files, run_args, std::cout, std::cerr);
  }
  // Declared before the runner, which is given a pointer to it: locals go in reverse order, so the
  // map outlives the runner.
  bench::Coverage coverage;
  bench::ScenarioRunner runner(std::cout);
  if (!options.coverage.empty()) runner.set_coverage(&coverage);
  runner.set_trace(options.trace);
  runner.keep_results(!options.junit.empty());
  runner.set_update_pictures(options.update_pictures);
  attach_renderer(runner, options);
  std::vector<bench::ScriptReport> reports;
  int status = 0;
  for (const std::string& script : options.files) {
    std::string text;
    // A script that cannot be read ends the run without a report of its own; those that ran before
    // it are still written below.
    if (!read_file(script, text)) {
      status = 2;
      break;
    }
    bench::ScriptReport report;
    report.file = script;
    // The runner's results go on growing from script to script. If the first script left 5, the
    // second one's start at index 5, and only those from there on go into its report.
    const std::size_t first = runner.results().size();
    const auto start = std::chrono::steady_clock::now();
    try {
      runner.run(script, text);
    } catch (const bench::ScriptError& e) {
      // The transcript is flushed before the error is written, so that the two appear in order
      // when they share a terminal.
      std::cout.flush();
      std::cerr << e.what() << "\n";
      report.error = e.what();
      status = 2;
    }
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report.results.assign(runner.results().begin() + static_cast<std::ptrdiff_t>(first),
                          runner.results().end());
    // Kept before the status is looked at: a script that stopped on its mistake is in the report,
    // error included, and the scripts after it do not run.
    reports.push_back(std::move(report));
    if (status != 0) break;
  }
  // The report and the coverage map are written before a bad status is returned, so a run that
  // stopped early still leaves what it found.
  if (!options.junit.empty()) {
    std::ofstream junit(options.junit, std::ios::binary);
    bench::write_junit(reports, junit);
    if (!junit.flush()) {
      std::cerr << options.junit << ": cannot write the report\n";
      return 2;
    }
  }
  if (!options.coverage.empty()) {
    // Taken off the runner first: from here on the map changes only through the probe in
    // write_coverage.
    runner.set_coverage(nullptr);
    for (const std::string& file : options.coverage) {
      if (write_coverage(coverage, file, static_cast<int>(reports.size())) != 0) return 2;
    }
  }
  if (status != 0) return status;
  // Told only for a run that got through all its scripts, as a bad status has already returned.
  if (options.update_pictures) {
    const int changed = runner.pictures_written();
    std::cout << changed << (changed == 1 ? " picture" : " pictures") << " changed\n";
  }
  // Flushed now: a sanitizer's report at exit (a leak) ends the process without flushing.
  std::cout << runner.passed() << " passed, " << runner.failed() << " failed, " << runner.skipped()
            << " skipped" << std::endl;
  return runner.failed() == 0 ? 0 : 1;
}

// Sets the flight state, loads the panel, runs its cycles, then renders each window into `out`.
// The panel's warnings and errors go to the error stream. Exit status: 0 when every window is
// written, 1 when the panel has no window to show (nothing is written), 2 when the file cannot
// be read (nothing is written) or a gauge of our modules has a mistake (written all the same).
int render_panel(const std::string& cfg, const std::string& vars, const std::string& out,
                 const Options& options, bench::ScenarioRunner& runner,
                 const std::string& cockpit = "") {
  // Called for every panel, because demo uses one runner for both of its modules. The host is
  // asked for only after it.
  runner.begin();
  bench::Backgrounds backgrounds(options.screen_width, options.night);
  bench::panel::LoadOptions load = load_options(options, backgrounds);
  // The panel is loaded with the runner's host, the one that is updated and drawn further down.
  load.host = runner.host();
  bench::panel::Panel panel = bench::panel::load_panel(cfg, load);
  // Added before the messages are printed, so that mistakes about backgrounds are among them.
  bench::add_background_messages(panel);
  bench::panel::print_messages(panel, std::cerr);
  if (panel.unreadable) return 2;
  if (panel.nothing_to_show()) return 1;
  // The aircraft is in its state before the panel comes up, as in the simulator: a gauge that
  // reads the host when it is installed sees the flight, not an empty aircraft.
  if (!vars.empty()) {
    std::string state;
    if (!read_file(vars, state)) return 2;
    runner.run_on_host(vars, state);
  }
  bench::panel::install_panel(runner, panel);
  // What the pilot does once the panel is up: radios that come up switched off are switched on
  // at their faceplates.
  if (!cockpit.empty()) {
    std::string actions;
    if (!read_file(cockpit, actions)) return 2;
    runner.run_on_host(cockpit, actions);
  }
  // The cycles come after the flight state, the panel and the pilot's actions, so each gauge has
  // seen all of them before its picture is taken.
  for (int i = 0; i < options.cycles; ++i) runner.host()->update();
#if defined(GAUGE_HAS_RENDERER)
  fs::create_directories(out);
  bench::PictureOptions pictures;
  pictures.screen_width = options.screen_width;
  pictures.screen_height = options.screen_height;
  pictures.night = options.night;
  pictures.hotspots = options.hotspots;
  const std::string stem = fs::path(cfg).stem().string();
  // The windows' pictures, kept for the screen.
  std::vector<host::render::Image> drawn(panel.windows.size());
  // The pointers lead into drawn, which gets its full size at once and does not grow, so they stay
  // valid. An empty or invisible window keeps its null pointer.
  std::vector<const host::render::Image*> shown(panel.windows.size(), nullptr);
  // The virtual cockpit's textures are written like the windows but not kept, since the screen is
  // laid out from the windows alone.
  for (const auto* list : {&panel.windows, &panel.vcockpits}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const bench::panel::Window& window = (*list)[i];
      if (window.empty()) continue;
      host::render::Image image =
          draw_picture(*runner.host(), panel, window, backgrounds, pictures);
      write_picture(image, (fs::path(out) / bench::panel::picture_name(stem, window)).string());
      if (list == &panel.windows && window.visible) {
        // Moved only after the file is written, as write_picture still needs the image.
        drawn[i] = std::move(image);
        shown[i] = &drawn[i];
      }
    }
  }
  if (options.screen_given) {
    write_picture(bench::draw_screen(panel, shown, options.screen_width, options.screen_height,
                                     options.night),
                  (fs::path(out) / (stem + "-screen.png")).string());
  }
#else
  (void)out;
  // Without a renderer the panel is told in words on the output, and the directory is neither made
  // nor used.
  bench::describe(*runner.host(), std::cout);
#endif
  return panel.has_errors() ? 2 : 0;
}

int render(const Options& options) {
  // Exactly one panel, and --out is required, also on a bench that only describes the panel.
  if (options.files.size() != 1 || options.out.empty()) {
    std::cerr << USAGE;
    return 2;
  }
  bench::ScenarioRunner runner(std::cout);
  return render_panel(options.files[0], options.vars, options.out, options, runner);
}

int check(const std::string& cfg, const Options& options) {
  bench::Backgrounds backgrounds(options.screen_width, options.night);
  // No host is set in these load options and there is no runner: the panel is read and checked,
  // but not installed or drawn.
  bench::panel::Panel panel = bench::panel::load_panel(cfg, load_options(options, backgrounds));
  bench::add_background_messages(panel);
  return bench::check_panel(panel, std::cout);
}

// Draws both demo panels, by default into the directory demo. The first panel that ends with a
// status other than 0 stops it, so the second is then not drawn.
int demo(const Options& options) {
  const std::string out = options.out.empty() ? "demo" : options.out;
  Options settled = options;
  // Only the default is replaced: without --cycles a panel runs 18 cycles, with --cycles 1 it runs
  // one.
  if (!options.cycles_given) settled.cycles = bench::SETTLE_CYCLES;
  bench::ScenarioRunner runner(std::cout);
  for (const char* module : {"orvalen_instr", "zandrel_instr"}) {
    const fs::path dir = GAUGE_DEMO_DIR;
    const fs::path cockpit = dir / (std::string(module) + ".cockpit");
    const int status =
        render_panel((dir / (std::string(module) + ".cfg")).string(),
                     (dir / (std::string(module) + ".flight")).string(), out, settled, runner,
                     fs::exists(cockpit) ? cockpit.string() : std::string());
    if (status != 0) return status;
  }
  return 0;
}

#if defined(GAUGE_HAS_SERVE)
int serve(const Options& options) {
  bench::ServeOptions serve;
  int port = -1;
  // port stays -1 unless the whole text is a number: "80x" stops at 2 of 3 characters and is set
  // back to -1, and text without a number throws before the assignment. The range check below then
  // refuses it.
  try {
    std::size_t end = 0;
    port = std::stoi(options.port, &end);
    if (end != options.port.size()) port = -1;
  } catch (const std::exception&) {
  }
  if (options.files.size() != 1 || port < 0 || port > 65535 ||
      (options.sim != "on" && options.sim != "off")) {
    std::cerr << USAGE;
    return 2;
  }
  serve.panel = options.files[0];
  serve.vars = options.vars;
  serve.port = port;
  serve.listen = options.listen;
  serve.simulation = options.sim == "on";
  serve.gauge_dirs = options.gauges;
  serve.aircraft = options.aircraft;
  serve.edit = options.edit;
  serve.screen_width = options.screen_width;
  serve.screen_height = options.screen_height;
  return bench::serve(serve, std::cout, std::cerr);
}
#endif

#if defined(GAUGE_SERVE_PROGRAM)
#if defined(_WIN32)
// One argument as the C runtime splits a command line back into argv: in quotes, with the
// backslashes before a quote doubled.
std::string quoted(const std::string& arg) {
  // An argument without blanks, tabs or quotes goes through unchanged, backslashes included. An
  // empty one must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes 2 * 1 + 1 = 3: two that read back as one, and one that
    // makes the quote a plain character. Before anything else the backslashes keep their number.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Backslashes at the end stand before the closing quote, so they are doubled: without that the
  // last one would take the quote into the argument.
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// serve is the program beside this one, run with the same arguments; its exit status is ours.
int serve_program(int argc, char** argv) {
  char self[MAX_PATH];
  // The result is 0 on failure and MAX_PATH when the path was cut short; in both cases argv[0] has
  // to do.
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  const fs::path program =
      (n > 0 && n < MAX_PATH ? fs::path(std::string(self, n)) : fs::path(argv[0])).parent_path() /
      GAUGE_SERVE_PROGRAM;
  // The program's own path comes first, as the child's argv[0]. The loop starts at 1, so the word
  // serve is passed on too.
  std::string line = quoted(program.string());
  for (int i = 1; i < argc; ++i) line += " " + quoted(argv[i]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // The child goes when this process goes, however it ends: stopping the bench stops the server.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr) {
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  std::cout.flush();
  // The child starts suspended and runs only once it is in the job, so no process it starts can be
  // left outside. Inherited handles let it write to the same output as this process.
  if (!CreateProcessA(program.string().c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &child)) {
    std::cerr << "gauge-bench: serve: " << program.string() << ": cannot start (error "
              << GetLastError() << ")\n";
    return 2;
  }
  // If no job could be made the server still runs, but is then not tied to this process. The job
  // handle is left open until this process ends, because closing the last one ends whatever is
  // still in the job.
  if (job != nullptr) AssignProcessToJobObject(job, child.hProcess);
  ResumeThread(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  // Stays 2 if the exit code cannot be read.
  DWORD status = 2;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
#else
// serve is the program beside this one, started in this process's place with the same arguments.
int serve_program(int, char** argv) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  // The link gives the real path of the running program. argv[0] may be a bare name found through
  // PATH, which has no directory in it, so it serves only when the link cannot be read.
  const fs::path program = (error ? fs::path(argv[0]) : self).parent_path() / GAUGE_SERVE_PROGRAM;
  std::string path = program.string();
  // argv[0] now points into path, which must stay alive and unchanged until execv has read it.
  argv[0] = path.data();
  // execv replaces the process without flushing its streams, so anything still buffered would be
  // lost.
  std::cout.flush();
  ::execv(path.c_str(), argv);
  // Reached only when the start failed: a successful execv does not return.
  std::cerr << "gauge-bench: serve: " << path << ": " << std::strerror(errno) << "\n";
  return 2;
}
#endif
#endif

}  // namespace

// Picks the command and turns what goes wrong into a status. A command with the wrong number of
// files matches none of the conditions and falls through to the usage at the end, like an unknown
// one.
int main(int argc, char** argv) {
#if defined(_WIN32)
  // Transcripts compare byte for byte with the Linux bench's: no CR before each newline.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  // A gauge that crashes is reported with the script line it ran on, and the run ends with
  // status 3.
  host::enable_fault_reports();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << USAGE;
    return 2;
  }
  const std::string command = args[0];
#if defined(GAUGE_SERVE_PROGRAM)
  // Handed over before the options are parsed, so the other program gets the arguments untouched
  // and judges them itself.
  if (command == "serve") return serve_program(argc, argv);
#endif
  args.erase(args.begin());
  Options options;
  // Kept without the command word, and before parsing, so that a watch can repeat the run with the
  // same arguments.
  options.args = args;
  if (!parse_options(args, options)) {
    std::cerr << USAGE;
    return 2;
  }
  try {
    if (command == "demo") return demo(options);
    if (command == "list" && options.files.size() == 1) return list(options.files[0]);
    if (command == "run") return run(options);
    if (command == "render") return render(options);
    if (command == "check" && options.files.size() == 1) return check(options.files[0], options);
#if defined(GAUGE_HAS_RENDERER)
    // The two emptiness tests must differ, so exactly one of --out and --pictures is given; both
    // or neither ends in the usage.
    if (command == "catalogue" && !options.files.empty() &&
        options.out.empty() != options.pictures.empty()) {
      bench::CatalogueOptions catalogue;
      catalogue.modules = options.files;
      catalogue.out = options.out.empty() ? options.pictures : options.out;
      catalogue.vars = options.vars;
      catalogue.demo_dir = GAUGE_DEMO_DIR;
      catalogue.guide = GAUGE_GUIDE_FILE;
      // --pictures names the directory and at the same time asks for the pictures alone.
      catalogue.pictures_only = !options.pictures.empty();
      catalogue.picture_width = 160;  // small enough for the guide, large enough to read
      return bench::catalogue(catalogue, std::cout, std::cerr);
    }
#else
    if (command == "catalogue") {
      std::cerr << "catalogue: the Linux bench makes it; this bench has no renderer\n";
      return 2;
    }
#endif
#if defined(GAUGE_HAS_SERVE)
    if (command == "serve") return serve(options);
#endif
    if (command == "soak" && options.files.size() == 1) {
      bench::SoakOptions soak;
      soak.module = options.files[0];
      // Without --cycles a soak runs 1000 cycles, not the 1 that Options starts with.
      soak.cycles = options.cycles_given ? static_cast<std::uint64_t>(options.cycles) : 1000;
      soak.seed = options.seed;
      // For soak, --out names a scenario file, not a directory as it does for render.
      soak.reproducer = options.out;
      return bench::soak(soak, std::cout, std::cerr);
    }
  } catch (const bench::ScriptError& e) {
    // A script's mistake is printed as it stands; other exceptions get the program's name in
    // front. Both give status 2.
    std::cerr << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "gauge-bench: " << e.what() << "\n";
    return 2;
  }
  std::cerr << USAGE;
  return 2;
}
