// The catalogue puts words beside the numbers a panel author meets: every token a gauge of ours
// reads, every key event one sends and every simulator variable one asks for has them. A gauge
// that starts reading a new token fails here until the names say what it is.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "bench/names.h"
#include "bench/probe.h"
#include "bench/scenario.h"
#include "host/host.h"

namespace {

TEST(Names, EveryTokenEventAndVariableOfBothModulesHasWords) {
  std::ostringstream quiet;
  bench::ScenarioRunner runner(quiet);
  const bench::Prepare tracking = [](bench::ScenarioRunner& r) {
    r.host()->set_token_tracking(true);
  };
  std::set<std::uint32_t> tokens, events, variables;
  for (const char* module : {ORVALEN_MODULE, ZANDREL_MODULE}) {
    runner.begin();
    std::vector<std::string> gauges;
    for (const gauge::GAUGEHDR* header : runner.host()->load_module(module).gauges()) {
      gauges.emplace_back(header->name);
    }
    for (const std::string& gauge : gauges) {
      host::Placement& placed = bench::place_alone(runner, module, gauge, nullptr, tracking);
      for (const bench::ClickArea& area : bench::click_areas(placed)) {
        for (host::Click click : bench::clicks_taken(area)) {
          runner.host()->click(placed, area.box.x + area.box.width / 2,
                               area.box.y + area.box.height / 2, click);
          runner.host()->update();
        }
      }
      host::Host& host = *runner.host();
      tokens.insert(host.tokens_read().begin(), host.tokens_read().end());
      variables.insert(host.variables_read().begin(), host.variables_read().end());
      for (const host::Event& event : host.events()) {
        if (event.kind == host::Event::Kind::key) events.insert(event.id);
      }
    }
  }
  EXPECT_GT(tokens.size(), 50u);
  EXPECT_GT(events.size(), 50u);
  for (std::uint32_t token : tokens) EXPECT_FALSE(bench::token_name(token).empty()) << token;
  for (std::uint32_t event : events) EXPECT_FALSE(bench::event_name(event).empty()) << event;
  for (std::uint32_t variable : variables) {
    EXPECT_FALSE(bench::variable_name(variable).empty()) << variable;
  }
}

}  // namespace
