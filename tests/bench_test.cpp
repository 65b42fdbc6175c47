// Scenario scripts: their words, their errors and how expectations report.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bench/coverage.h"
#include "bench/scenario.h"

namespace {

// Runs short scenario scripts through bench::ScenarioRunner and checks its counts, its messages
// and the events and coverage it gathers. Each test that runs scripts builds its own runner with
// this resolver, which maps a module name used in a script to a library path set by the build. A
// name it does not know gives an empty path, which the runner reports as a missing module. Scripts
// are run under a made-up file name, and since messages carry that name and a line number, adding
// or removing a script line shifts the expected texts.
std::string fixture_resolver(const std::string& name) {
  if (name == "Fixture_Instr") return FIXTURE_MODULE;
  if (name == "Orvalen_Instr") return ORVALEN_MODULE;
  return {};
}

TEST(ScriptWords, QuotesEscapesAndComments) {
  const auto words = bench::split_line(R"(place b Mouse param "a \"b\" # c\\" # comment)");
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[4].text, R"(a "b" # c\)");
  EXPECT_TRUE(words[4].quoted);
  EXPECT_TRUE(bench::split_line("   # only a comment").empty());
  EXPECT_THROW(bench::split_line(R"(atc "N123)"), std::invalid_argument);
}

// The README's table of the scenario language names every form the runner knows, as the runner
// words its usage messages, and no other.
TEST(Scenario, TheReadmeTableIsTheLanguage) {
  std::ifstream readme(README_FILE);
  ASSERT_TRUE(readme) << README_FILE;
  std::vector<std::string> documented;
  std::string line;
  bool in_section = false, in_table = false;
  while (std::getline(readme, line)) {
    // Each second-level heading sets the flag anew, so the section ends at the next such heading.
    if (line.rfind("## ", 0) == 0) in_section = line == "## Writing a scenario";
    if (!in_section) continue;
    if (line.rfind("| command |", 0) == 0) {
      in_table = true;
      continue;
    }
    // Skips what stands before the table's header row, and the dashed row under it. The first
    // later line without a leading bar ends the table.
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    if (line.rfind("|", 0) != 0) break;
    // The first cell, where a | inside code is written \|.
    std::string cell;
    // Starts at 1 to pass the row's opening bar. A cell written `sim on\|off` is thus read as `sim
    // on|off`, while a bare bar ends the cell.
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
        cell += '|';
        ++i;
      } else if (line[i] == '|') {
        break;
      } else {
        cell += line[i];
      }
    }
    // One cell may hold several forms, each between its own pair of backticks. An opening backtick
    // without a partner fails the test and shows the row.
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
      const std::size_t close = cell.find('`', open + 1);
      ASSERT_NE(close, std::string::npos) << line;
      documented.push_back(cell.substr(open + 1, close - open - 1));
      open = cell.find('`', close + 1);
    }
  }
  std::vector<std::string> known = bench::language_usages();
  // Sorting both lists makes the order of the rows irrelevant, but a form listed twice on one side
  // still shows as a difference.
  std::sort(documented.begin(), documented.end());
  std::sort(known.begin(), known.end());
  EXPECT_EQ(documented, known);
}

// A picture line asks the renderer for the gauge or window it names, its file beside the script;
// a bench without a renderer counts it as skipped, neither passed nor failed.
TEST(Scenario, PictureLinesGoToTheRendererOrAreSkipped) {
  const char* script =
      "module Fixture_Instr\nwindow 3\nplace a All_Kinds\nopen 3\nupdate\n"
      "expect picture a a.png\nexpect picture window 3 sub/w.png ~4/2.5%\n";
  std::ostringstream out;
  bench::ScenarioRunner runner(out, fixture_resolver);
  runner.keep_results(true);
  runner.run("dir/t.scenario", script);
  // No renderer is set yet, so both picture lines are skipped and still leave a result each.
  EXPECT_EQ(runner.skipped(), 2);
  EXPECT_EQ(runner.passed() + runner.failed(), 0);
  ASSERT_EQ(runner.results().size(), 2u);
  EXPECT_EQ(runner.results()[1].text, "expect picture window 3 sub/w.png ~4/2.5%");
  EXPECT_EQ(runner.results()[1].outcome, bench::LineResult::Outcome::skipped);

  std::vector<bench::PictureRequest> asked;
  runner.picture = [&](host::Host&, const bench::PictureRequest& request) {
    asked.push_back(request);
    // The request has been stored by now, so the size is 1 for the first picture, which passes,
    // and 2 for the second, which fails.
    return bench::PictureOutcome{asked.size() == 1, "picture differs: it does", false};
  };
  // The same script on the same runner, now with a renderer, so the difference from the first run
  // comes from the callback alone.
  runner.run("dir/t.scenario", script);
  ASSERT_EQ(asked.size(), 2u);
  ASSERT_NE(asked[0].placement, nullptr);
  EXPECT_EQ(asked[0].placement->id(), "a");
  // The request for a gauge also carries the window the gauge was placed in.
  EXPECT_EQ(asked[0].window, 3u);
  // File names are resolved against the script's folder: "dir/t.scenario" with "a.png" gives
  // "dir/a.png".
  EXPECT_EQ(asked[0].file, "dir/a.png");
  EXPECT_EQ(asked[0].tolerance, 0);
  // A request for a whole window has no placement, so a renderer must check the pointer before
  // using it.
  EXPECT_EQ(asked[1].placement, nullptr);
  EXPECT_EQ(asked[1].file, "dir/sub/w.png");
  EXPECT_EQ(asked[1].tolerance, 4);
  // The script's percentage arrives as a fraction: 2.5% becomes 0.025.
  EXPECT_DOUBLE_EQ(asked[1].share, 0.025);
  EXPECT_EQ(runner.passed(), 1);
  EXPECT_EQ(runner.failed(), 1);
  EXPECT_NE(out.str().find("dir/t.scenario:7: picture differs: it does\n"), std::string::npos);
}

// The coverage map: which of a gauge's click areas a click reached, with which buttons, which
// tooltips were read, the pictures shown, the failures switched, what the gauge sent and received.
TEST(Coverage, RecordsWhatTheScriptsReached) {
  bench::Coverage coverage;  // outlives the runner's host, which tells it of the last services
  std::ostringstream out;
  bench::ScenarioRunner runner(out, fixture_resolver);
  runner.set_coverage(&coverage);
  runner.run("t.scenario", R"(module Fixture_Instr
place m Mouse
place k All_Kinds
open 0
click m 20 20          # the up arrow, left
click m 60 10 right    # the callback area takes left, right and drags: right only
tooltip m 120 120      # the nested parent's
set 3 1
update
fail 14 on
)");
  // A second script adds to the same coverage, so the counts below span both runs.
  runner.run("u.scenario",
             "module Fixture_Instr\nplace m2 Mouse\nplace r Recorder\nopen 0\n"
             "click m2 20 20\nupdate\n");

  const auto& gauges = coverage.modules().at("Fixture_Instr");
  const bench::Coverage::Gauge& mouse = gauges.at("Mouse");
  EXPECT_EQ(mouse.placed, 2);
  ASSERT_EQ(mouse.areas.size(), 4u);
  // Areas are told apart by what they do rather than by their position: those with an event by its
  // number, and the callback area by the three kinds of click it takes.
  std::map<std::uint32_t, std::set<host::Click>> by_event;
  std::set<host::Click> callback_area;
  for (const auto& area : mouse.areas) {
    if (area.event_id != 0) by_event[area.event_id] = area.reached;
    if (area.takes.size() == 3) callback_area = area.reached;
  }
  // Both scripts click this area with the left button, and the set keeps that once. The
  // neighbouring event's area was never clicked.
  EXPECT_EQ(by_event[65883], std::set<host::Click>{host::Click::left});
  EXPECT_TRUE(by_event[65884].empty());
  EXPECT_EQ(callback_area, std::set<host::Click>{host::Click::right});
  ASSERT_EQ(mouse.tooltips.size(), 2u);
  // The gauge has two tooltips and the script reads one, so exactly one of the flags is set.
  EXPECT_NE(mouse.tooltips[0].read, mouse.tooltips[1].read);
  EXPECT_EQ(mouse.events.at("65883"), 2);  // from both scripts
  EXPECT_TRUE(mouse.services.empty());     // it has no callback to receive them
  const std::set<std::int32_t> services = gauges.at("Recorder").services;
  EXPECT_TRUE(services.count(2) && services.count(14) && services.count(6) && services.count(10));

  const bench::Coverage::Gauge& kinds = gauges.at("All_Kinds");
  ASSERT_EQ(kinds.icons.size(), 1u);
  EXPECT_EQ(kinds.icons[0].shown.size(), 3u);
  // Three pictures belong to the icon, but the script brings up just one of them.
  EXPECT_EQ(std::count(kinds.icons[0].shown.begin(), kinds.icons[0].shown.end(), true), 1);
  // The gauge depends on failures 14 and 20, while the script switches 14 alone. The two sets are
  // kept apart so that untried failures can be seen.
  EXPECT_TRUE(kinds.failures.count(14) && kinds.failures.count(20));
  EXPECT_EQ(kinds.switched, std::set<std::uint32_t>{14});
  ASSERT_FALSE(kinds.ranges.empty());
  EXPECT_EQ(kinds.ranges[0].what, "needle");
  EXPECT_TRUE(kinds.ranges[0].has_table && kinds.ranges[0].seen);

  const bench::Coverage::Totals totals = bench::Coverage::totals(gauges);
  EXPECT_EQ(totals.gauges, 3);
  // Counts gauges placed at least once, not placements: the scripts place four (m, k, m2 and r),
  // but two of these are Mouse.
  EXPECT_EQ(totals.placed, 3);
  // These are Mouse's up arrow and its callback area, the two that the clicks landed on.
  EXPECT_EQ(totals.areas_reached, 2);
  std::ostringstream json;
  coverage.write_json(json);
  EXPECT_NE(
      json.str().find("\"Mouse\":{\"placed\":2,\"areas\":{\"total\":4,\"reached\":2,\"never\":[{"),
      std::string::npos)
      << json.str();
}

TEST(Scenario, ScriptErrorsNameTheFileAndLine) {
  // The script is a std::string because one case holds a NUL byte and must give its length, as a
  // plain literal would end there. The message is the whole expected text, with the line at fault
  // counted from 1 and blank lines included.
  const struct {
    std::string script;
    const char* message;
  } cases[] = {
      {"module Fixture_Instr\nupdte\n", "t.scenario:2: unknown command \"updte\""},
      {"module Fixture_Instr\nplace a Nope\n",
       "t.scenario:2: module Fixture_Instr has no gauge \"Nope\""},
      {"module Nowhere_Instr\n", "t.scenario:1: no module \"Nowhere_Instr\""},
      {"\n\nset 6x1 2\n", "t.scenario:3: bad token \"6x1\""},
      {"set 61 fast\n", "t.scenario:1: bad value \"fast\""},
      {"atc \"N123\n", "t.scenario:1: unterminated quote"},
      {"place a Recorder\n", "t.scenario:1: place before any module line"},
      {"module Fixture_Instr\nclick x 1 1\n", "t.scenario:2: no gauge placed as \"x\""},
      {"module Fixture_Instr\nplace a All_Kinds\nexpect value a 9 1\n",
       "t.scenario:3: gauge a has no element 9 (it has 8)"},
      {"module Fixture_Instr\nplace a All_Kinds\nexpect value a 4 1\n",
       "t.scenario:3: element 4 is a slider: say .x or .y"},
      {"module Fixture_Instr\nplace a All_Kinds\nexpect image a 2 1\n",
       "t.scenario:3: element 2 is a needle, not a icon"},
      {"module Fixture_Instr\nplace a Recorder\nplace a Recorder\n",
       "t.scenario:3: gauge \"a\" placed twice"},
      {"expect nothing\n", "t.scenario:1: unknown expectation \"nothing\""},
      {"fail 0 on\n", "t.scenario:1: failure kind 0 out of range 1..255"},
      {"update 800000005\n", "t.scenario:1: cycle count 800000005 out of range 0..1555200"},
      // Usage messages come from the language's table, every form of a command in one.
      {"setvar 1\n", "t.scenario:1: usage: setvar NUMBER VALUE / setvar \"NAME\" VALUE"},
      {"sim maybe\n", "t.scenario:1: usage: sim on|off"},
      {"expect\n", "t.scenario:1: usage: expect WHAT ..."},
      {"module Fixture_Instr\nplace a All_Kinds\nexpect drawn a 2 maybe\n",
       "t.scenario:3: usage: expect drawn ID N yes|no"},
      {"expect value a 2\n", "t.scenario:1: usage: expect value ID N[.x|.y|.rot|.angle] V[~TOL]"},
      // Control bytes in the author's text are shown, and a NUL cuts nothing short.
      {std::string("upd\0ate\x01 3\n", 12), "t.scenario:1: unknown command \"upd\\x00ate\\x01\""},
      {"module Fixture_Instr\nplace m Mouse\nexpect events 66241= =5\n",
       "t.scenario:3: bad event \"66241=\" (an event is ID, ID=VALUE, window:IDENT or play:ID; "
       "none alone)"},
      {"module Fixture_Instr\nplace m Mouse\nexpect events 65883 none\n",
       "t.scenario:3: bad event \"none\" (an event is ID, ID=VALUE, window:IDENT or play:ID; "
       "none alone)"},
      {"module Fixture_Instr\nplace m Mouse\nexpect events play:x\n",
       "t.scenario:3: bad event \"play:x\" (an event is ID, ID=VALUE, window:IDENT or play:ID; "
       "none alone)"},
      {"module Fixture_Instr\nplace a All_Kinds\nexpect picture a a.jpg\n",
       "t.scenario:3: picture file \"a.jpg\" is not a .png"},
      {"module Fixture_Instr\nplace a All_Kinds\nexpect picture a a.png ~256\n",
       "t.scenario:3: picture tolerance 256 out of range 0..255"},
      {"module Fixture_Instr\nplace a All_Kinds\nexpect picture a a.png ~2/0.5\n",
       "t.scenario:3: bad share \"0.5\": say N%"},
      {"expect picture window 0\n",
       "t.scenario:1: usage: expect picture ID FILE.png [~TOL[/P%]] / expect picture window IDENT "
       "FILE.png [~TOL[/P%]]"},
  };
  // A fresh runner for each case keeps modules and gauges named by one script from hiding an error
  // in the next.
  for (const auto& c : cases) {
    std::ostringstream out;
    bench::ScenarioRunner runner(out, fixture_resolver);
    try {
      runner.run("t.scenario", c.script);
      // A script that runs through without an error is a failure too, and the script is printed to
      // show which case it was.
      ADD_FAILURE() << "no error for: " << c.script;
    } catch (const bench::ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Scenario, ExpectationsCountAndReportWhatTheyGot) {
  std::ostringstream out;
  bench::ScenarioRunner runner(out, fixture_resolver);
  runner.run("t.scenario", R"(module Fixture_Instr
place k All_Kinds
place m Mouse
set 1 0x10   # hex and decimal are the same value
set 4 7
open 0
update
expect value k 2 32
expect value k 2 31
expect value k 4.x 7
expect value k 2.angle 298.8~0.1
click m 10 10
click m 10 10 right
expect events 65883 65884
expect events none
expect events 65883
expect tooltip m 5 5 "host:12290"
expect help m 120 120 200
expect text k 3 "000.0"
expect drawn k 6 yes
)"
                           "expect text k 3 \"0\t0\x01\"\n"
                           "click m 10 10\n"
                           "expect events 65883=0 0xFFB8\n");
  EXPECT_EQ(runner.passed(), 9);
  EXPECT_EQ(runner.failed(), 4);
  // Numbers are reported in decimal whatever the script used, so 0xFFB8 appears as 65464. Control
  // bytes are written out, the tab as \x09.
  EXPECT_EQ(out.str(),
            "t.scenario:9: expected value 2 = 31, got 32\n"
            "t.scenario:16: expected events 65883, got none\n"
            "t.scenario:21: expected text 3 = \"0\\x090\\x01\", got \"000.0\"\n"
            "t.scenario:23: expected events 65883 65464, got 65883\n");
}

TEST(Scenario, AModuleThatIsNoLibraryIsNamedOnce) {
  host::Host host;
  try {
    // The wording after the path is the system loader's own, which already names the file. The
    // exact comparison checks that the host does not put the path in front a second time.
    host.load_module("/dev/null");
    ADD_FAILURE() << "/dev/null loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "/dev/null: file too short");
  }
}

// Events nobody will read are not kept, and those read are let go: a long script of repeated
// clicks holds no more than one line's events.
TEST(Scenario, EventsAreKeptOnlyUntilRead) {
  std::ostringstream out;
  bench::ScenarioRunner runner(out, fixture_resolver);
  std::string script = "module Fixture_Instr\nplace m Mouse\nopen 0\n";
  // Twenty lines of 1000 clicks each: enough that keeping them all would amount to 20000 events.
  for (int i = 0; i < 20; ++i) script += "click m 10 10 repeat 1000\n";
  runner.run("t.scenario", script + "expect events none\n");
  EXPECT_EQ(runner.failed(), 1);  // the clicks were asked for, and were kept
  // The same clicks with no expectation after them, so nothing is held at the end.
  runner.run("t.scenario", script);
  EXPECT_TRUE(runner.host()->events().empty());
  // Having an expectation earlier in the script is not enough: the clicks after the last one have
  // no reader and are dropped as well.
  runner.run("t.scenario", script + "expect events none\nclick m 10 10 repeat 1000\n");
  EXPECT_TRUE(runner.host()->events().empty());
  // Goes on with the host left by the run above, where m is still placed. Unlike run, it leaves
  // unread events for the caller, here the one click.
  runner.run_on_host("u.scenario", "click m 10 10\n");  // a caller that reads them afterwards
  EXPECT_EQ(runner.host()->events().size(), 1u);
  // The expectation reads the click's event together with the one left over from the call before,
  // and both are then let go.
  runner.run_on_host("u.scenario", "click m 10 10\nexpect events 65883\n");
  EXPECT_TRUE(runner.host()->events().empty());
}

TEST(Scenario, TraceShowsEveryHostCall) {
  std::ostringstream out;
  bench::ScenarioRunner runner(out, fixture_resolver);
  runner.set_trace(true);
  runner.run("t.scenario", "module Fixture_Instr\nplace r Recorder param \"7\"\nopen 0\n");
  // Script lines are marked ==, calls into a gauge -> and calls a gauge makes to the host <-.
  // Recorder answers each service with the event 90000 plus its number, so 2 gives 90002, and
  // passes its parameter 7 as the value. The order matters: each answer follows the service that
  // caused it.
  EXPECT_EQ(out.str(),
            "== t.scenario:1: module Fixture_Instr\n"
            "== t.scenario:2: place r Recorder param \"7\"\n"
            "== t.scenario:3: open 0\n"
            "-> service r 2\n"
            "<- trigger_key_event 90002 7\n"
            "-> service r 14\n"
            "<- trigger_key_event 90014 7\n");
}

}  // namespace
