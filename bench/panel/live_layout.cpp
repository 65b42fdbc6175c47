// The host following the edited panel: geometry in place, placements added and removed.
#include "bench/panel/live_layout.h"

#include <algorithm>
#include <set>

#include "bench/panel/edit_session.h"
#include "host/host.h"

namespace bench::panel {

namespace {

// The height handed over is the one written on the line, or 0 when the line has none, as
// install_panel does; the resolved Gauge::height is not used here.
void set_geometry(host::Placement& p, const Gauge& g) {
  p.x = g.x;
  p.y = g.y;
  p.width = g.width;
  p.height = g.height_given.value_or(0);
}

// Compares exactly what set_geometry writes. A field in one and not the other would either leave a
// change unapplied or report the window as changed on every step.
bool same_geometry(const host::Placement& p, const Gauge& g) {
  return p.x == g.x && p.y == g.y && p.width == g.width && p.height == g.height_given.value_or(0);
}

}  // namespace

// Ids are rebuilt with instance_id, whose index counts all gauge lines and not just live ones, so
// `panel` must be the one install_panel was given, before any edit. A live gauge the host does not
// hold under that id is left out.
LiveLayout::LiveLayout(host::Host& host, const Panel& panel) : host_(host) {
  for (const auto* list : {&panel.windows, &panel.vcockpits}) {
    for (const Window& w : *list) {
      Known& known = windows_[{w.kind, w.number}];
      known.ident = w.ident;
      for (std::size_t i = 0; i < w.gauges.size(); ++i) {
        const Gauge& g = w.gauges[i];
        if (g.status != GaugeStatus::live || host.find(instance_id(w, i)) == nullptr) continue;
        known.placed.push_back(
            {gauge_id(g), instance_id(w, i), g.module_file, g.name, g.parameters, w.ident});
      }
    }
  }
}

std::string LiveLayout::fresh_id(const Window& window) {
  // Ids of their own, so that they never meet install_panel's, whose numbers are places in the
  // file at the start.
  std::string id;
  // next_ is shared by all windows and never goes back, so the id of a removed placement is not
  // handed out again.
  do {
    id = (window.kind == Window::Kind::vcockpit ? "vc" : "w") + std::to_string(window.number) +
         ".edit" + std::to_string(next_++);
  } while (host_.find(id) != nullptr);
  return id;
}

// For each window this pairs live gauges with running placements, removes the unpaired placements,
// then updates or places gauges in file order and corrects the draw order.
std::vector<std::uint32_t> LiveLayout::follow(const Panel& panel) {
  std::set<std::uint32_t> touched;
  std::map<WindowKey, Known> now;
  for (const auto* list : {&panel.windows, &panel.vcockpits}) {
    for (const Window& w : *list) {
      const WindowKey key{w.kind, w.number};
      Known before;
      // Taking the entry out means that what is left in windows_ after the loops is just the
      // windows the panel no longer has.
      if (auto found = windows_.find(key); found != windows_.end()) {
        before = std::move(found->second);
        windows_.erase(found);
      }
      // Each live gauge with the placement that runs it still, if one does.
      std::vector<std::size_t> wanted;
      // Runs parallel to `wanted`: the index into before.placed, or -1 for a gauge that must be
      // placed anew.
      std::vector<int> match;
      std::vector<bool> kept(before.placed.size(), false);
      for (std::size_t i = 0; i < w.gauges.size(); ++i) {
        const Gauge& g = w.gauges[i];
        if (g.status != GaugeStatus::live) continue;
        const std::string id = gauge_id(g);
        int m = -1;
        for (std::size_t j = 0; j < before.placed.size(); ++j) {
          const Placed& p = before.placed[j];
          // Geometry is left out of the comparison, so a moved gauge keeps running. kept[j] lets a
          // placement serve one gauge only, even when two lines read the same.
          if (!kept[j] && p.gauge == id && p.module_file == g.module_file && p.name == g.name &&
              p.parameters == g.parameters && p.ident == w.ident) {
            m = static_cast<int>(j);
            kept[j] = true;
            break;
          }
        }
        wanted.push_back(i);
        match.push_back(m);
      }
      for (std::size_t j = 0; j < before.placed.size(); ++j) {
        if (kept[j]) continue;
        host_.remove(before.placed[j].id);
        // The old ident is reported, which differs from w.ident when the edit changed the window's
        // ident.
        touched.insert(before.placed[j].ident);
      }
      Known& known = now[key];
      known.ident = w.ident;
      for (std::size_t k = 0; k < wanted.size(); ++k) {
        const Gauge& g = w.gauges[wanted[k]];
        if (match[k] >= 0) {
          Placed& p = before.placed[static_cast<std::size_t>(match[k])];
          host::Placement* placement = host_.find(p.id);
          if (!same_geometry(*placement, g)) {
            set_geometry(*placement, g);
            touched.insert(w.ident);
          }
          // Moving out of before.placed is fine because kept[] gave each index to one gauge at
          // most.
          known.placed.push_back(std::move(p));
          continue;
        }
        const std::string id = fresh_id(w);
        try {
          host::Module& module = host_.load_module(g.module_file);
          host::Placement& placement =
              host_.place(id, module, g.name, w.ident, g.parameters ? &*g.parameters : nullptr);
          set_geometry(placement, g);
        } catch (const std::exception& e) {
          now.merge(windows_);  // what is placed so far stays known
          windows_ = std::move(now);
          throw ScriptError(panel.file, g.line, e.what());
        }
        known.placed.push_back({gauge_id(g), id, g.module_file, g.name, g.parameters, w.ident});
        touched.insert(w.ident);
      }
      // The host draws a window's gauges in the order they were placed; the file's order is
      // what the simulator draws.
      std::vector<host::Placement*> order;
      for (const Placed& p : known.placed) order.push_back(host_.find(p.id));
      std::vector<host::Placement*> placed_now;
      for (const auto& p : host_.placements()) {
        if (p->window() == w.ident) placed_now.push_back(p.get());
      }
      // A gauge added between two others is placed last on the host, giving A, B, new where the
      // file has A, new, B; reorder puts that right. When the counts differ, the window also holds
      // placements not tracked here, and the order is left alone.
      if (order.size() == placed_now.size() && order != placed_now) {
        host_.reorder(w.ident, order);
        touched.insert(w.ident);
      }
    }
  }
  // Windows that are gone take their gauges with them.
  for (auto& [key, known] : windows_) {
    for (const Placed& p : known.placed) host_.remove(p.id);
    // A window that had no live gauges leaves nothing to draw again.
    if (!known.placed.empty()) touched.insert(known.ident);
  }
  windows_ = std::move(now);
  return {touched.begin(), touched.end()};
}

// Expects a window of the panel last given to follow, since lines are found by gauge id alone.
std::vector<LiveLayout::Live> LiveLayout::gauges(const Window& window) const {
  std::vector<Live> out;
  const auto found = windows_.find({window.kind, window.number});
  if (found == windows_.end()) return out;
  std::size_t at = 0;
  for (const Placed& p : found->second.placed) {
    // The placements are in the file's order: find each one's line from where the last was.
    while (at < window.gauges.size() && gauge_id(window.gauges[at]) != p.gauge) ++at;
    if (at == window.gauges.size()) break;
    // Stepping past the matched line makes a second placement with the same id find the next line,
    // not this one again.
    out.push_back({host_.find(p.id), at++});
  }
  return out;
}

}  // namespace bench::panel
