// JSON into edits and results into JSON, for the live page's layout editor.
#include "bench/serve_edit.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "bench/check.h"
#include "bench/panel/text.h"
#include "host/host.h"

#if !defined(_WIN32)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#endif

namespace bench::editor {

namespace {

using nlohmann::json;
using panel::Edit;

// Pairs an op's spelling in a request with the value read_edit() stores in Edit::op.
struct OpName {
  const char* name;
  Edit::Op op;
};
// An op without a row here is refused by name. "undo" and "redo" have none because
// read_edit_request() takes them before this table is searched.
constexpr OpName OPS[] = {
    {"move", Edit::Op::move},
    {"size", Edit::Op::size},
    {"add", Edit::Op::add},
    {"remove", Edit::Op::remove},
    {"parameters", Edit::Op::parameters},
    {"window", Edit::Op::window},
    {"order", Edit::Op::order},
    {"group", Edit::Op::group},
    {"add_window", Edit::Op::add_window},
    {"remove_window", Edit::Op::remove_window},
};

// Writes out only on success. On a mismatch it fills error with the quoted key, and the caller
// passes that up unchanged.
bool text(const json& value, const char* key, std::string& out, std::string& error) {
  if (!value.is_string()) {
    error = std::string("\"") + key + "\" must be a string";
    return false;
  }
  out = value.get<std::string>();
  return true;
}

// Takes whole and fractional JSON numbers alike. Null is refused, so a request leaves a coordinate
// unset by omitting its key.
bool number(const json& value, const char* key, std::optional<double>& out, std::string& error) {
  if (!value.is_number()) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = value.get<double>();
  return true;
}

// A string, or null for "none".
bool text_or_null(const json& value, const char* key, std::optional<std::string>& out,
                  std::string& error) {
  if (value.is_null()) {
    out.reset();
    return true;
  }
  std::string s;
  if (!text(value, key, s, error)) return false;
  out = std::move(s);
  return true;
}

// Fills edit key by key and stops at the first fault, so after a false return edit may be half
// filled and must not be applied. inside_group is true for the members of a group, which limits
// the nesting to one level.
bool read_edit(const json& request, Edit& edit, bool inside_group, std::string& error) {
  if (!request.is_object()) {
    error = "an edit must be a JSON object";
    return false;
  }
  // The op is looked up before the loop over the keys, since which keys are allowed depends on it.
  // The loop may meet "edits" or "keys" before "op", whatever order the page wrote them in.
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) {
    error = "an edit needs an \"op\"";
    return false;
  }
  const std::string name = op->get<std::string>();
  bool known = false;
  for (const OpName& o : OPS) {
    if (name == o.name) {
      edit.op = o.op;
      known = true;
    }
  }
  if (!known) {
    error = "no edit \"" + name + "\"";
    return false;
  }
  // Refused before the inner group's "edits" are read, so the recursion below cannot go deeper
  // than one call.
  if (inside_group && edit.op == Edit::Op::group) {
    error = "a group inside a group";
    return false;
  }
  bool has_text = false;
  for (const auto& [key, value] : request.items()) {
    if (key == "op") continue;
    if (key == "window") {
      // The parser stores -1 as signed and 3.0 as floating point, so both fail the first test.
      // 4294967296 passes it but exceeds the 32-bit limit; without the second test the cast below
      // would turn it into window 0.
      if (!value.is_number_unsigned() ||
          value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        error = "\"window\" must be a window's ident, a whole number from 0";
        return false;
      }
      edit.window = static_cast<std::uint32_t>(value.get<std::uint64_t>());
    } else if (key == "gauge") {
      if (!text(value, "gauge", edit.gauge, error)) return false;
    } else if (key == "name") {
      if (!text(value, "name", edit.name, error)) return false;
    } else if (key == "before") {
      // Null leaves edit.before as it was, the same as omitting the key.
      if (!value.is_null() && !text(value, "before", edit.before, error)) return false;
    } else if (key == "x") {
      if (!number(value, "x", edit.x, error)) return false;
    } else if (key == "y") {
      if (!number(value, "y", edit.y, error)) return false;
    } else if (key == "w") {
      if (!number(value, "w", edit.w, error)) return false;
    } else if (key == "h") {
      if (!number(value, "h", edit.h, error)) return false;
    } else if (key == "title" && edit.op == Edit::Op::add_window) {
      if (!text(value, "title", edit.title, error)) return false;
    } else if (key == "ident" && edit.op == Edit::Op::add_window) {
      if (!text(value, "ident", edit.ident, error)) return false;
    } else if (key == "text") {
      if (!text_or_null(value, "text", edit.text, error)) return false;
      // Set for null too. {"op":"parameters","text":null} therefore passes the check after the
      // loop, while the same edit with no "text" at all is refused there.
      has_text = true;
    } else if (key == "keys" && edit.op == Edit::Op::window) {
      if (!value.is_object()) {
        error = "\"keys\" must be an object of the window's keys";
        return false;
      }
      // Each pair carries a key of the window and its new text, or an empty optional where the
      // page sent null. The key itself is passed along so that an error names it.
      for (const auto& [k, v] : value.items()) {
        std::optional<std::string> set;
        if (!text_or_null(v, k.c_str(), set, error)) return false;
        edit.keys.emplace_back(k, std::move(set));
      }
    } else if (key == "edits" && edit.op == Edit::Op::group) {
      if (!value.is_array()) {
        error = "\"edits\" must be a list of edits";
        return false;
      }
      // The members keep their order in the list. One bad member fails the whole group, with that
      // member's error.
      for (const json& inner : value) {
        Edit e;
        if (!read_edit(inner, e, true, error)) return false;
        edit.edits.push_back(std::move(e));
      }
    } else {
      // Also reached by a known key under the wrong op, such as "title" in a move, so a misplaced
      // key is reported instead of being silently dropped.
      error = "no key \"" + key + "\" in a " + name + " edit";
      return false;
    }
  }
  if (edit.op == Edit::Op::parameters && !has_text) {
    error = "a parameters edit needs \"text\" (null: none)";
    return false;
  }
  return true;
}

// A text of the file into the page's JSON. One that is not UTF-8 goes with each odd byte as a
// replacement character, and marked, so that the page does not write it back as such.
void put_text(json& out, const std::string& key, std::string_view text) {
  std::string clean;
  bool odd = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = panel::utf8_sequence(text, i);
    // Zero means no valid sequence starts at this byte. One byte is replaced and the scan resumes
    // at the next, so "A", a stray 0xE9, "B" gives "A", the replacement character, "B".
    if (n == 0) {
      clean += "\xEF\xBF\xBD";
      odd = true;
      ++i;
    } else {
      clean.append(text, i, n);
      i += n;
    }
  }
  out[key] = clean;
  if (odd) out[key + "_bytes"] = true;
}

}  // namespace

// "parameters" is left out when the gauge has none, which lets the page tell that from an empty
// text.
void describe_gauge(const panel::Gauge& gauge, json& out) {
  out["line"] = gauge.line;
  if (gauge.parameters) put_text(out, "parameters", *gauge.parameters);
}

void describe_window(const panel::Panel& panel, const panel::Window& window, json& out) {
  out["kind"] = window.kind == panel::Window::Kind::window ? "window" : "vcockpit";
  out["number"] = window.number;
  put_text(out, "title", window.title);
  // The section's keys as written: from its name's line to the next section.
  json keys = json::object();
  const auto& lines = panel.source.lines;
  // The line number serves directly as an index, and it must land past the section's own header: a
  // line starting with '[' ends the loop, so starting on the header would yield no keys.
  for (std::size_t i = static_cast<std::size_t>(window.line); i < lines.size(); ++i) {
    const std::string_view text = panel::trim(lines[i].text);
    if (!text.empty() && text.front() == '[') break;
    if (text.empty() || text.front() == ';' || text.starts_with("//")) continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = panel::lower(panel::trim(text.substr(0, equals)));
    // Names are compared in lower case and the first one wins: size_mm=100,100 followed by
    // SIZE_MM=50,50 reports 100,100. Lines whose key begins with "gauge" are left out of the
    // window's keys.
    if (key.starts_with("gauge") || keys.contains(key)) continue;
    std::string value(panel::trim(text.substr(equals + 1)));
    // A comment after the value is the author's, not the value's.
    if (const std::size_t comment = value.find("//"); comment != std::string::npos) {
      value = std::string(panel::trim(value.substr(0, comment)));
    }
    put_text(keys, key, value);
  }
  out["keys"] = keys;
}

bool read_edit_request(std::string_view body, EditRequest& request, std::string& error) {
  // Clears whatever an earlier request left. The edit path below never sets kind, so it relies on
  // the default from here.
  request = EditRequest();
  // With exceptions turned off, malformed text comes back as a discarded value, which is tested
  // next.
  const json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    error = "the edit is not JSON";
    return false;
  }
  // Undo and redo must stand alone. {"op":"undo","x":1} falls through to read_edit(), which
  // refuses it as an unknown op.
  if (parsed.is_object() && parsed.size() == 1) {
    const auto op = parsed.find("op");
    if (op != parsed.end() && *op == "undo") {
      request.kind = EditRequest::Kind::undo;
      return true;
    }
    if (op != parsed.end() && *op == "redo") {
      request.kind = EditRequest::Kind::redo;
      return true;
    }
  }
  return read_edit(parsed, request.edit, false, error);
}

// The undo, redo and edited flags are read from the session at the time of the call, so a caller
// that rolls back must do so before building the answer.
std::string edit_answer(bool ok, const std::string& error, const std::string& gauge,
                        const panel::EditSession& session, std::optional<std::uint32_t> window) {
  json answer = {{"ok", ok}};
  if (!ok) answer["error"] = error;
  if (!gauge.empty()) answer["gauge"] = gauge;
  if (window) answer["window"] = *window;
  answer["undo"] = session.can_undo();
  answer["redo"] = session.can_redo();
  answer["edited"] = session.edited();
  // Texts from the file may hold any bytes: never a reason to throw.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Changes the session first, then calls follow() to bring the running panel in line with it. If
// that throws, the session is put back and follow() is called again. The reply carries 200 on
// success, 409 when there is nothing to undo or redo, and 400 for a refused edit or one that could
// not be followed.
EditReply run_edit(panel::EditSession& session, const EditRequest& request,
                   const std::function<void()>& follow) {
  bool done = false;
  std::string why, added;
  std::optional<std::uint32_t> window;
  switch (request.kind) {
    case EditRequest::Kind::undo:
      done = session.undo();
      if (!done) why = "nothing to undo";
      break;
    case EditRequest::Kind::redo:
      done = session.redo();
      if (!done) why = "nothing to redo";
      break;
    case EditRequest::Kind::edit: {
      const panel::EditResult result = session.apply(request.edit);
      done = result.ok;
      why = result.error;
      added = result.gauge;
      window = result.window;
      break;
    }
  }
  // A refused step returns before follow(), so the running panel is not touched.
  if (!done) {
    return {request.kind == EditRequest::Kind::edit ? 400 : 409,
            edit_answer(false, why, "", session)};
  }
  try {
    follow();
  } catch (const std::exception& e) {
    // An undo is reversed by a redo and the other way round, while a new edit is dropped with
    // discard(). This has to come before the second follow(), which works from the restored
    // session.
    switch (request.kind) {
      case EditRequest::Kind::undo: session.redo(); break;
      case EditRequest::Kind::redo: session.undo(); break;
      case EditRequest::Kind::edit: session.discard(); break;
    }
    std::string again;
    // The first follow() may have stopped halfway. A second failure is added to the answer's text
    // instead of being thrown, so the page learns of both.
    try {
      follow();
    } catch (const std::exception& second) {
      again = std::string("; the panel as it was could not be followed either: ") + second.what();
    }
    return {400,
            edit_answer(
                false, std::string("the bench could not run the edited panel: ") + e.what() + again,
                "", session)};
  }
  return {200, edit_answer(true, "", added, session, window)};
}

// Lists the gauges the modules offer, with their sizes, by writing a made-up panel text and
// passing it through read_panel(). Nothing is written to disk.
std::string palette_json(const panel::LoadOptions& options, host::Host& host) {
  // A window of every gauge, read as the panel is: the reader resolves each one's size.
  std::string text = "[Window Titles]\nWindow00=palette\n[Window00]\nsize_mm=100,100\n";
  // Counts across all modules, not per module, so that the keys gauge0, gauge1 and so on stay
  // unique within the one section.
  int n = 0;
  for (const std::string& name : options.names()) {
    const std::string path = options.resolve(name);
    if (path.empty()) continue;
    const host::Module& module = host.load_module(path);
    for (const gauge::GAUGEHDR* header : module.gauges()) {
      text += "gauge" + std::to_string(n++) + "=" + module.name() + "!" + header->name + ",0,0\n";
    }
  }
  // A copy, so the caller's options keep their own host and background_size.
  panel::LoadOptions read = options;
  read.host = &host;
  read.background_size = nullptr;
  const panel::Panel panel = panel::read_panel("palette.cfg", text, read);
  json gauges = json::array();
  if (!panel.windows.empty()) {
    for (const panel::Gauge& g : panel.windows.front().gauges) {
      // A gauge that did not come up live is left out of the palette.
      if (g.status != panel::GaugeStatus::live) continue;
      json item = {{"w", g.width}, {"h", g.height}};
      put_text(item, "name", g.label());
      gauges.push_back(item);
    }
  }
  return json{{"gauges", gauges}}.dump();
}

// Runs check_messages() in a forked child, so that a crash or a hang there does not take the
// server down, and reads the result through a pipe. Where no complete result arrives within
// limit_ms, the messages the panel already holds are returned instead.
std::vector<panel::Message> check_apart(const panel::Panel& panel, int limit_ms) {
#if defined(_WIN32)
  (void)limit_ms;
  return panel.messages;
#else
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return panel.messages;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return panel.messages;
  }
  // The child leaves through _exit, which skips the exit handlers and does not flush stdio buffers
  // copied from the parent.
  if (child == 0) {
    // The child: its own copy of the modules' state, gone with it.
    ::close(pipe_ends[0]);
    json list = json::array();
    for (const panel::Message& m : check_messages(panel)) {
      // Four fields in a fixed order: severity, file, line, text. The parent reads them back by
      // position, so both ends must change together.
      list.push_back({static_cast<int>(m.severity), m.file, m.line, m.text});
    }
    const std::string bytes = list.dump(-1, ' ', false, json::error_handler_t::replace);
    std::size_t done = 0;
    // A pipe may take fewer bytes than offered, so the loop goes on from where the last write
    // stopped.
    while (done < bytes.size()) {
      const ssize_t n = ::write(pipe_ends[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  // The parent's write end has to be closed by now: read() reports the end of the data only when
  // no write end is open any more.
  std::string bytes;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  bool ended = false;
  while (!ended) {
    // Worked out anew on each turn, so the limit covers the whole exchange and not each read. With
    // a limit of 2000 ms and 1500 ms gone, poll() waits at most 500.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipe_ends[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (n <= 0) {
      // Only a read of zero bytes, the end of the data, counts as a finished child. A timeout or
      // an error leaves ended false.
      ended = n == 0;
      if (n < 0) break;
    } else {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(pipe_ends[0]);
  // Without the kill, the waitpid() below could block for as long as the child hangs. The wait is
  // needed in either case, to reap the child.
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  const json list = json::parse(bytes, nullptr, false);
  // A child that died from a signal fails WIFEXITED, and a list cut short does not parse and so is
  // no array. Both fall back to the panel's own messages.
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !list.is_array()) {
    return panel.messages;
  }
  std::vector<panel::Message> messages;
  for (const json& m : list) {
    // One entry of the wrong shape drops the whole list, so a partial result is never returned.
    if (!m.is_array() || m.size() != 4) return panel.messages;
    messages.push_back({static_cast<panel::Severity>(m[0].get<int>()), m[1].get<std::string>(),
                        m[2].get<int>(), m[3].get<std::string>()});
  }
  return messages;
#endif
}

std::string save_answer(const panel::SaveResult& result) {
  using Status = panel::SaveResult::Status;
  const char* status = "failed";
  switch (result.status) {
    case Status::saved: status = "saved"; break;
    case Status::unchanged: status = "unchanged"; break;
    case Status::conflict: status = "conflict"; break;
    case Status::failed: status = "failed"; break;
  }
  json answer = {{"status", status}, {"file", result.file}};
  // "backup" and "error" appear only when they have something to say.
  if (!result.backup.empty()) answer["backup"] = result.backup;
  if (!result.error.empty()) answer["error"] = result.error;
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The HTTP status to go with save_answer(). An unchanged file counts as success, a conflict gives
// 409, and a failure leaves the switch for the 500 at the end.
int save_status(const panel::SaveResult& result) {
  using Status = panel::SaveResult::Status;
  switch (result.status) {
    case Status::saved:
    case Status::unchanged: return 200;
    case Status::conflict: return 409;
    case Status::failed: break;
  }
  return 500;
}

}  // namespace bench::editor
