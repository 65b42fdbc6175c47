// The live gauges of a panel onto a host, and the files a render writes.
#include <cctype>

#include "bench/panel/panel.h"
#include "bench/panel/text.h"
#include "host/host.h"

namespace bench::panel {

std::string instance_id(const Window& window, std::size_t index) {
  return (window.kind == Window::Kind::vcockpit ? "vc" : "w") + std::to_string(window.number) +
         ".gauge" + std::to_string(index);
}

void install_panel(ScenarioRunner& runner, const Panel& panel) {
  host::Host& host = *runner.host();
  for (const auto* list : {&panel.windows, &panel.vcockpits}) {
    for (const Window& window : *list) {
      for (std::size_t i = 0; i < window.gauges.size(); ++i) {
        const Gauge& g = window.gauges[i];
        if (g.status != GaugeStatus::live) continue;
        host::Placement* placement = nullptr;
        try {
          host::Module& module = host.load_module(g.module_file);
          placement = &host.place(instance_id(window, i), module, g.name, window.ident,
                                  g.parameters ? &*g.parameters : nullptr);
        } catch (const std::exception& e) {
          throw ScriptError(panel.file, g.line, e.what());
        }
        placement->x = g.x;
        placement->y = g.y;
        placement->width = g.width;
        placement->height = g.height_given.value_or(0);
      }
    }
  }
  for (const Window& window : panel.windows) {
    if (window.visible) host.open_window(window.ident);
  }
  // A virtual cockpit's texture is drawn whenever the cockpit is: its gauges always run.
  for (const Window& window : panel.vcockpits) host.open_window(window.ident);
}

std::string picture_name(const std::string& panel_stem, const Window& window) {
  // Letters and digits of the title, lower case, words joined by "-"; long titles are cut so
  // that the name stays well within what every file system takes.
  constexpr std::size_t LONGEST = 48;
  const std::string& words = window.kind == Window::Kind::vcockpit ? window.texture : window.title;
  std::string slug;
  for (char c : words) {
    if (slug.size() >= LONGEST) break;
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  std::string stem = panel_stem.substr(0, LONGEST);
  return stem + (window.kind == Window::Kind::vcockpit ? "-vcockpit" : "-window") +
         two_digits(window.number) + (slug.empty() ? "" : "-" + slug) + ".png";
}

}  // namespace bench::panel
