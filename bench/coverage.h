// A coverage map of the gauges scenario scripts ran: for every gauge placed, which of its click
// areas a click or drag reached, which tooltips were read, which icon pictures were shown, the
// values each needle, slider, strip and sprite took against its table's range, the events and
// sounds it sent, the failures it reads and whether a script switched them, the services it
// received. Written as JSON, or (on the Linux bench) as an HTML page with the gauges' pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace bench {

class Coverage : public host::Observer {
 public:
  struct Area {
    int record = -1;
    gauge::PIXRECT box{};         // gauge pixels
    std::set<host::Click> takes;  // left, right, drag
    std::set<host::Click> reached;
    std::uint32_t event_id = 0;
    std::int32_t cursor = 0;
  };
  struct Tooltip {
    int record = -1;
    gauge::PIXRECT box{};  // the parent area's, gauge pixels
    bool read = false;
  };
  struct Icon {
    std::size_t element = 0;  // 1-based, as scripts count
    std::int32_t bitmap = -1;
    std::vector<bool> shown;  // per picture
  };
  // A needle's value, a slider's, strip's or sprite's x and y, a sprite's rotation.
  struct Range {
    std::size_t element = 0;
    std::string what;  // "needle", "slider.x", "sprite.rot", ...
    bool seen = false;
    double low = 0, high = 0;
    bool has_table = false;  // a needle's calibration table, a strip's minimum and maximum
    double table_low = 0, table_high = 0;
    bool full() const { return has_table && seen && low <= table_low && high >= table_high; }
  };
  struct Gauge {
    std::string module;
    std::string name;
    std::string module_path;
    int placed = 0;      // placements over every script
    bool known = false;  // its areas and elements are read
    std::vector<Area> areas;
    std::vector<Tooltip> tooltips;
    std::vector<Icon> icons;
    std::vector<Range> ranges;
    std::map<std::string, int> events;  // "65883", "window:0", "play:10"; counts
    std::set<std::uint32_t> failures;   // the kinds its elements react to
    std::set<std::uint32_t> switched;   // of those, the ones a script switched while it was placed
    std::set<std::int32_t> services;
  };
  struct Totals {
    int gauges = 0, placed = 0;
    int areas = 0, areas_reached = 0;
    int tooltips = 0, tooltips_read = 0;
    int pictures = 0, pictures_shown = 0;
    int ranges = 0, ranges_full = 0;  // those with a table
  };

  // A module the scripts loaded: its every gauge is listed, placed or not.
  void module(const host::Module& module);
  // A fresh host: its placements are new ones.
  void new_host() { counted_.clear(); }
  // What every placed gauge shows now: after each panel cycle.
  void sample(const host::Host& host);
  // A failure switched on or off while these gauges were placed.
  void failure_switched(const host::Host& host, std::uint32_t kind);
  // Reads the gauges no script placed, placing each alone on a host of its own, so that their
  // areas and pictures count among those never reached.
  void read_unplaced(class ScenarioRunner& probe);

  const std::map<std::string, std::map<std::string, Gauge>>& modules() const { return modules_; }
  static Totals totals(const std::map<std::string, Gauge>& gauges);

  void write_json(std::ostream& out) const;

  void service(const host::Placement& placement, std::int32_t id) override;
  void mouse(const host::Placement& placement, int record, host::Click kind) override;
  void tooltip(const host::Placement& placement, int record) override;
  void event(const host::Placement* from, const host::Event& event) override;

 private:
  Gauge& gauge(const host::Placement& placement);
  void read(Gauge& gauge, const host::Placement& placement);

  std::map<std::string, std::map<std::string, Gauge>> modules_;
  std::set<const host::Placement*> counted_;  // placements of the current host, counted once
};

const char* click_word(host::Click click);

}  // namespace bench
