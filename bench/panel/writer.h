// The panel model's writer: edits to a panel.cfg (what the layout editor does) applied to the
// file's own lines, changing only the lines an edit touches and on them only what it changes.
// A moved gauge changes only its two numbers: spacing, parameters and trailing comments stay.
// With no edit, text() gives the file back byte for byte.
//
//   Writer writer(panel);
//   writer.move(gauge.line, 120, 40);
//   writer.add(window.line, "Orvalen_Instr!Clock", 10, 10, 100);
//   save(writer.text());
//
// Gauges are named by the line they stand on in the panel the writer was made from
// (Gauge::line), windows by the line of their section's name (Window::line), however lines
// were added or removed since. An edit returns false, and changes nothing, when no gauge or
// window stands there (or when the line was removed).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/panel/panel.h"

namespace bench::panel {

class Writer {
 public:
  explicit Writer(const Panel& panel);

  bool move(int gauge_line, int x, int y);
  // A size not given leaves the field empty (the gauge's own size), or drops it when nothing
  // follows it.
  bool resize(int gauge_line, std::optional<int> width, std::optional<int> height);
  // Replaces the text after the height; none removes it.
  bool set_parameters(int gauge_line, const std::optional<std::string>& parameters);
  bool remove(int gauge_line);

  // A gauge line "gaugeNN=Module!Gauge, x, y[, w[, h]][, parameters]" after the window's last
  // gauge line (after its last line when it has none), NN the next number after the highest of
  // the window; returns the key ("gauge07"), empty when there is no such window.
  std::string add(int window_line, const std::string& module_gauge, int x, int y,
                  std::optional<int> width = {}, std::optional<int> height = {},
                  const std::optional<std::string>& parameters = {});

  // Moves a gauge line before another gauge line of its window (0: after the window's last
  // gauge line): gauges draw in the file's order.
  bool order(int gauge_line, int before_gauge_line);

  // Sets a key of a window's section ("size_mm", "ident", "visible", "window_pos" ...) on its
  // own line, the key as written there, or on a new line after the section's last; none
  // removes the line.
  bool set_window_key(int window_line, const std::string& key,
                      const std::optional<std::string>& value);
  // Window NN's title in [Window Titles] (the section is added at the top when there is none).
  void set_title(int window_number, const std::string& title);

  // A new window the simulator creates: titled with the first number the titles lack (which
  // is where creating stops), its section "[WindowNN]" with size_mm and ident at the end of the
  // file; a section of that number already there (one without a title) is the window, and
  // only its title is added. Returns NN, -1 when the titles reach Window63.
  int add_window(const std::string& title, int width, int height, const std::string& ident);

  // Removes a window's section (from its name to the next section). A window the simulator
  // creates also loses its title, and the windows numbered after it move down one, titles and
  // section names both (Window04 becomes Window03), so that no gap in the titles stops the
  // simulator creating them. False when no window's section stands there.
  bool remove_window(int window_line);

  std::string text() const;

 private:
  struct Row {
    SourceLine line;
    int original = 0;  // its line in the panel the writer was made from; 0 for an added line
    int added_to = 0;  // for a gauge line add() wrote: its window's line
  };

  int row_of(int original) const;  // -1 when gone
  // Renames key or section name "WindowNN" on a row to number `to`, keeping how it was written.
  void renumber(int row, int to);
  // Rows [first, end) of the section whose name stands at row `header`.
  int section_end(int header) const;
  bool is_gauge_row(int row) const;
  std::string separator(int row) const;  // ", " or "," as the line writes it
  bool set_field(int row, int index, const std::optional<std::string>& value);
  void insert(int at, std::string text);
  void erase(int at);

  bool bom_ = false;
  std::vector<Row> rows_;
  std::set<int> gauge_lines_;                      // original lines of the panel's gauges
  std::vector<int> window_lines_;                  // original lines of its windows' sections
  std::map<int, std::vector<int>> window_gauges_;  // a window's line: its gauges' lines
};

}  // namespace bench::panel
