// The host's placements following a panel as the layout editor changes it, while the gauges run:
// a moved or sized gauge changes its placement in place, an added one is placed (and installed
// when its window is open), a removed one is taken off. A gauge whose module, name, parameters or
// window ident changed is placed again, from its first cycle; a change of draw order reorders
// the placements, which run on.
//
//   LiveLayout layout(host, panel);      // after install_panel(runner, panel)
//   session.apply(edit);
//   for (std::uint32_t ident : layout.follow(session.panel())) ... draw that window again
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/panel/panel.h"

namespace bench::panel {

class LiveLayout {
 public:
  // The placements install_panel made for `panel` on `host`.
  LiveLayout(host::Host& host, const Panel& panel);

  // Brings the host to `panel`; answers the idents of the windows whose gauges changed (sorted,
  // each once), including a window whose ident went. Throws ScriptError when the host refuses a
  // gauge.
  std::vector<std::uint32_t> follow(const Panel& panel);

  // A window's live gauges in the order they draw (the file's order), with each one's index in
  // window.gauges; empty for a window the layout does not know.
  struct Live {
    host::Placement* placement;
    std::size_t index;
  };
  std::vector<Live> gauges(const Window& window) const;

 private:
  // A window by its kind and section number, which edits keep.
  using WindowKey = std::pair<Window::Kind, int>;
  struct Placed {
    std::string gauge;  // "g03"
    std::string id;     // the host's instance id
    std::string module_file, name;
    std::optional<std::string> parameters;
    std::uint32_t ident = 0;
  };
  struct Known {
    std::uint32_t ident = 0;
    std::vector<Placed> placed;  // in draw order
  };

  std::string fresh_id(const Window& window);

  host::Host& host_;
  std::map<WindowKey, Known> windows_;
  std::size_t next_ = 0;
};

}  // namespace bench::panel
