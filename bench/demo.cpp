/*
 * Writes what a host's gauges show as plain text, a heading for each placement and one line for
 * each of its elements. describe reads the state the host holds at that moment, so the panel
 * cycles must have run before it is called.
 */
#include "bench/demo.h"

#include "host/numbers.h"

namespace bench {

namespace {

const char* kind_name(gauge::ElementKind kind) {
  switch (kind) {
    case gauge::ElementKind::static_image: return "picture";
    case gauge::ElementKind::needle: return "needle";
    case gauge::ElementKind::string: return "text";
    case gauge::ElementKind::slider: return "slider";
    case gauge::ElementKind::icon: return "icon";
    case gauge::ElementKind::moving_image: return "strip";
    case gauge::ElementKind::sprite: return "sprite";
  }
  return "element";
}

}  // namespace

void describe(host::Host& host, std::ostream& out) {
  using host::format_number;
  for (const auto& placement : host.placements()) {
    out << placement->header().name << " (" << placement->id() << ")\n";
    const auto& elements = placement->elements();
    // Elements are numbered from 1 in the text, while the host is asked with the index from 0.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const host::ElementState& e = *elements[i];
      out << "  " << i + 1 << " " << kind_name(e.kind()) << " " << host.shown_bitmap(*placement, i);
      // Which fields of the state count depends on the kind; a static image has nothing to tell
      // beyond its bitmap.
      switch (e.kind()) {
        case gauge::ElementKind::needle:
          out << "  value " << format_number(e.value) << ", at " << format_number(e.pose.angle)
              << " degrees";
          break;
        case gauge::ElementKind::icon: out << "  picture " << e.picture; break;
        case gauge::ElementKind::string: out << "  \"" << e.record.string.text << "\""; break;
        case gauge::ElementKind::slider:
        case gauge::ElementKind::moving_image:
          out << "  x " << format_number(e.x) << ", y " << format_number(e.y);
          break;
        case gauge::ElementKind::sprite:
          out << "  x " << format_number(e.x) << ", y " << format_number(e.y) << ", rotation "
              << format_number(e.rotation);
          break;
        case gauge::ElementKind::static_image: break;
      }
      // An element that is not drawn keeps its line, so the numbering has no gaps.
      if (!host.drawn(*placement, i)) out << "  (not drawn)";
      out << "\n";
    }
  }
}

}  // namespace bench
