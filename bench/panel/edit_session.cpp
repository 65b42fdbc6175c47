// The layout editor's session: edits through the writer, the history as texts, saving with a
// backup and a whole-file replace.
#include "bench/panel/edit_session.h"

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/panel/text.h"
#include "bench/panel/writer.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace bench::panel {

namespace fs = std::filesystem;

namespace {

// Coordinates and sizes in window units: whole numbers within what a window can hold (with room
// to stand off its edges, as real panels place gauges at negative places).
constexpr double FARTHEST = 100000;

bool whole(const std::optional<double>& value, const char* what, int& out, std::string& error) {
  if (!value) {
    error = std::string("no ") + what;
    return false;
  }
  if (!std::isfinite(*value) || std::fabs(*value) > FARTHEST) {
    error = std::string(what) + " is not a number of window units";
    return false;
  }
  out = static_cast<int>(std::lround(*value));
  return true;
}

bool size(const std::optional<double>& value, const char* what, int& out, std::string& error) {
  if (!whole(value, what, out, error)) return false;
  if (out <= 0) {
    error = std::string(what) + " must be above 0";
    return false;
  }
  return true;
}

// What goes into a line of the file: one line, no NUL, no control bytes but tabs.
bool one_line(const std::string& text, const char* what, std::string& error) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) {
      error = std::string(what) + " must be one line of text";
      return false;
    }
  }
  return true;
}

const Gauge* find_gauge(const Window& window, const std::string& id) {
  for (const Gauge& g : window.gauges) {
    if (gauge_id(g) == id) return &g;
  }
  return nullptr;
}

// Creates `path` with `bytes`, failing when a file of that name exists.
bool create_new(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
#ifndef _WIN32
  if (ok && ::fsync(fd) != 0) ok = false;
#endif
  if (::close(fd) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

// Every state the history keeps is a whole file's text; past this many bytes in all the oldest
// steps go, so a day of editing cannot hold the memory.
constexpr std::size_t HISTORY_BYTES = 64u << 20;

}  // namespace

std::string gauge_id(const Gauge& gauge) {
  const std::size_t digits = gauge.key.find_first_of("0123456789");
  return "g" +
         (digits == std::string::npos ? std::to_string(gauge.number) : gauge.key.substr(digits));
}

EditSession::EditSession(std::string file, LoadOptions options)
    : opened_(std::move(file)), options_(std::move(options)) {
  load();
}

void EditSession::load() {
  panel_ = load_panel(opened_, options_);
  // An alias opens the panel it names: that file is the one edited.
  file_ = panel_.file.empty() ? opened_ : panel_.file;
  std::string why;
  if (panel_.unreadable || !read_input(file_, disk_, why)) disk_.clear();
  history_.assign(1, disk_);
  at_ = 0;
  backup_.clear();
}

void EditSession::reload() { load(); }

bool EditSession::edit_writer(Writer& writer, const Edit& edit, std::string& added,
                              int& added_window, std::string& error) {
  if (edit.op == Edit::Op::group) {
    if (edit.edits.empty()) {
      error = "a group of no edits";
      return false;
    }
    for (const Edit& e : edit.edits) {
      if (e.op == Edit::Op::group) {
        error = "a group inside a group";
        return false;
      }
      if (!edit_writer(writer, e, added, added_window, error)) return false;
    }
    return true;
  }
  if (edit.op == Edit::Op::add_window) {
    int w = 0, h = 0;
    if (!size(edit.w, "width", w, error) || !size(edit.h, "height", h, error) ||
        !one_line(edit.title, "the title", error) || !one_line(edit.ident, "the ident", error)) {
      return false;
    }
    std::string ident = edit.ident;
    if (trim(ident).empty()) {
      // A number no window has, far from the simulator's own.
      std::uint32_t free = 20000;
      while (panel_.find(free) != nullptr) ++free;
      ident = std::to_string(free);
    }
    added_window = writer.add_window(edit.title, w, h, ident);
    if (added_window < 0) {
      error = "the titles reach Window63: the simulator creates no more windows";
      return false;
    }
    return true;
  }
  const Window* window = panel_.find(edit.window);
  if (window == nullptr) {
    error = "no window " + std::to_string(edit.window);
    return false;
  }
  const Gauge* gauge = nullptr;
  const bool names_gauge =
      edit.op != Edit::Op::add && edit.op != Edit::Op::window && edit.op != Edit::Op::remove_window;
  if (names_gauge) {
    gauge = find_gauge(*window, edit.gauge);
    if (gauge == nullptr) {
      error = "no gauge " + quote(edit.gauge) + " in window " + std::to_string(edit.window);
      return false;
    }
  }
  int x = 0, y = 0, w = 0, h = 0;
  switch (edit.op) {
    case Edit::Op::move:
      if (!whole(edit.x, "x", x, error) || !whole(edit.y, "y", y, error)) return false;
      writer.move(gauge->line, x, y);
      return true;
    case Edit::Op::size: {
      std::optional<int> height;
      if (!size(edit.w, "width", w, error)) return false;
      if (edit.h) {
        if (!size(edit.h, "height", h, error)) return false;
        height = h;
      }
      writer.resize(gauge->line, w, height);
      return true;
    }
    case Edit::Op::parameters:
      if (edit.text && !one_line(*edit.text, "the parameter string", error)) return false;
      writer.set_parameters(gauge->line, edit.text);
      return true;
    case Edit::Op::remove: writer.remove(gauge->line); return true;
    case Edit::Op::order: {
      int before = 0;
      if (!edit.before.empty()) {
        const Gauge* other = find_gauge(*window, edit.before);
        if (other == nullptr) {
          error = "no gauge " + quote(edit.before) + " in window " + std::to_string(edit.window);
          return false;
        }
        before = other->line;
      }
      writer.order(gauge->line, before);
      return true;
    }
    case Edit::Op::add: {
      const std::size_t bang = edit.name.find('!');
      if (bang == std::string::npos || bang == 0 || bang + 1 == edit.name.size() ||
          edit.name.find(',') != std::string::npos || !one_line(edit.name, "the name", error)) {
        if (error.empty()) error = "a gauge is named Module!Gauge";
        return false;
      }
      if (!whole(edit.x, "x", x, error) || !whole(edit.y, "y", y, error)) return false;
      std::optional<int> width, height;
      if (edit.w) {
        if (!size(edit.w, "width", w, error)) return false;
        width = w;
      }
      if (edit.h) {
        if (!size(edit.h, "height", h, error)) return false;
        height = h;
      }
      if (edit.text && !one_line(*edit.text, "the parameter string", error)) return false;
      added = writer.add(window->line, edit.name, x, y, width, height, edit.text);
      adds_.emplace_back(edit.window, added);
      if (added.empty()) {
        error = "window " + std::to_string(edit.window) + " takes no gauges";
        return false;
      }
      return true;
    }
    case Edit::Op::window:
      if (edit.keys.empty()) {
        error = "no window key to set";
        return false;
      }
      for (const auto& [key, value] : edit.keys) {
        if (key.empty() || key.find_first_of("=[]") != std::string::npos ||
            !one_line(key, "a key", error) || (value && !one_line(*value, "a value", error))) {
          if (error.empty()) error = "not a key: " + quote(key);
          return false;
        }
        if (lower(key) == "title") {
          if (window->kind != Window::Kind::window) {
            error = "a virtual cockpit has no title";
            return false;
          }
          writer.set_title(window->number, value.value_or(""));
        } else {
          writer.set_window_key(window->line, key, value);
        }
      }
      return true;
    case Edit::Op::remove_window: writer.remove_window(window->line); return true;
    case Edit::Op::group:
    case Edit::Op::add_window: break;
  }
  return false;
}

EditResult EditSession::apply(const Edit& edit) {
  EditResult result;
  if (panel_.unreadable) {
    result.error = "the panel could not be read";
    return result;
  }
  Writer writer(panel_);
  std::string added;
  int added_window = -1;
  adds_.clear();
  if (!edit_writer(writer, edit, added, added_window, result.error)) return result;
  std::string text = writer.text();
  Panel next = read_panel(file_, text, options_);
  if (added_window >= 0) {
    for (const Window& w : next.windows) {
      if (w.number == added_window) result.window = w.ident;
    }
    if (!result.window) {
      result.error = "the window could not be added";
      return result;
    }
  }
  // A gauge the bench cannot run is no gauge to add: a name no module has. Each gauge a group
  // adds is looked at; the answer names the last.
  for (const auto& [ident, key] : adds_) {
    const Gauge* gauge = nullptr;
    if (const Window* window = next.find(ident)) {
      for (const Gauge& g : window->gauges) {
        if (same_letters(g.key, key)) gauge = &g;
      }
    }
    if (gauge == nullptr || gauge->status != GaugeStatus::live) {
      result.error = gauge ? gauge->why : "the gauge could not be added";
      return result;
    }
    result.gauge = gauge_id(*gauge);
  }
  if (text == history_[at_]) {
    result.ok = true;  // nothing changed: no step to undo
    return result;
  }
  history_.resize(at_ + 1);
  history_.push_back(std::move(text));
  at_ = history_.size() - 1;
  std::size_t bytes = 0;
  for (const std::string& t : history_) bytes += t.size();
  while (bytes > HISTORY_BYTES && history_.size() > 2) {
    bytes -= history_.front().size();
    history_.erase(history_.begin());
    --at_;
  }
  panel_ = std::move(next);
  result.ok = true;
  return result;
}

bool EditSession::undo() {
  if (!can_undo()) return false;
  --at_;
  panel_ = read_panel(file_, history_[at_], options_);
  return true;
}

bool EditSession::redo() {
  if (!can_redo()) return false;
  ++at_;
  panel_ = read_panel(file_, history_[at_], options_);
  return true;
}

bool EditSession::discard() {
  if (!can_undo()) return false;
  history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(at_));
  --at_;
  panel_ = read_panel(file_, history_[at_], options_);
  return true;
}

SaveResult EditSession::save() {
  SaveResult result;
  result.file = file_;
  result.backup = backup_;
  if (!edited()) {
    result.status = SaveResult::Status::unchanged;
    return result;
  }
  std::string now, why;
  if (!read_input(file_, now, why) || now != disk_) {
    result.status = SaveResult::Status::conflict;
    result.error = why.empty() ? "the file changed on disk since it was read" : why;
    return result;
  }
  if (backup_.empty()) {
    for (int n = 1; n <= 1000 && backup_.empty(); ++n) {
      const std::string name = file_ + ".bak" + (n == 1 ? "" : std::to_string(n));
      std::error_code error;
      if (fs::exists(fs::symlink_status(name, error))) continue;
      if (create_new(name, disk_)) backup_ = name;
    }
    if (backup_.empty()) {
      result.error = "no backup could be made beside the file";
      return result;
    }
    result.backup = backup_;
  }
  const std::string& text = history_[at_];
  std::string temporary;
  for (int n = 0; n < 1000 && temporary.empty(); ++n) {
    const std::string name =
        file_ + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(n);
    if (create_new(name, text)) temporary = name;
  }
  if (temporary.empty()) {
    result.error = "the new file could not be written beside the old";
    return result;
  }
  std::error_code error;
  fs::rename(temporary, file_, error);
  if (error) {
    std::remove(temporary.c_str());
    result.error = "the file could not be replaced: " + error.message();
    return result;
  }
  disk_ = text;
  result.status = SaveResult::Status::saved;
  return result;
}

}  // namespace bench::panel
