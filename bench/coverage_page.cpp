/*
 * Turns a finished coverage map into one self-contained HTML page, its pictures embedded as base64
 * PNG data. write_coverage_page goes module by module: the totals, a summary table sorted by
 * score, then a section for each gauge in the same order. For the pictures it places the gauges
 * one at a time on a probe runner of its own and renders them there. The map itself is only read,
 * so whatever should count must be in it before the call. The figures come from Coverage::totals,
 * and the small helpers turn them into cells, ids and text.
 */
#include "bench/coverage_page.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/catalogue.h"
#include "bench/probe.h"
#include "host/render.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Three bytes make a 24-bit number that is written as four 6-bit digits; a last group of one or
// two bytes is filled up with = signs. The single byte 0x41 gives n = 0x410000, digits 16 and 16,
// and so QQ==. The casts to unsigned char keep a byte above 0x7F from spreading its sign over the
// other bits.
std::string base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The class is "all" only when part equals whole, so 199 of 200 (99 percent) is still "most"; 1 of
// 2 is exactly 50 and "most", 1 of 3 gives 33 and "few". A whole of 0 is answered first, since the
// division cannot take it.
std::string fraction(int part, int whole) {
  if (whole == 0) return "<td class=\"none\">none</td>";
  const int percent = part * 100 / whole;
  const char* level = part == whole ? "all" : percent >= 50 ? "most" : "few";
  return "<td class=\"" + std::string(level) + "\">" + std::to_string(part) + " of " +
         std::to_string(whole) + "</td>";
}

// What a gauge's summary sorts by: the share of its areas, tooltips, pictures and tables
// reached, a gauge no script placed counting as nothing reached.
double score(const Coverage::Gauge& g) {
  // totals takes a map of gauges, so this one is copied into a map of its own.
  std::map<std::string, Coverage::Gauge> one{{g.name, g}};
  const Coverage::Totals t = Coverage::totals(one);
  const int whole = t.areas + t.tooltips + t.pictures + t.ranges;
  // Tested before whole: an unplaced gauge gets -1 even when it has nothing to reach, which sorts
  // it ahead of a placed one that reached nothing (0). A placed gauge with nothing to reach counts
  // as complete. 3 of 4 areas and 1 of 4 pictures give 4 / 8 = 0.5.
  if (g.placed == 0) return -1;
  if (whole == 0) return 1;
  return static_cast<double>(t.areas_reached + t.tooltips_read + t.pictures_shown + t.ranges_full) /
         whole;
}

// The summary's links and the sections' ids are both made here, so that they match. An empty gauge
// name gives the id of the module's heading, which ends in a dash.
std::string anchor(const std::string& module, const std::string& gauge) {
  std::string out = module + "-" + gauge;
  for (char& c : out) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return out;
}

// The stream's default format: six significant digits and no trailing zeros, so 2.50 is written
// 2.5.
std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The classes all, most, few and none are those fraction writes; never and partly mark the
// outlines. The face is positioned relative so that an outline's left and top count from the
// picture's corner, and border-box keeps the border within the area's size.
const char* STYLE =
    "body{font-family:sans-serif;margin:1em 2em;background:#f4f4f0;color:#222}\n"
    "section{background:#fff;border:1px solid #ccc;margin:1em 0;padding:0.5em 1em}\n"
    "h3{font-family:monospace;font-size:1.1em}\n"
    "table{border-collapse:collapse;margin:0.5em 0}\n"
    "td,th{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}\n"
    "td.all{background:#d8f0d0}td.most{background:#f6ecc0}td.few{background:#f6d0c8}"
    "td.none{color:#999}\n"
    ".gauge{display:flex;gap:1.5em;align-items:flex-start}\n"
    ".face{position:relative;flex:none;background:#333}\n"
    ".face img{display:block}\n"
    ".face div{position:absolute;box-sizing:border-box}\n"
    ".never{border:2px solid #ff2020;background:rgba(255,32,32,0.15)}\n"
    ".partly{border:2px dashed #ffb000}\n"
    ".legend span{display:inline-block;width:1.2em;height:0.8em;margin:0 0.3em 0 1em}\n"
    "code{background:#eee}\n";

}  // namespace

void write_coverage_page(const Coverage& coverage, const std::string& demo_dir, int scripts,
                         std::ostream& html) {
  // The probe's output goes into sink and is dropped, which keeps it out of the page.
  std::ostringstream sink;
  ScenarioRunner probe(sink);
  html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<style>\n"
       << STYLE << "</style>\n<title>Scenario coverage</title></head><body>\n"
       << "<h1>What " << scripts << " scenario script" << (scripts == 1 ? "" : "s")
       << " reached</h1>\n<p class=\"legend\">On each gauge's picture:<span class=\"never\">"
       << "</span>a click area no script clicked<span class=\"partly\"></span>one clicked with "
       << "some of the buttons it takes, not all. The summary lists the gauges worst first.</p>\n";
  for (const auto& [module, gauges] : coverage.modules()) {
    const Coverage::Totals t = Coverage::totals(gauges);
    html << "<h2 id=\"" << anchor(module, "") << "\">" << html_escape(module) << "</h2>\n<p>"
         << t.placed << " of " << t.gauges
         << " gauges placed; click areas reached: " << t.areas_reached << " of " << t.areas
         << "; tooltips read: " << t.tooltips_read << " of " << t.tooltips
         << "; pictures shown: " << t.pictures_shown << " of " << t.pictures
         << "; needles and strips over their whole table: " << t.ranges_full << " of " << t.ranges
         << ".</p>\n";

    std::vector<const Coverage::Gauge*> order;
    for (const auto& [name, g] : gauges) order.push_back(&g);
    // Gauges with equal scores keep the map's order, by name. The pointers lead into the coverage
    // map, which stays unchanged while the page is written.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return score(*a) < score(*b); });
    html << "<table><tr><th>gauge</th><th>placed</th><th>click areas reached</th>"
         << "<th>tooltips read</th><th>pictures shown</th><th>needles over their full table</th>"
         << "</tr>\n";
    for (const Coverage::Gauge* g : order) {
      std::map<std::string, Coverage::Gauge> one{{g->name, *g}};
      const Coverage::Totals gt = Coverage::totals(one);
      html << "<tr><td><a href=\"#" << anchor(module, g->name) << "\"><code>"
           << html_escape(g->name) << "</code></a></td><td>"
           << (g->placed > 0 ? std::to_string(g->placed) : "not placed") << "</td>"
           << fraction(gt.areas_reached, gt.areas) << fraction(gt.tooltips_read, gt.tooltips)
           << fraction(gt.pictures_shown, gt.pictures) << fraction(gt.ranges_full, gt.ranges)
           << "</tr>\n";
    }
    html << "</table>\n";
    std::vector<std::string> unplaced;
    for (const Coverage::Gauge* g : order) {
      if (g->placed == 0) unplaced.push_back(g->name);
    }
    if (!unplaced.empty()) {
      html << "<p>Not placed by any script:";
      for (const std::string& name : unplaced) html << " <code>" << html_escape(name) << "</code>";
      html << "</p>\n";
    }

    // The flight the gauges are drawn at.
    std::string flight_file, flight;
    // The demo flight is found by the module file's name in lower case: a path ending in Foo.dll
    // gives foo.flight. A missing or empty file leaves flight empty, and prepare then does
    // nothing.
    if (!demo_dir.empty() && !gauges.empty()) {
      std::string lower = fs::path(gauges.begin()->second.module_path).stem().string();
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      flight_file = (fs::path(demo_dir) / (lower + ".flight")).string();
      std::ifstream in(flight_file, std::ios::binary);
      if (in) {
        std::stringstream text;
        text << in.rdbuf();
        flight = text.str();
      }
    }
    // Holds references to strings of this pass of the module loop, so it must not be kept beyond
    // it.
    const Prepare prepare = [&](ScenarioRunner& runner) {
      if (!flight.empty()) runner.run_on_host(flight_file, flight);
    };

    for (const Coverage::Gauge* g : order) {
      html << "<section id=\"" << anchor(module, g->name) << "\"><h3>" << html_escape(module) << "!"
           << html_escape(g->name) << "</h3>\n<div class=\"gauge\">";
      // A gauge without a module path gets no picture, only the text column.
      if (!g->module_path.empty()) {
        host::Placement& placed = place_alone(probe, g->module_path, g->name, nullptr, prepare);
        host::render::ResourceBitmaps bitmaps;
        std::vector<std::string> warnings;
        const host::render::Image image =
            host::render::render_window(*probe.host(), 0, bitmaps, {}, warnings);
        const host::render::GaugeLayout layout = host::render::gauge_layout(placed, bitmaps);
        std::string png, error;
        if (host::render::png_bytes(image, png, error)) {
          // Small gauges shown larger, pixel for pixel, with their areas.
          const double zoom =
              image.width >= 300 ? 1 : std::min(4, (300 + image.width - 1) / image.width);
          // zoom is 300 divided by the width, rounded up and held to 4: a width of 100 gives 399 /
          // 100 = 3, one of 60 gives 5 and is cut to 4, and from 300 on it stays 1.
          html << "<div class=\"face\" style=\"width:" << number(image.width * zoom)
               << "px;height:" << number(image.height * zoom)
               << "px\"><img alt=\"\" style=\"width:100%;image-rendering:pixelated\" "
               << "src=\"data:image/png;base64," << base64(png) << "\">";
          for (const Coverage::Area& a : g->areas) {
            // Only the counts are compared, which relies on reached holding no click that takes
            // lacks. An area that takes no click at all compares 0 with 0 and is passed over.
            if (a.reached.size() == a.takes.size()) continue;
            // The box goes from gauge pixels to image pixels by the layout's scale, then to page
            // pixels by zoom: x 10 at scale 2 and zoom 3 lands at 60px.
            html << "<div class=\"" << (a.reached.empty() ? "never" : "partly")
                 << "\" style=\"left:" << number(a.box.x * layout.scale_x * zoom)
                 << "px;top:" << number(a.box.y * layout.scale_y * zoom)
                 << "px;width:" << number(a.box.width * layout.scale_x * zoom)
                 << "px;height:" << number(a.box.height * layout.scale_y * zoom) << "px\" title=\"";
            for (host::Click c : a.takes) {
              html << click_word(c) << (a.reached.count(c) ? " reached " : " never ");
            }
            html << "\"></div>";
          }
          html << "</div>\n";
        }
      }
      html << "<div>";
      std::vector<std::string> never_areas;
      for (const Coverage::Area& a : g->areas) {
        if (a.reached.size() == a.takes.size()) continue;
        // Given in gauge pixels, without scale or zoom. A 30 by 40 area at 10,20 starts as
        // "(10,20) 30x40:", followed by just the clicks still missing; an event_id of 0 means
        // there is no event to name.
        std::string text = "(" + std::to_string(a.box.x) + "," + std::to_string(a.box.y) + ") " +
                           std::to_string(a.box.width) + "x" + std::to_string(a.box.height) + ":";
        for (host::Click c : a.takes) {
          if (!a.reached.count(c)) text += std::string(" ") + click_word(c);
        }
        text += " never";
        if (a.event_id != 0) text += " (sends " + std::to_string(a.event_id) + ")";
        never_areas.push_back(text);
      }
      if (!never_areas.empty()) {
        html << "<p>Click areas not reached:</p><ul>";
        for (const std::string& text : never_areas) html << "<li>" << html_escape(text) << "</li>";
        html << "</ul>";
      }
      std::vector<std::string> never_tips;
      for (const Coverage::Tooltip& tip : g->tooltips) {
        if (tip.read) continue;
        // A box without width and height stands for a tooltip that belongs to no single area.
        if (tip.box.width == 0 && tip.box.height == 0) {
          never_tips.push_back("the whole gauge's");
        } else {
          never_tips.push_back("(" + std::to_string(tip.box.x) + "," + std::to_string(tip.box.y) +
                               ") " + std::to_string(tip.box.width) + "x" +
                               std::to_string(tip.box.height));
        }
      }
      if (!never_tips.empty()) {
        html << "<p>Tooltips never read: ";
        for (std::size_t k = 0; k < never_tips.size(); ++k) {
          html << (k ? "; " : "") << html_escape(never_tips[k]);
        }
        html << ".</p>";
      }
      std::string never_pictures;
      for (const Coverage::Icon& icon : g->icons) {
        for (std::size_t k = 0; k < icon.shown.size(); ++k) {
          if (!icon.shown[k]) {
            // An icon's pictures have consecutive bitmap numbers: with bitmap 100, picture 2 is
            // bitmap 102. Elements count from 1, pictures from 0. The list is put together as
            // markup from numbers alone, so it is written out unescaped.
            never_pictures += "<li>element " + std::to_string(icon.element) + ", picture " +
                              std::to_string(k) + " (bitmap " +
                              std::to_string(icon.bitmap + static_cast<int>(k)) + ")</li>";
          }
        }
      }
      if (!never_pictures.empty())
        html << "<p>Pictures never shown:</p><ul>" << never_pictures << "</ul>";
      if (!g->ranges.empty()) {
        html << "<table><tr><th>element</th><th>took</th><th>its table</th></tr>";
        for (const Coverage::Range& r : g->ranges) {
          // low and high are still their initial 0 when no value was seen, so seen decides whether
          // they are written.
          html << "<tr><td>" << r.element << " " << r.what << "</td><td>"
               << (r.seen ? number(r.low) + " to " + number(r.high) : "nothing") << "</td>";
          if (r.has_table) {
            // Here "few" just means not full: full() wants the values seen to span the table from
            // end to end.
            html << "<td class=\"" << (r.full() ? "all" : "few") << "\">" << number(r.table_low)
                 << " to " << number(r.table_high) << "</td>";
          } else {
            html << "<td class=\"none\">none</td>";
          }
          html << "</tr>";
        }
        html << "</table>";
      }
      if (!g->events.empty()) {
        html << "<p>Sent:";
        for (const auto& [event, count] : g->events) {
          html << " <code>" << html_escape(event) << "</code>"
               << (count > 1 ? " &times;" + std::to_string(count) : "");
        }
        html << "</p>";
      }
      if (!g->failures.empty()) {
        html << "<p>Failures it reacts to:";
        for (std::uint32_t kind : g->failures) {
          html << " " << kind << (g->switched.count(kind) ? " (switched)" : " (never switched)");
        }
        html << "</p>";
      }
      if (!g->services.empty()) {
        html << "<p>Services received:";
        for (std::int32_t id : g->services) html << " " << id;
        html << "</p>";
      }
      // Closes the text column, the gauge row opened with the heading, and the section; the
      // picture's own div is closed where it is opened.
      html << "</div></div></section>\n";
    }
  }
  html << "</body></html>\n";
}

}  // namespace bench
