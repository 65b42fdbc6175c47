// The panel model: a panel.cfg as aircraft ship it, read once for every command that shows a
// panel (check, render, serve, the layout editor).
//
// The reader keeps every line of the file as it was (its bytes, its line end, comments, keys the
// bench does not use) beside what it understood: the windows the simulator creates, their
// gauges, background bitmaps, screen keys, virtual-cockpit textures and colours. What it could
// not read, or read only in part, is a message at its line; one bad line loses that line, never
// the panel. Only the file itself (missing, not a regular file, too large, not text) stops it.
//
//   Panel panel = load_panel("Aircraft/Plane/panel/panel.cfg", options);
//   if (panel.unreadable) ...                      // "FILE: error: ..." in panel.messages
//   for (const Window& w : panel.windows) ...       // created windows, in number order
//   for (const Window& vc : panel.vcockpits) ...    // [VcockpitNN] textures
//   install_panel(runner, panel);                   // the live gauges onto the runner's host
//
// Gauges of modules the bench does not have are kept with the status `missing`: they are drawn
// as placeholders. A mistake in a gauge of one of our modules has the status `error`: drawn as
// a placeholder marked as an error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/scenario.h"

namespace host {
class Host;
class Module;
}  // namespace host

namespace bench::panel {

// ---------------------------------------------------------------------------------------------
// Messages: "FILE:LINE: warning: text", or "FILE: warning: text" where no line applies.

enum class Severity { note, warning, error };

struct Message {
  Severity severity = Severity::warning;
  std::string file;
  int line = 0;  // 0: the file as a whole
  std::string text;
  std::string str() const;
};

// ---------------------------------------------------------------------------------------------
// The file as it was.

struct SourceLine {
  std::string text;  // the bytes of the line, without its line end
  std::string end;   // "\r\n", "\n"; for the last line also "" (no final newline) or "\r"
};

struct Source {
  std::string file;               // the path it was read from
  bool bom = false;               // a UTF-8 byte-order mark before the first line
  std::vector<SourceLine> lines;  // line N of the file is lines[N - 1]
  // The file's bytes again: byte for byte what was read.
  std::string text() const;
};

// Splits text into lines as they were; never fails.
Source split_source(const std::string& file, std::string_view text);

// ---------------------------------------------------------------------------------------------
// What the reader understood.

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

// Where a field of a gauge line stands on its line: bytes [begin, end) of SourceLine::text,
// trimmed of blanks. An empty field is an empty span where its text would go. Absent (the line
// ends before the field): begin == end == npos.
struct Span {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t begin = none;
  std::size_t end = none;
  bool present() const { return begin != none; }
};

enum class GaugeStatus {
  live,     // a gauge of a module the bench loads: placed on the host and run
  missing,  // a module the bench does not have, or a gauge the foreign module lacks: placeholder
  error,    // a mistake in a gauge of our own modules: placeholder marked as an error
};

struct Gauge {
  int line = 0;             // its line in the file
  std::string key;          // "gauge07" as written
  int number = 0;           // 7
  std::string module_path;  // as written: "..\Vendor\Sub folder\Module"
  std::string module;       // its last component, without a .gau/.dll/.so: "Module"
  std::string name;         // the gauge's name: "Throttle Quadrant"
  std::string module_file;  // the module the bench loads for it (live gauges), else empty
  std::optional<int> x_given, y_given, width_given, height_given;  // as written; empty: absent
  std::optional<std::string> parameters;         // everything after the height, trimmed
  Span x_span, y_span, width_span, height_span;  // for the writer

  // Where it stands on its window, in the window's units: x, y as given (0 when missing),
  // width and height as resolved: given, else the gauge table's default width and the height
  // of its picture's proportions; a placeholder without a width is 32 square. 0 when unknown.
  int x = 0, y = 0, width = 0, height = 0;
  GaugeStatus status = GaugeStatus::live;
  std::string why;  // for a placeholder: the message that made it one

  std::string label() const { return module + "!" + name; }  // what a placeholder shows
};

struct Bitmaps {
  std::string file, file_1024, file_night, file_1024_night;  // as written, relative to the panel
  int file_line = 0, file_1024_line = 0, file_night_line = 0, file_1024_night_line = 0;
};

struct Window {
  enum class Kind { window, vcockpit };
  Kind kind = Kind::window;
  int number = 0;      // NN of [WindowNN] / [VcockpitNN]
  int line = 0;        // of its section's name
  int title_line = 0;  // of its title in [Window Titles] (0 for a virtual cockpit)
  std::string title;   // as written (bytes kept)
  std::uint32_t ident = 0;
  bool ident_private = false;  // no ident, or a name the bench does not know: no toggle reaches
  int ident_line = 0;
  bool visible = true;

  // size_mm as written (height 0 when only the width was given), and as resolved: the units in
  // which the gauges are placed and the window's picture is drawn, one unit a pixel. Resolved
  // sizes are cut to MAX_WINDOW_SIZE. 0 x 0: an empty window, nothing to draw.
  int size_mm_width = 0, size_mm_height = 0;
  int size_line = 0;
  int width = 0, height = 0;

  Bitmaps bitmaps;
  std::optional<Colour> background_color;

  // Screen keys, as written: fractions of the screen for window_pos and window_size (a second
  // number may be left out), a multiplier for window_size_ratio, 0..8 for position.
  std::optional<double> pos_x, pos_y;
  std::optional<double> size_x, size_y;
  std::optional<double> size_ratio;
  std::optional<int> position;
  std::optional<int> zorder;

  // Virtual-cockpit textures: the texture's pixel size and name ("$Panel_1").
  int pixel_width = 0, pixel_height = 0;
  std::string texture;

  std::vector<Gauge> gauges;  // in the file's order, which is their drawing order
  bool empty() const { return width == 0 || height == 0; }
};

struct Colours {
  std::optional<Colour> day, night, luminous;  // [Color] Day=, Night=, Luminous=
};

inline constexpr int MAX_WINDOW_SIZE = 4096;                // a window's units, per axis
inline constexpr int PLACEHOLDER_SIZE = 32;                 // a placeholder without a width
inline constexpr std::uintmax_t MAX_FILE_SIZE = 64u << 20;  // what the bench reads of any input

struct Panel {
  std::string file;                  // the panel.cfg whose windows these are (an alias's target)
  std::string folder;                // its folder: bitmaps and gauges are looked for there
  Source source;                     // that file's lines
  std::vector<std::string> aliases;  // the files that led here by [fltsim] alias=, in order

  std::vector<Window> windows;    // the windows the simulator creates, in number order
  std::vector<Window> vcockpits;  // [VcockpitNN], in number order
  Colours colours;
  std::vector<std::string> unhonoured;  // keys and sections met and not honoured, lower case

  // In the order of the file, the file's own messages first: reading, windows, gauges.
  std::vector<Message> messages;
  bool unreadable = false;  // the file could not be read: nothing else is set

  bool has_errors() const;
  bool nothing_to_show() const { return windows.empty() && vcockpits.empty(); }
  // Finds a created window or virtual cockpit by ident; null when none.
  const Window* find(std::uint32_t ident) const;
};

// ---------------------------------------------------------------------------------------------
// Loading.

struct PixelSize {
  int width = 0;
  int height = 0;
};

struct LoadOptions {
  std::vector<std::string> gauge_dirs;  // --gauges DIR, in order, after the panel's own folder
  std::string aircraft_dir;             // --aircraft DIR: where alias= paths start
  // The bench's own modules: by name ("Orvalen_Instr") to a file, and the names it knows.
  ModuleResolver resolve = find_module;
  std::function<std::vector<std::string>()> names = module_names;
  // Where modules are loaded to read their gauge tables; null: a host of the loader's own, gone
  // when loading ends. Pass the host the panel will run on so each module is loaded once.
  host::Host* host = nullptr;
  // The pixel size of a window's background bitmap, for a size_mm of one number (the height
  // follows the bitmap's proportions) or none (the window takes the bitmap's size). Filled by
  // the renderer, which reads bitmaps; without it such a window takes its gauges' extent.
  std::function<std::optional<PixelSize>(const Panel&, const Window&)> background_size;
};

// Reads the file and everything it names; never throws for what the file holds.
Panel load_panel(const std::string& file, const LoadOptions& options = {});

// Reads a panel from text already in memory (tests, the editor, the fuzzer): as load_panel
// without the file checks. `file` names it in messages and places its folder.
Panel read_panel(const std::string& file, std::string_view text, const LoadOptions& options = {});

// ---------------------------------------------------------------------------------------------
// Input files: a panel.cfg, a scenario, a flight state.

// Reads a regular file of at most MAX_FILE_SIZE bytes; on failure returns false with `why` set
// to what is wrong ("no such file", "a directory, not a file", "larger than 64 MiB"), to be
// printed as "FILE: error: why".
bool read_input(const std::string& path, std::string& text, std::string& why);

// A file in `folder` named `relative` (either slash, folders allowed), found as a
// case-insensitive file system finds it; empty when there is none.
std::string find_file(const std::string& folder, const std::string& relative);

// ---------------------------------------------------------------------------------------------
// Running and writing out.

// The host instance id of a window's gauge: "w0.gauge3" (window 0's fourth gauge line), and
// "vc1.gauge0" for virtual cockpits.
std::string instance_id(const Window& window, std::size_t index);

// Places every live gauge on the runner's host at its resolved place and size and opens the
// visible windows. Throws ScriptError when the host refuses a gauge (a crash at install).
void install_panel(ScenarioRunner& runner, const Panel& panel);

// "PANEL-window00-main-panel.png", "PANEL-vcockpit01-panel-1.png": two digits as in the
// section's name, the title (or texture) in lower-case letters and digits, bounded in length.
std::string picture_name(const std::string& panel_stem, const Window& window);

// By file (in the order they first appear), then by line; a file's messages without a line last.
void sort_messages(std::vector<Message>& messages);

// Prints the messages of at least `lowest` severity, one a line.
void print_messages(const Panel& panel, std::ostream& out, Severity lowest = Severity::warning);

}  // namespace bench::panel
