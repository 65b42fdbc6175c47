// The layout editor's requests as the page sends them, read into edits, and the session's
// answers as the page reads them; on a copy of a test aircraft's panel.
#include "bench/serve_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using bench::editor::EditRequest;
using bench::panel::Edit;
using bench::panel::EditSession;
using nlohmann::json;

TEST(EditRequests, AreReadIntoEdits) {
  EditRequest r;
  std::string error;
  ASSERT_TRUE(bench::editor::read_edit_request(
      R"({"op":"add","window":4294967295,"name":"M!G","x":-20,"y":10.6,"w":80,"text":"a,b"})", r,
      error))
      << error;
  EXPECT_EQ(r.kind, EditRequest::Kind::edit);
  EXPECT_EQ(r.edit.op, Edit::Op::add);
  EXPECT_EQ(r.edit.window, 4294967295u);
  EXPECT_EQ(r.edit.name, "M!G");
  EXPECT_EQ(r.edit.x, -20);
  EXPECT_EQ(r.edit.y, 10.6);
  EXPECT_EQ(r.edit.w, 80);
  EXPECT_FALSE(r.edit.h);
  EXPECT_EQ(r.edit.text, "a,b");

  ASSERT_TRUE(bench::editor::read_edit_request(
      R"({"op":"parameters","window":1,"gauge":"g03","text":null})", r, error));
  EXPECT_EQ(r.edit.op, Edit::Op::parameters);
  EXPECT_EQ(r.edit.gauge, "g03");
  EXPECT_FALSE(r.edit.text);

  ASSERT_TRUE(bench::editor::read_edit_request(
      R"({"op":"window","window":2,"keys":{"title":"Radios","visible":null}})", r, error));
  ASSERT_EQ(r.edit.keys.size(), 2u);
  EXPECT_EQ(r.edit.keys[0].first, "title");
  EXPECT_EQ(r.edit.keys[0].second, "Radios");
  EXPECT_FALSE(r.edit.keys[1].second);

  ASSERT_TRUE(bench::editor::read_edit_request(
      R"({"op":"group","edits":[{"op":"move","gauge":"g00","x":1,"y":2},
                                {"op":"order","gauge":"g01","before":null}]})",
      r, error))
      << error;
  ASSERT_EQ(r.edit.edits.size(), 2u);
  EXPECT_EQ(r.edit.edits[1].op, Edit::Op::order);
  EXPECT_EQ(r.edit.edits[1].before, "");

  ASSERT_TRUE(bench::editor::read_edit_request(R"({"op":"undo"})", r, error));
  EXPECT_EQ(r.kind, EditRequest::Kind::undo);
  ASSERT_TRUE(bench::editor::read_edit_request(R"({"op":"redo"})", r, error));
  EXPECT_EQ(r.kind, EditRequest::Kind::redo);
}

TEST(EditRequests, WhatThePageCouldNotMeanIsRefused) {
  const char* bodies[] = {
      "",
      "{\"op\":\"move\"",
      "[]",
      R"({"x":1})",
      R"({"op":"teleport"})",
      R"({"op":7})",
      R"({"op":"move","window":-1,"gauge":"g00","x":1,"y":1})",
      R"({"op":"move","window":4294967296,"gauge":"g00","x":1,"y":1})",
      R"({"op":"move","window":1.5,"gauge":"g00","x":1,"y":1})",
      R"({"op":"move","gauge":"g00","x":"50","y":1})",
      R"({"op":"move","gauge":7,"x":1,"y":1})",
      R"({"op":"move","gauge":"g00","x":1,"y":1,"z":1})",
      R"({"op":"move","gauge":"g00","keys":{}})",
      R"({"op":"parameters","gauge":"g00"})",
      R"({"op":"parameters","gauge":"g00","text":5})",
      R"({"op":"window","keys":{"title":3}})",
      R"({"op":"window","keys":["title"]})",
      R"({"op":"group","edits":{}})",
      R"({"op":"group","edits":[{"op":"group","edits":[]}]})",
      R"({"op":"group","edits":[{"op":"undo"}]})",
      R"({"op":"undo","gauge":"g00"})",
  };
  for (const char* body : bodies) {
    EditRequest r;
    std::string error;
    EXPECT_FALSE(bench::editor::read_edit_request(body, r, error)) << body;
    EXPECT_FALSE(error.empty()) << body;
  }
}

std::string resolver(const std::string& name) {
  if (name == "Orvalen_Instr") return ORVALEN_MODULE;
  if (name == "Zandrel_Instr") return ZANDREL_MODULE;
  return {};
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The requests a page makes, through the session, and the answers it reads back.
TEST(EditAnswers, TellWhatTheSessionDid) {
  const fs::path dir = fs::temp_directory_path() / "serve_edit_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(TEST_PANELS) / "Aircraft" / "Carrier" / "panel", dir,
           fs::copy_options::recursive);
  const fs::path file = dir / "panel.cfg";
  const std::string original = slurp(file);
  bench::panel::LoadOptions options;
  options.resolve = resolver;
  options.names = [] { return std::vector<std::string>{"Orvalen_Instr", "Zandrel_Instr"}; };
  EditSession session(file.string(), options);

  auto send = [&](const char* body) {
    EditRequest r;
    std::string error;
    EXPECT_TRUE(bench::editor::read_edit_request(body, r, error)) << body << ": " << error;
    bool ok = true;
    if (r.kind == EditRequest::Kind::undo) {
      ok = session.undo();
      return json::parse(bench::editor::edit_answer(ok, ok ? "" : "nothing to undo", "", session));
    }
    return json::parse(bench::editor::edit_answer(session.apply(r.edit), session));
  };

  json a = send(R"({"op":"add","window":0,"name":"Zandrel_Instr!Timer","x":10,"y":10,"w":80})");
  EXPECT_EQ(
      a, (json{{"ok", true}, {"gauge", "g06"}, {"undo", true}, {"redo", false}, {"edited", true}}));
  a = send(R"({"op":"size","window":0,"gauge":"g06","w":0})");
  EXPECT_EQ(a["ok"], false);
  EXPECT_FALSE(a["error"].get<std::string>().empty());
  a = send(R"({"op":"add","window":0,"name":"Zandrel_Instr!No_Such_Gauge","x":1,"y":1})");
  EXPECT_EQ(a["ok"], false);
  a = send(R"({"op":"undo"})");
  EXPECT_EQ(a, (json{{"ok", true}, {"undo", false}, {"redo", true}, {"edited", false}}));
  a = send(R"({"op":"undo"})");
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(session.text(), original);

  a = send(R"({"op":"move","window":0,"gauge":"g01","x":270,"y":415})");
  ASSERT_EQ(a["ok"], true);
  const bench::panel::SaveResult saved = session.save();
  EXPECT_EQ(bench::editor::save_status(saved), 200);
  EXPECT_EQ(
      json::parse(bench::editor::save_answer(saved)),
      (json{{"status", "saved"}, {"file", file.string()}, {"backup", file.string() + ".bak"}}));

  // Changed on disk behind the session's back: a conflict, and nothing written.
  std::ofstream(file, std::ios::binary | std::ios::app) << "// the author's own line\n";
  const std::string theirs = slurp(file);
  send(R"({"op":"move","window":0,"gauge":"g01","x":1,"y":1})");
  const bench::panel::SaveResult refused = session.save();
  EXPECT_EQ(bench::editor::save_status(refused), 409);
  EXPECT_EQ(json::parse(bench::editor::save_answer(refused))["status"], "conflict");
  EXPECT_EQ(slurp(file), theirs);
  fs::remove_all(dir);
}

}  // namespace
