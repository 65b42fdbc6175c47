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
//   {"op":"undo"}  {"op":"redo"}
#pragma once

#include <string>
#include <string_view>

#include "bench/panel/edit_session.h"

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
// "edited":true} (gauge: an added gauge's id), or {"ok":false,"error":"..."} and nothing changed.
std::string edit_answer(bool ok, const std::string& error, const std::string& gauge,
                        const panel::EditSession& session);
inline std::string edit_answer(const panel::EditResult& result, const panel::EditSession& session) {
  return edit_answer(result.ok, result.error, result.gauge, session);
}

// {"status":"saved","file":"...","backup":"..."}, "unchanged", "conflict" or "failed" (with
// "error"); and the HTTP status that goes with it: 200, 200, 409, 500.
std::string save_answer(const panel::SaveResult& result);
int save_status(const panel::SaveResult& result);

}  // namespace bench::editor
