// The layout editor's requests as the page sends them, read into edits, and the session's
// answers as the page reads them; on a copy of a test aircraft's panel.
#include "bench/serve_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/host.h"

namespace {

namespace fs = std::filesystem;
using bench::editor::EditRequest;
using bench::panel::Edit;
using bench::panel::EditSession;
using nlohmann::json;

// One r takes request after request, so a value left over from an earlier one would show up in a
// later check: the text "a,b" read for the add has to be gone once the parameters request brings
// null.
TEST(EditRequests, AreReadIntoEdits) {
  EditRequest r;
  std::string error;
  ASSERT_TRUE(bench::editor::read_edit_request(
      R"({"op":"add","window":4294967295,"name":"M!G","x":-20,"y":10.6,"w":80,"text":"a,b"})", r,
      error))
      << error;
  EXPECT_EQ(r.kind, EditRequest::Kind::edit);
  EXPECT_EQ(r.edit.op, Edit::Op::add);
  // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value, and is read without loss; the next
  // test sends 4294967296 and expects a refusal.
  EXPECT_EQ(r.edit.window, 4294967295u);
  EXPECT_EQ(r.edit.name, "M!G");
  EXPECT_EQ(r.edit.x, -20);
  EXPECT_EQ(r.edit.y, 10.6);
  EXPECT_EQ(r.edit.w, 80);
  // The request has no "h", and that reads as no value rather than as 0. The fraction in y above
  // is kept too: 10.6 is not rounded.
  EXPECT_FALSE(r.edit.h);
  EXPECT_EQ(r.edit.text, "a,b");

  ASSERT_TRUE(bench::editor::read_edit_request(
      R"({"op":"parameters","window":1,"gauge":"g03","text":null})", r, error));
  EXPECT_EQ(r.edit.op, Edit::Op::parameters);
  EXPECT_EQ(r.edit.gauge, "g03");
  // A null text is accepted and reads as no value. Leaving "text" out of a parameters request is a
  // different case, which the next test expects to be refused.
  EXPECT_FALSE(r.edit.text);

  ASSERT_TRUE(bench::editor::read_edit_request(
      R"({"op":"window","window":2,"keys":{"title":"Radios","visible":null}})", r, error));
  ASSERT_EQ(r.edit.keys.size(), 2u);
  // The indexes are safe to rely on because "title" comes before "visible" both as written and in
  // the sorted order in which nlohmann::json keeps object keys.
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
  // Here null becomes an empty string, unlike the null text above, which becomes no value.
  EXPECT_EQ(r.edit.edits[1].before, "");

  ASSERT_TRUE(bench::editor::read_edit_request(R"({"op":"undo"})", r, error));
  EXPECT_EQ(r.kind, EditRequest::Kind::undo);
  ASSERT_TRUE(bench::editor::read_edit_request(R"({"op":"redo"})", r, error));
  EXPECT_EQ(r.kind, EditRequest::Kind::redo);
}

TEST(EditRequests, WhatThePageCouldNotMeanIsRefused) {
  // The bodies go from broken JSON, through an unknown op and window numbers that are negative,
  // too large or fractional, to wrong types, unknown or missing members, and groups holding
  // another group or an undo. A member the op does not take is refused, not ignored, as "z" on a
  // move or "gauge" on an undo.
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
    // Both are fresh on each pass, so a non-empty error must come from this body and not from the
    // one before.
    EditRequest r;
    std::string error;
    EXPECT_FALSE(bench::editor::read_edit_request(body, r, error)) << body;
    EXPECT_FALSE(error.empty()) << body;
  }
}

// Maps a module name to the path the build passes in; a name it does not know gives an empty
// string.
std::string resolver(const std::string& name) {
  if (name == "Orvalen_Instr") return ORVALEN_MODULE;
  if (name == "Zandrel_Instr") return ZANDREL_MODULE;
  return {};
}

// Binary mode keeps line ends as they are on disk, so comparing two results compares the files
// byte for byte. A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The requests a page makes, through the session, and the answers it reads back.
TEST(EditAnswers, TellWhatTheSessionDid) {
  const fs::path dir = fs::temp_directory_path() / "serve_edit_test";
  // A failed ASSERT returns before the clean-up at the end, so a copy left by an earlier run is
  // cleared first. The session saves into this copy and not into the test panels.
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

  // Sends an undo to session.undo() and everything else to session.apply(), so it suits edits and
  // undo but not redo. The answer is parsed again, so the checks compare JSON values and the order
  // of members does not matter.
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
  // The id g06 comes from the answer to the add. This edit and the next one fail and must leave no
  // undo step behind: the single undo that follows takes back the add itself and reports nothing
  // more to undo.
  a = send(R"({"op":"size","window":0,"gauge":"g06","w":0})");
  EXPECT_EQ(a["ok"], false);
  EXPECT_FALSE(a["error"].get<std::string>().empty());
  a = send(R"({"op":"add","window":0,"name":"Zandrel_Instr!No_Such_Gauge","x":1,"y":1})");
  EXPECT_EQ(a["ok"], false);
  a = send(R"({"op":"undo"})");
  EXPECT_EQ(a, (json{{"ok", true}, {"undo", false}, {"redo", true}, {"edited", false}}));
  a = send(R"({"op":"undo"})");
  EXPECT_EQ(a["ok"], false);
  // After the add, two refused edits and the undo, the text is again byte for byte what was read
  // from disk.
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
  // The stream above is a temporary, closed at the end of its statement, so the added line is
  // already on disk when this reads it.
  const std::string theirs = slurp(file);
  // Gives the session an unsaved change, so that the save below has something to write when it
  // meets the altered file.
  send(R"({"op":"move","window":0,"gauge":"g01","x":1,"y":1})");
  const bench::panel::SaveResult refused = session.save();
  EXPECT_EQ(bench::editor::save_status(refused), 409);
  EXPECT_EQ(json::parse(bench::editor::save_answer(refused))["status"], "conflict");
  EXPECT_EQ(slurp(file), theirs);
  fs::remove_all(dir);
}

// A host that cannot follow an edit (it refuses a gauge) never leaves the session ahead of it:
// the step is taken back, the host follows the panel as it was, and the page gets a 400 with the
// reason, not a 500.
TEST(EditAnswers, AnEditTheHostCannotFollowIsTakenBack) {
  const fs::path dir = fs::temp_directory_path() / "serve_edit_test_follow";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(TEST_PANELS) / "Aircraft" / "Carrier" / "panel", dir,
           fs::copy_options::recursive);
  const fs::path file = dir / "panel.cfg";
  bench::panel::LoadOptions options;
  options.resolve = resolver;
  options.names = [] { return std::vector<std::string>{"Orvalen_Instr", "Zandrel_Instr"}; };
  EditSession session(file.string(), options);
  const std::string original = session.text();
  auto request = [](const char* body) {
    EditRequest r;
    std::string error;
    EXPECT_TRUE(bench::editor::read_edit_request(body, r, error)) << error;
    return r;
  };
  int follows = 0;
  bool refuse = false;
  // Stands in for the host. With refuse set, one call throws and clears the flag, so the next call
  // succeeds; refuse must be set again before each refusal that is wanted.
  const auto follow = [&] {
    ++follows;
    if (refuse) {
      refuse = false;  // the panel as it was is followed again
      throw bench::ScriptError(file.string(), 25, "the host refused Zandrel_Instr!Attitude");
    }
  };
  const auto move = request(R"({"op":"move","window":0,"gauge":"g01","x":5,"y":6})");

  refuse = true;
  auto reply = bench::editor::run_edit(session, move, follow);
  EXPECT_EQ(reply.status, 400);
  const json refused = json::parse(reply.body);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused["error"].get<std::string>().find("refused Zandrel_Instr!Attitude"),
            std::string::npos);
  // A step taken back this way is not offered for redo, unlike a step the user undoes, after which
  // redo is true.
  EXPECT_EQ(refused["redo"], false);
  // The first call throws on the edited panel; the second follows the panel as restored.
  EXPECT_EQ(follows, 2);
  EXPECT_EQ(session.text(), original);

  // The same request now succeeds, which leaves one step for the undo below to try to take back.
  reply = bench::editor::run_edit(session, move, follow);
  EXPECT_EQ(reply.status, 200);
  // An undo the host cannot follow stays undone-not: the edit is still there to undo.
  refuse = true;
  reply = bench::editor::run_edit(session, request(R"({"op":"undo"})"), follow);
  EXPECT_EQ(reply.status, 400);
  EXPECT_TRUE(session.can_undo());
  EXPECT_NE(session.text(), original);
  // The refused undo must not have left a redo step either. With nothing to redo the status is
  // 409, not the 400 of an edit that fails.
  EXPECT_EQ(bench::editor::run_edit(session, request(R"({"op":"redo"})"), follow).status, 409);
  // A bad edit is the session's 400, and the host is not asked.
  follows = 0;
  reply = bench::editor::run_edit(
      session, request(R"({"op":"move","window":0,"gauge":"g42","x":1,"y":1})"), follow);
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(follows, 0);
  fs::remove_all(dir);
}

// What the page's form and message list read: a window's keys as written, each gauge's
// parameter string, texts that are not UTF-8 marked.
TEST(EditAnswers, DescribeWhatTheFormShows) {
  // The bytes E9 and FF, placed as they are here, are not valid UTF-8. The last gauge line stops
  // after its position, so it has neither a size nor a parameter string.
  const std::string text =
      "[Window Titles]\r\nWindow00=Caf\xE9\r\n"
      "[Window00]\r\nSIZE_MM=300,200\r\nident=10090 // keep\r\nBackground_color=1,2,3\r\n"
      "gauge00=Zandrel_Instr!Radios_Toggle, 10, 10, 38, tRADIO_STACK_PANEL\r\n"
      "gauge01=Zandrel_Instr!Timer, 250, 10, 100, 100, x\xFFy\r\n"
      "gauge02=Zandrel_Instr!Timer, 0, 100\r\n";
  bench::panel::LoadOptions options;
  options.resolve = resolver;
  options.names = [] { return std::vector<std::string>{"Orvalen_Instr", "Zandrel_Instr"}; };
  const bench::panel::Panel panel = bench::panel::read_panel("panel.cfg", text, options);
  ASSERT_EQ(panel.windows.size(), 1u);
  const bench::panel::Window& w = panel.windows[0];
  json window;
  bench::editor::describe_window(panel, w, window);
  EXPECT_EQ(window["kind"], "window");
  EXPECT_EQ(window["number"], 0);
  // EF BF BD is U+FFFD, the replacement character, in UTF-8: it takes the place of the single byte
  // E9, and title_bytes tells the page that the title shown is not the exact text.
  EXPECT_EQ(window["title"], "Caf\xEF\xBF\xBD");
  EXPECT_EQ(window["title_bytes"], true);
  // Key names come out in lower case, the trailing "// keep" is cut from the ident value, and the
  // gauge lines are not among the keys.
  EXPECT_EQ(window["keys"],
            (json{{"size_mm", "300,200"}, {"ident", "10090"}, {"background_color", "1,2,3"}}));
  json gauge;
  bench::editor::describe_gauge(w.gauges[0], gauge);
  EXPECT_EQ(gauge["parameters"], "tRADIO_STACK_PANEL");
  EXPECT_FALSE(gauge.contains("parameters_bytes"));
  // Starting from an empty object matters for the last gauge: a "parameters" member left from the
  // one before would spoil the check that it has none.
  gauge = json::object();
  bench::editor::describe_gauge(w.gauges[1], gauge);
  EXPECT_EQ(gauge["parameters_bytes"], true);
  gauge = json::object();
  bench::editor::describe_gauge(w.gauges[2], gauge);
  EXPECT_FALSE(gauge.contains("parameters"));
  // The answer is JSON whatever bytes the file holds.
  EXPECT_NO_THROW((void)window.dump());
}

// The palette: every gauge of both modules, named as a panel line names it, at its own size.
TEST(EditAnswers, ThePaletteHasEveryGaugeOfTheModules) {
  bench::panel::LoadOptions options;
  options.resolve = resolver;
  options.names = [] { return std::vector<std::string>{"Orvalen_Instr", "Zandrel_Instr"}; };
  host::Host host;
  const json palette = json::parse(bench::editor::palette_json(options, host));
  std::size_t expected = 0;
  for (const char* name : {"Orvalen_Instr", "Zandrel_Instr"}) {
    // The expected number is counted from the loaded modules, so adding a gauge to one of them
    // does not break the test.
    expected += host.load_module(resolver(name)).gauges().size();
  }
  ASSERT_EQ(palette["gauges"].size(), expected);
  bool timer = false;
  for (const json& g : palette["gauges"]) {
    EXPECT_GT(g["w"].get<int>(), 0) << g;
    EXPECT_GT(g["h"].get<int>(), 0) << g;
    // The counts alone would not show how gauges are named; finding this one proves the
    // module!gauge form that a panel line uses.
    if (g["name"] == "Zandrel_Instr!Timer") timer = true;
  }
  EXPECT_TRUE(timer);
}

}  // namespace
