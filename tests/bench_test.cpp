// Scenario scripts: their words, their errors and how expectations report.
#include <gtest/gtest.h>

#include <sstream>

#include "bench/scenario.h"

namespace {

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

TEST(Scenario, ScriptErrorsNameTheFileAndLine) {
  const struct {
    const char* script;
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
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    bench::ScenarioRunner runner(out, fixture_resolver);
    try {
      runner.run("t.scenario", c.script);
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
)");
  EXPECT_EQ(runner.passed(), 9);
  EXPECT_EQ(runner.failed(), 2);
  EXPECT_EQ(out.str(),
            "t.scenario:9: expected value 2 = 31, got 32\n"
            "t.scenario:16: expected events 65883, got none\n");
}

TEST(Scenario, TraceShowsEveryHostCall) {
  std::ostringstream out;
  bench::ScenarioRunner runner(out, fixture_resolver);
  runner.set_trace(true);
  runner.run("t.scenario", "module Fixture_Instr\nplace r Recorder param \"7\"\nopen 0\n");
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
