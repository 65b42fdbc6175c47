/*
 * Records which parts of each gauge a bench run has exercised and writes the result as JSON.
 * Records are kept by module name and gauge name, so several placements of one gauge add to the
 * same record. The calls that report a placement reach its record through gauge(), which on first
 * sight counts the placement and, if needed, reads what the gauge has to offer: areas, tooltips,
 * pictures, ranges and failures. Sampling and the reporting calls then mark what was used, and
 * totals and write_json compare the two. Gauges that were not placed have to be read through
 * read_unplaced before writing, or their lists come out empty.
 */
#include "bench/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/probe.h"
#include "bench/scenario.h"

namespace bench {
namespace {

// Flattens the tree of mouse areas into the gauge's two lists, a parent's entries before those of
// its nested areas. The numbers in children index rects without a check, so both must come from
// the same placement.
void walk(const std::vector<host::MouseArea>& areas, const std::vector<gauge::MOUSERECT>& rects,
          const gauge::PIXRECT& whole, Coverage::Gauge& out) {
  for (const host::MouseArea& area : areas) {
    // A negative tooltip number means the area has none. An area over the whole gauge is stored
    // with the caller's box instead of its own.
    if (area.tooltip >= 0)
      out.tooltips.push_back({area.tooltip, area.whole_gauge ? whole : area.box});
    for (std::size_t i = 0; i < area.children.size(); ++i) {
      const gauge::MOUSERECT& rect = rects[static_cast<std::size_t>(area.children[i])];
      Coverage::Area a;
      a.record = area.children[i];
      a.box = area.child_boxes[i];
      if ((rect.click_flags & gauge::CLICK_LEFT) != 0) a.takes.insert(host::Click::left);
      if ((rect.click_flags & gauge::CLICK_RIGHT) != 0) a.takes.insert(host::Click::right);
      if ((rect.click_flags & gauge::CLICK_LEFT_DRAG) != 0) a.takes.insert(host::Click::drag);
      a.event_id = rect.event_id;
      a.cursor = rect.cursor;
      // A rectangle with none of the three click flags is dropped, so it does not count as an area
      // that was missed.
      if (!a.takes.empty()) out.areas.push_back(a);
    }
    walk(area.areas, rects, whole, out);
  }
}

// An axis can move only if a variable or a callback feeds it; one with neither gets no range, as
// there would be nothing to observe.
bool has_source(const gauge::MODULE_VAR& var, const void* callback) {
  return var.token != 0 || callback != nullptr;
}

// Widens the range to include the value. The first one sets both ends, so 3, then -1, then 7
// leaves -1 to 7, and a range that stays above zero does not wrongly include zero. Infinities and
// NaN are skipped because they would spoil the ends for good.
void take(Coverage::Range& range, double value) {
  if (!std::isfinite(value)) return;
  if (!range.seen) {
    range.low = range.high = value;
    range.seen = true;
  }
  range.low = std::min(range.low, value);
  range.high = std::max(range.high, value);
}

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      // Room for the backslash, the u, four digits and the closing null, seven characters in all.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);  // Latin-1 as its code point
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// JSON has no way to write NaN or infinity, hence null. Ten significant digits hide rounding
// noise: 0.1 + 0.2 is written as 0.3.
std::string json_number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string box_json(const gauge::PIXRECT& box) {
  return "[" + std::to_string(box.x) + "," + std::to_string(box.y) + "," +
         std::to_string(box.width) + "," + std::to_string(box.height) + "]";
}

template <typename Set, typename Word>
std::string list_json(const Set& items, Word word) {
  std::string out = "[";
  // A length above 1 means something follows the opening bracket, so the comma goes before every
  // item but the first.
  for (const auto& item : items) out += (out.size() > 1 ? "," : "") + word(item);
  return out + "]";
}

std::string clicks_json(const std::set<host::Click>& clicks) {
  return list_json(clicks, [](host::Click c) { return json_text(click_word(c)); });
}

}  // namespace

const char* click_word(host::Click click) {
  switch (click) {
    case host::Click::left: return "left";
    case host::Click::right: return "right";
    case host::Click::drag: return "drag";
  }
  return "";
}

// Enters all gauges of a module, so that those no panel places still appear in the report with
// placed at 0. Calling it again is harmless: it rewrites the names and path and leaves the counts
// and lists alone.
void Coverage::module(const host::Module& module) {
  auto& gauges = modules_[module.name()];
  for (const gauge::GAUGEHDR* header : module.gauges()) {
    Gauge& g = gauges[header->name];
    g.module = module.name();
    g.name = header->name;
    g.module_path = module.path();
  }
}

Coverage::Gauge& Coverage::gauge(const host::Placement& placement) {
  Gauge& g = modules_[placement.module().name()][placement.header().name];
  // Placements are told apart by address, and insert reports true only the first time. Two
  // placements of one gauge give placed 2, but the lists are read once, which keeps the marks
  // already made.
  if (counted_.insert(&placement).second) {
    // An empty name means the lookup above has just created the record. Registering the module
    // fills it in and may add its sibling gauges; g stays valid, since a map does not move its
    // entries.
    if (g.name.empty()) module(placement.module());
    ++g.placed;
    if (!g.known) read(g, placement);
  }
  return g;
}

// Fills the lists from a live placement and starts the areas, tooltips, icons and ranges afresh,
// so marks held in them are lost. Callers therefore test known first.
void Coverage::read(Gauge& g, const host::Placement& placement) {
  g.known = true;
  g.areas.clear();
  g.tooltips.clear();
  g.icons.clear();
  g.ranges.clear();
  // Stands in for the box of areas that cover the whole gauge, whose tooltips are thus reported
  // with the box 0,0,0,0.
  const gauge::PIXRECT whole{0, 0, 0, 0};
  walk(placement.mouse_areas(), placement.mouse_rects(), whole, g);
  const auto& elements = placement.elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const host::ElementState& state = *elements[i];
    // Elements are numbered from 1 in the records and the report; sample subtracts 1 to get back
    // to the index.
    const std::size_t n = i + 1;
    // The failure list has no length: a record of kind 0 ends it, and a null pointer means there
    // is no list.
    for (const gauge::FAILURE_RECORD* f = state.record.header.failures; f && f->kind != 0; ++f) {
      g.failures.insert(f->kind);
    }
    switch (state.kind()) {
      case gauge::ElementKind::needle: {
        const gauge::ELEMENT_NEEDLE& needle = state.record.needle;
        Range r{n, "needle"};
        if (needle.table != nullptr && needle.table_size > 0) {
          r.has_table = true;
          // Starting from the first entry and scanning them all needs no sorted table: values 100,
          // 0, 50 give 0 to 100.
          r.table_low = r.table_high = needle.table[0].value;
          for (std::uint32_t k = 0; k < needle.table_size; ++k) {
            r.table_low = std::min(r.table_low, needle.table[k].value);
            r.table_high = std::max(r.table_high, needle.table[k].value);
          }
        }
        g.ranges.push_back(r);
        break;
      }
      case gauge::ElementKind::slider: {
        const gauge::ELEMENT_SLIDER& s = state.record.slider;
        // Slider axes get no table limits, so what they took is reported but they stay out of the
        // totals.
        if (has_source(s.x.var, reinterpret_cast<const void*>(s.x_callback))) {
          g.ranges.push_back({n, "slider.x"});
        }
        if (has_source(s.y.var, reinterpret_cast<const void*>(s.y_callback))) {
          g.ranges.push_back({n, "slider.y"});
        }
        break;
      }
      case gauge::ElementKind::moving_image: {
        const gauge::ELEMENT_MOVING_IMAGE& m = state.record.moving_image;
        for (const auto& [axis, range, callback] :
             {std::tuple{"strip.x", &m.x, reinterpret_cast<const void*>(m.x_callback)},
              std::tuple{"strip.y", &m.y, reinterpret_cast<const void*>(m.y_callback)}}) {
          if (!has_source(range->var, callback)) continue;
          Range r{n, axis};
          r.has_table = true;
          // The limits may be given in either order: a strip from 360 down to 0 is stored as 0 to
          // 360.
          r.table_low = std::min(range->minimum, range->maximum);
          r.table_high = std::max(range->minimum, range->maximum);
          g.ranges.push_back(r);
        }
        break;
      }
      case gauge::ElementKind::sprite: {
        const gauge::ELEMENT_SPRITE& s = state.record.sprite;
        if (has_source(s.x.var, reinterpret_cast<const void*>(s.x_callback))) {
          g.ranges.push_back({n, "sprite.x"});
        }
        if (has_source(s.y.var, reinterpret_cast<const void*>(s.y_callback))) {
          g.ranges.push_back({n, "sprite.y"});
        }
        if (has_source(s.rotation.var, reinterpret_cast<const void*>(s.rotation_callback))) {
          g.ranges.push_back({n, "sprite.rot"});
        }
        break;
      }
      case gauge::ElementKind::icon: {
        const gauge::ELEMENT_ICON& icon = state.record.icon;
        // One flag per picture, all unset; the header's bitmap number belongs to picture 0.
        g.icons.push_back({n, icon.header.bitmap_id, std::vector<bool>(icon.image_count, false)});
        break;
      }
      default: break;
    }
  }
}

// Takes one reading of each placement's current state. Pictures and values that come and go
// between two calls are not seen, so it has to be called regularly during a run.
void Coverage::sample(const host::Host& host) {
  for (const auto& owned : host.placements()) {
    const host::Placement& placement = *owned;
    Gauge& g = gauge(placement);  // placed, whether or not its window ever opens
    // Elements of a gauge in a closed window are not on show, so their state must not count as
    // seen.
    if (!host.window_open(placement.window())) continue;
    const auto& elements = placement.elements();
    for (Icon& icon : g.icons) {
      // The element number was read from the first placement of this gauge, so every placement of
      // it must have the same elements in the same order.
      const host::ElementState& state = *elements[icon.element - 1];
      // A negative picture means none is shown. An icon without pictures must be skipped too, or
      // size() - 1 below would wrap round to a huge index.
      if (state.picture < 0 || icon.shown.empty()) continue;
      // A picture number past the end counts as the last one: 7 with four pictures marks index 3.
      icon.shown[std::min<std::size_t>(static_cast<std::size_t>(state.picture),
                                       icon.shown.size() - 1)] = true;
    }
    for (Range& range : g.ranges) {
      const host::ElementState& state = *elements[range.element - 1];
      const std::string& w = range.what;
      // The ending of the name picks the field: slider.x, strip.x and sprite.x read x, the .y
      // names read y, and what is left, sprite.rot, reads the rotation. A new kind of range needs
      // a name that fits this scheme.
      take(range, w == "needle"                                           ? state.value
                  : w.size() > 2 && w.compare(w.size() - 2, 2, ".x") == 0 ? state.x
                  : w.size() > 2 && w.compare(w.size() - 2, 2, ".y") == 0 ? state.y
                                                                          : state.rotation);
    }
  }
}

// Marks the failure only for gauges on this host whose own failure list names the kind, so
// switched stays a subset of failures.
void Coverage::failure_switched(const host::Host& host, std::uint32_t kind) {
  for (const auto& owned : host.placements()) {
    Gauge& g = gauge(*owned);
    if (g.failures.count(kind) != 0) g.switched.insert(kind);
  }
}

void Coverage::read_unplaced(ScenarioRunner& probe) {
  for (auto& [module, gauges] : modules_) {
    for (auto& [name, g] : gauges) {
      if (g.known || g.module_path.empty()) continue;
      // Places the gauge by itself just to read its lists. Calling read directly, not through
      // gauge(), keeps placed at 0, so the report still shows that no panel had it.
      read(g, place_alone(probe, g.module_path, name, nullptr));
    }
  }
}

void Coverage::service(const host::Placement& placement, std::int32_t id) {
  gauge(placement).services.insert(id);
}

void Coverage::mouse(const host::Placement& placement, int record, host::Click kind) {
  for (Area& area : gauge(placement).areas) {
    // Several areas may share a record, so the loop goes on after a match. The click is noted even
    // if takes does not list it.
    if (area.record == record) area.reached.insert(kind);
  }
}

void Coverage::tooltip(const host::Placement& placement, int record) {
  for (Tooltip& tip : gauge(placement).tooltips) {
    if (tip.record == record) tip.read = true;
  }
}

void Coverage::event(const host::Placement* from, const host::Event& event) {
  // An event without a placement belongs to no gauge and is dropped. The others are counted by
  // their text, which write_json later searches for sounds.
  if (from != nullptr) ++gauge(*from).events[host::to_string(event)];
}

Coverage::Totals Coverage::totals(const std::map<std::string, Gauge>& gauges) {
  Totals t;
  for (const auto& [name, g] : gauges) {
    ++t.gauges;
    if (g.placed > 0) ++t.placed;
    for (const Area& a : g.areas) {
      ++t.areas;
      // One kind of click is enough: an area that takes left and right counts as reached after
      // either.
      if (!a.reached.empty()) ++t.areas_reached;
    }
    for (const Tooltip& tip : g.tooltips) {
      ++t.tooltips;
      if (tip.read) ++t.tooltips_read;
    }
    for (const Icon& icon : g.icons) {
      // Pictures count singly, not per icon: an icon with four pictures of which three were shown
      // adds 4 and 3.
      t.pictures += static_cast<int>(icon.shown.size());
      t.pictures_shown += static_cast<int>(std::count(icon.shown.begin(), icon.shown.end(), true));
    }
    for (const Range& r : g.ranges) {
      // Without a table there are no limits to compare with, so full would have no meaning.
      if (!r.has_table) continue;
      ++t.ranges;
      if (r.full()) ++t.ranges_full;
    }
  }
  return t;
}

// Writes one object per module, holding its gauges and then its totals, in the order of the maps'
// keys. Each list of what was never used is built up beside its count and written after it.
void Coverage::write_json(std::ostream& out) const {
  out << "{\"modules\":{";
  bool first_module = true;
  for (const auto& [module, gauges] : modules_) {
    out << (first_module ? "" : ",") << "\n" << json_text(module) << ":{\"gauges\":{";
    first_module = false;
    bool first = true;
    for (const auto& [name, g] : gauges) {
      out << (first ? "" : ",") << "\n  " << json_text(name) << ":{\"placed\":" << g.placed;
      first = false;
      // Areas.
      int reached = 0;
      // Both strings start with the bracket that the output below closes. The string never is used
      // again for tooltips and pictures and must be reset before each.
      std::string never = "[", all = "[";
      for (const Area& a : g.areas) {
        std::string item = "{\"record\":" + std::to_string(a.record) +
                           ",\"box\":" + box_json(a.box) + ",\"takes\":" + clicks_json(a.takes) +
                           ",\"reached\":" + clicks_json(a.reached);
        if (a.event_id != 0) item += ",\"event\":" + std::to_string(a.event_id);
        item += "}";
        all += (all.size() > 1 ? "," : "") + item;
        if (a.reached.empty()) {
          never += (never.size() > 1 ? "," : "") + item;
        } else {
          ++reached;
        }
      }
      out << ",\"areas\":{\"total\":" << g.areas.size() << ",\"reached\":" << reached
          << ",\"never\":" << never << "],\"all\":" << all << "]}";
      // Tooltips.
      int read = 0;
      never = "[";
      for (const Tooltip& tip : g.tooltips) {
        if (tip.read) {
          ++read;
        } else {
          never += (never.size() > 1 ? "," : "") + std::string("{\"record\":") +
                   std::to_string(tip.record) + ",\"box\":" + box_json(tip.box) + "}";
        }
      }
      out << ",\"tooltips\":{\"total\":" << g.tooltips.size() << ",\"read\":" << read
          << ",\"never\":" << never << "]}";
      // Pictures.
      int pictures = 0, shown = 0;
      never = "[";
      for (const Icon& icon : g.icons) {
        for (std::size_t k = 0; k < icon.shown.size(); ++k) {
          ++pictures;
          if (icon.shown[k]) {
            ++shown;
          } else {
            // An icon's bitmaps are numbered in a row: with a first bitmap of 200, picture 2 is
            // reported as bitmap 202.
            never += (never.size() > 1 ? "," : "") + std::string("{\"element\":") +
                     std::to_string(icon.element) + ",\"picture\":" + std::to_string(k) +
                     ",\"bitmap\":" + std::to_string(icon.bitmap + static_cast<int>(k)) + "}";
          }
        }
      }
      out << ",\"pictures\":{\"total\":" << pictures << ",\"shown\":" << shown
          << ",\"never\":" << never << "]}";
      // Needles, sliders, strips and sprites.
      out << ",\"ranges\":[";
      for (std::size_t k = 0; k < g.ranges.size(); ++k) {
        const Range& r = g.ranges[k];
        // A range without any finite reading gives null, which sets it apart from one that stayed
        // at 0.
        out << (k ? "," : "") << "{\"element\":" << r.element << ",\"what\":" << json_text(r.what)
            << ",\"took\":"
            << (r.seen ? "[" + json_number(r.low) + "," + json_number(r.high) + "]" : "null");
        if (r.has_table) {
          out << ",\"table\":[" << json_number(r.table_low) << "," << json_number(r.table_high)
              << "],\"full\":" << (r.full() ? "true" : "false");
        }
        out << "}";
      }
      out << "]";
      out << ",\"events\":{";
      bool first_event = true;
      for (const auto& [event, count] : g.events) {
        out << (first_event ? "" : ",") << json_text(event) << ":" << count;
        first_event = false;
      }
      out << "}";
      // The sounds come out of the event texts: play:12 gives 12. The set drops repeats and sorts
      // by number, where the map's text order would put play:10 before play:9. The part after the
      // colon must begin with a number, as stoul throws otherwise.
      std::set<std::uint32_t> sounds;
      for (const auto& [event, count] : g.events) {
        if (event.rfind("play:", 0) == 0)
          sounds.insert(static_cast<std::uint32_t>(std::stoul(event.substr(5))));
      }
      const auto number = [](auto n) { return std::to_string(n); };
      out << ",\"sounds\":" << list_json(sounds, number);
      out << ",\"failures\":{\"reads\":" << list_json(g.failures, number)
          << ",\"switched\":" << list_json(g.switched, number) << "}";
      out << ",\"services\":" << list_json(g.services, number) << "}";
    }
    const Totals t = totals(gauges);
    // The first brace closes the gauges; the three at the end close the ranges, the totals and the
    // module.
    out << "},\n\"totals\":{\"gauges\":" << t.gauges << ",\"placed\":" << t.placed
        << ",\"areas\":{\"total\":" << t.areas << ",\"reached\":" << t.areas_reached << "}"
        << ",\"tooltips\":{\"total\":" << t.tooltips << ",\"read\":" << t.tooltips_read << "}"
        << ",\"pictures\":{\"total\":" << t.pictures << ",\"shown\":" << t.pictures_shown << "}"
        << ",\"ranges\":{\"with_table\":" << t.ranges << ",\"full\":" << t.ranges_full << "}}}";
  }
  out << "}}\n";
}

}  // namespace bench
