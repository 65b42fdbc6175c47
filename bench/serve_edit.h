// The layout editor's requests and answers as the live page sends and reads them: a JSON edit
// into the panel model's Edit, and what the session did back into JSON. No HTTP here: the
// server hands the bodies in and sends the texts out.
//
//   {"op":"move","window":0,"gauge":"g00","x":50,"y":45}
//   {"op":"size","window":0,"gauge":"g00","w":120}              (h: optional)
//   {"op":"add","window":0,"name":"Module!Gauge","x":10,"y":10,"w":80,"text":"..."}
//   {"op":"remove","window":0,"gauge":"g03"}
//   {"op":"parameters","window":0,"gauge":"g03","text":"1,2"}    (null: no parameter string)
//   {"op":"window","window":0,"keys":{"size_mm":"640,480","title":"Main","visible":null}}
//   {"op":"order","window":0,"gauge":"g03","before":"g01"}       (no before: to the end)
//   {"op":"group","edits":[{...},{...}]}                          (one undo step)
//   {"op":"add_window","title":"Radios","w":300,"h":200,"ident":"MISC_POPUP_1"}
//                                                      (answers the window's ident; no ident: a
//                                                      free number)
//   {"op":"remove_window","window":10090}             (the windows after it renumbered)
//   {"op":"undo"}  {"op":"redo"}
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/panel/edit_session.h"

namespace host {
class Host;
}

namespace bench::editor {

struct EditRequest {
  enum class Kind { edit, undo, redo };
  Kind kind = Kind::edit;
  panel::Edit edit{panel::Edit::Op::move};
};

// Reads a request's body. False, with why in `error`, when it is no edit the page could mean:
// not JSON, an unknown op or key, a value of the wrong type. What it names (gauges, windows,
// sizes) the session checks when the edit is applied.
bool read_edit_request(std::string_view body, EditRequest& request, std::string& error);

// After an edit, undo or redo: {"ok":true,"gauge":"g05","undo":true,"redo":false,
// "edited":true} (gauge: an added gauge's id; window: an added window's ident), or
// {"ok":false,"error":"..."} and nothing changed.
std::string edit_answer(bool ok, const std::string& error, const std::string& gauge,
                        const panel::EditSession& session,
                        std::optional<std::uint32_t> window = std::nullopt);
inline std::string edit_answer(const panel::EditResult& result, const panel::EditSession& session) {
  return edit_answer(result.ok, result.error, result.gauge, session, result.window);
}

// A request applied to the session, then `follow` run to bring the host to the session's panel.
// When following throws (the host refused a gauge), the step is taken back, the host follows
// again, and the answer is a 400 with the reason: the session and the host never part. Answers
// the HTTP status (200; 400 for a bad edit; 409 for an undo or redo with nothing to do) and the
// body, as edit_answer.
struct EditReply {
  int status = 200;
  std::string body;
};
EditReply run_edit(panel::EditSession& session, const EditRequest& request,
                   const std::function<void()>& follow);

// What the page's form shows of a gauge and of a window, added to their /api/panel entries:
// "parameters" (the gauge's string, absent when it has none) and, for a window, "kind",
// "number", "title" and "keys" (size_mm, ident, visible, Background_color ... as written, by
// their lower-case names). A text that is not UTF-8 is sent with its odd bytes replaced and
// "..._bytes":true, so that the page knows not to write it back.
void describe_gauge(const panel::Gauge& gauge, nlohmann::json& out);
void describe_window(const panel::Panel& panel, const panel::Window& window, nlohmann::json& out);

// The palette: {"gauges":[{"name":"Module!Gauge","w":..,"h":..}, ...]}, every gauge of the
// modules `options` names, at the size a line without one gives it, read as a panel would read
// them (modules loaded on `host`, each once).
std::string palette_json(const panel::LoadOptions& options, host::Host& host);

// What `gauge-bench check` says of the panel (the reader's messages and the rules', which run
// the gauges), found in a child process: the rules' host must not share the modules with the
// live panel's host in this one. At most `limit_ms` waited for; the panel's own messages when
// the child cannot tell (and on Windows, where there is no fork).
std::vector<panel::Message> check_apart(const panel::Panel& panel, int limit_ms = 3000);

// {"status":"saved","file":"...","backup":"..."}, "unchanged", "conflict" or "failed" (with
// "error"); and the HTTP status that goes with it: 200, 200, 409, 500.
std::string save_answer(const panel::SaveResult& result);
int save_status(const panel::SaveResult& result);

}  // namespace bench::editor
