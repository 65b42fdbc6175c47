// The layout editor's session on one panel.cfg: edits applied through the panel model's writer,
// the whole history since the session began (undo, redo), and saving back with a backup.
//
//   EditSession session("Aircraft/Plane/panel/panel.cfg", options);
//   Edit move(Edit::Op::move);
//   move.window = 0; move.gauge = "g03"; move.x = 50; move.y = 45;
//   if (auto result = session.apply(move); !result.ok) ... result.error
//   session.undo();
//   SaveResult saved = session.save();
//
// Gauges are named as the live page names them: "g03" for the line `gauge03=`, in the window
// of that ident. Every state of the history is the file's text; the panel is read again from it
// after each step, so what the page, check and render see is always what would be saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/panel/panel.h"

namespace bench::panel {

struct Edit {
  enum class Op {
    move,
    size,
    add,
    remove,
    parameters,
    window,
    order,
    group,
    add_window,
    remove_window
  };
  explicit Edit(Op what = Op::move) : op(what) {}

  Op op;
  std::uint32_t window = 0;  // the window's (or virtual cockpit's) ident
  std::string gauge;         // "g03"; for order, the gauge that moves
  std::optional<double> x, y, w, h;
  std::string name;                 // add: "Module!Gauge"
  std::optional<std::string> text;  // parameters: the new string; none removes it
  std::string before;               // order: the gauge it goes before; empty: after the last
  // window: keys of the window's section ("size_mm", "ident", "visible", "Background_color"
  // ...) with their new values, none removing the line; "title" is its [Window Titles] entry.
  std::vector<std::pair<std::string, std::optional<std::string>>> keys;
  std::vector<Edit> edits;  // group: applied together, undone as one step
  // add_window: its title, its size_mm (w, h) and its ident (empty: a number no window has);
  // remove_window takes `window`.
  std::string title, ident;
};

struct EditResult {
  bool ok = false;
  std::string error;                    // why nothing changed
  std::string gauge;                    // add: the new gauge's id
  std::optional<std::uint32_t> window;  // add_window: the new window's ident
};

struct SaveResult {
  enum class Status { saved, unchanged, conflict, failed };
  Status status = Status::failed;
  std::string file;
  std::string backup;  // the copy made before the session's first write, if any yet
  std::string error;
};

class EditSession {
 public:
  // Reads the file; panel().unreadable tells when it could not be read.
  EditSession(std::string file, LoadOptions options);

  const Panel& panel() const { return panel_; }
  // The file's text as a save would write it.
  const std::string& text() const { return history_[at_]; }
  bool edited() const { return history_[at_] != disk_; }

  EditResult apply(const Edit& edit);
  bool undo();
  bool redo();
  // Takes back the last edit applied and forgets it (it cannot be redone): for an edit that
  // could not be followed through.
  bool discard();
  bool can_undo() const { return at_ > 0; }
  bool can_redo() const { return at_ + 1 < history_.size(); }
  std::size_t steps() const { return history_.size() - 1; }

  // Writes the text over the file when it differs from what was read: first a backup of the
  // file as it was (PANEL.cfg.bak, or the first free .bak2, .bak3 ... : a backup never
  // overwrites a file), then a temporary file in the same folder renamed over it, so the file is
  // always whole. When the file changed on disk since it was read (or last saved), nothing is
  // written: conflict.
  SaveResult save();
  // Reads the file again, dropping the history (after a conflict, when the author chooses the
  // file on disk).
  void reload();
  const std::string& file() const { return file_; }

 private:
  bool edit_writer(class Writer& writer, const Edit& edit, std::string& added, int& added_window,
                   std::string& error);
  void load();

  std::string opened_;  // the file named; an alias's target is file_
  std::string file_;
  LoadOptions options_;
  std::string disk_;  // the file's bytes as read or last written
  std::vector<std::string> history_;
  std::size_t at_ = 0;
  Panel panel_;
  std::string backup_;
  // The gauges the edit being applied adds: each one's window and key.
  std::vector<std::pair<std::uint32_t, std::string>> adds_;
};

// "g03" for gauge line `gauge03=`.
std::string gauge_id(const Gauge& gauge);

}  // namespace bench::panel
