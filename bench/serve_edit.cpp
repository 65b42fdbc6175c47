// JSON into edits and results into JSON, for the live page's layout editor.
#include "bench/serve_edit.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace bench::editor {

namespace {

using nlohmann::json;
using panel::Edit;

struct OpName {
  const char* name;
  Edit::Op op;
};
constexpr OpName OPS[] = {
    {"move", Edit::Op::move},
    {"size", Edit::Op::size},
    {"add", Edit::Op::add},
    {"remove", Edit::Op::remove},
    {"parameters", Edit::Op::parameters},
    {"window", Edit::Op::window},
    {"order", Edit::Op::order},
    {"group", Edit::Op::group},
};

bool text(const json& value, const char* key, std::string& out, std::string& error) {
  if (!value.is_string()) {
    error = std::string("\"") + key + "\" must be a string";
    return false;
  }
  out = value.get<std::string>();
  return true;
}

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

bool read_edit(const json& request, Edit& edit, bool inside_group, std::string& error) {
  if (!request.is_object()) {
    error = "an edit must be a JSON object";
    return false;
  }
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
  if (inside_group && edit.op == Edit::Op::group) {
    error = "a group inside a group";
    return false;
  }
  bool has_text = false;
  for (const auto& [key, value] : request.items()) {
    if (key == "op") continue;
    if (key == "window") {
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
      if (!value.is_null() && !text(value, "before", edit.before, error)) return false;
    } else if (key == "x") {
      if (!number(value, "x", edit.x, error)) return false;
    } else if (key == "y") {
      if (!number(value, "y", edit.y, error)) return false;
    } else if (key == "w") {
      if (!number(value, "w", edit.w, error)) return false;
    } else if (key == "h") {
      if (!number(value, "h", edit.h, error)) return false;
    } else if (key == "text") {
      if (!text_or_null(value, "text", edit.text, error)) return false;
      has_text = true;
    } else if (key == "keys" && edit.op == Edit::Op::window) {
      if (!value.is_object()) {
        error = "\"keys\" must be an object of the window's keys";
        return false;
      }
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
      for (const json& inner : value) {
        Edit e;
        if (!read_edit(inner, e, true, error)) return false;
        edit.edits.push_back(std::move(e));
      }
    } else {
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

}  // namespace

bool read_edit_request(std::string_view body, EditRequest& request, std::string& error) {
  request = EditRequest();
  const json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    error = "the edit is not JSON";
    return false;
  }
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

std::string edit_answer(bool ok, const std::string& error, const std::string& gauge,
                        const panel::EditSession& session) {
  json answer = {{"ok", ok}};
  if (!ok) answer["error"] = error;
  if (!gauge.empty()) answer["gauge"] = gauge;
  answer["undo"] = session.can_undo();
  answer["redo"] = session.can_redo();
  answer["edited"] = session.edited();
  // Texts from the file may hold any bytes: never a reason to throw.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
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
  if (!result.backup.empty()) answer["backup"] = result.backup;
  if (!result.error.empty()) answer["error"] = result.error;
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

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
