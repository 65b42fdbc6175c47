// The live panel on panels as aircraft ship them: it opens what it can, says what it could not
// (the panel's messages in GET /api/panel), and refuses what is no panel file.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "bench/serve.h"

namespace {

using json = nlohmann::json;

std::string resolver(const std::string& name) {
  return name == "Orvalen_Instr" ? ORVALEN_MODULE : std::string();
}

json served_panel(const std::string& file) {
  bench::ServeOptions options;
  options.panel = file;
  options.port = 0;
  options.resolver = resolver;
  bench::LiveServer server(options);
  std::thread thread([&] { server.run(); });
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(10, 0);
  const auto result = client.Get("/api/panel");
  server.stop();
  thread.join();
  EXPECT_TRUE(result);
  return result ? json::parse(result->body) : json();
}

TEST(ServePanel, AMistakeInOurGaugeAndAForeignGaugeArePlaceholders) {
  const std::string file = std::string(PANEL_FILES) + "/Aircraft/Mistake/panel/panel.cfg";
  const json panel = served_panel(file);
  ASSERT_EQ(panel["windows"].size(), 1u);
  const json& gauges = panel["windows"][0]["gauges"];
  ASSERT_EQ(gauges.size(), 3u);
  EXPECT_EQ(gauges[0]["name"], "Orvalen_Instr!airspeed");
  EXPECT_EQ(gauges[0]["missing"], true);
  EXPECT_EQ(gauges[0]["error"], true);
  EXPECT_EQ(gauges[1]["name"], "fs9gps!gps_500");
  EXPECT_EQ(gauges[1]["missing"], true);
  EXPECT_FALSE(gauges[1].contains("error"));
  EXPECT_EQ(gauges[1]["x"], 220);
  EXPECT_EQ(gauges[1]["w"], 200);
  EXPECT_EQ(gauges[1]["h"], 150);
  EXPECT_FALSE(gauges[2].contains("missing"));
  EXPECT_EQ(gauges[2]["id"], "g02");
  EXPECT_EQ(panel["messages"],
            json::array({file + ":8: error: module Orvalen_Instr has no gauge \"airspeed\": its "
                                "name is Airspeed (gauge names match exactly)",
                         file + ":9: warning: no module \"fs9gps\" here; shown as a placeholder"}));
  // Each message with the gauge its line places, for the page to show it.
  const json ident = panel["windows"][0]["ident"];
  EXPECT_EQ(
      panel["message_places"],
      json::array({{{"line", 8}, {"severity", "error"}, {"window", ident}, {"gauge", "g00"}},
                   {{"line", 9}, {"severity", "warning"}, {"window", ident}, {"gauge", "g01"}}}));
}

// A panel of the simulator's time writes its texts in Windows-1252: the page gets them as the
// simulator shows them, and nothing the author wrote makes an answer fail.
TEST(ServePanel, TextsThatAreNotUtf8AreReadAsWindows1252) {
  const std::string dir = ::testing::TempDir() + "serve_panel_1252";
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/panel.cfg";
  std::ofstream(file, std::ios::binary)
      << "[Window Titles]\r\nWindow00=Tableau de bord \xe9t\xe9 \x80\r\n\r\n[Window00]\r\n"
         "size_mm=400,300\r\nident=MAIN_PANEL\r\n"
         "gauge00=Orvalen_Instr!Airspeed, 10,10,200,200\r\n"
         "gauge01=fs\xe9gps!GPS, 220,10,100,100\r\n";
  const json panel = served_panel(file);
  ASSERT_EQ(panel["windows"].size(), 1u);
  EXPECT_EQ(panel["windows"][0]["title"], "Tableau de bord \u00e9t\u00e9 \u20ac");
  EXPECT_EQ(panel["windows"][0]["gauges"][1]["name"], "fs\u00e9gps!GPS");
  EXPECT_EQ(panel["messages"],
            json::array({file + ":8: warning: no module \"fs\u00e9gps\" here; shown as a "
                                "placeholder"}));
}

// A message about a window's own line names the window; one about a line outside every window's
// section (before the first, or a section not read) names none.
TEST(ServePanel, AMessageNamesTheWindowItsLineIsOf) {
  const std::string file = std::string(PANEL_FILES) + "/Aircraft/Hostile/panel/panel.cfg";
  const json panel = served_panel(file);
  std::map<int, json> places;
  for (const json& p : panel["message_places"]) places[p["line"].get<int>()] = p;
  ASSERT_EQ(panel["message_places"].size(), panel["messages"].size());
  EXPECT_FALSE(places.at(1).contains("window")) << "a key before the first section";
  EXPECT_EQ(places.at(12)["gauge"], "g00");
  EXPECT_FALSE(places.at(14).contains("window")) << "a section that is not read";
  ASSERT_GE(panel["windows"].size(), 2u);
  EXPECT_EQ(places.at(19)["window"], panel["windows"][1]["ident"]);
  EXPECT_FALSE(places.at(19).contains("gauge"));
  EXPECT_EQ(places.at(20)["window"], panel["windows"][1]["ident"]);
}

TEST(ServePanel, NoWindowToShowOpensAndSaysSo) {
  const std::string file = std::string(PANEL_FILES) + "/Aircraft/Empty/panel/panel.cfg";
  const json panel = served_panel(file);
  EXPECT_TRUE(panel["windows"].empty());
  ASSERT_FALSE(panel["messages"].empty());
  EXPECT_EQ(panel["messages"].back(), file + ": warning: no window to show");
}

TEST(ServePanel, RefusesWhatIsNoPanelFile) {
  bench::ServeOptions options;
  options.panel = PANEL_FILES;
  options.port = 0;
  try {
    bench::LiveServer server(options);
    ADD_FAILURE() << "a directory was served";
  } catch (const bench::PanelUnreadable& e) {
    EXPECT_EQ(std::string(e.what()), std::string(PANEL_FILES) + ": error: a directory, not a file");
  }
}

}  // namespace
