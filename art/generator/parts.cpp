/*
 * Draws shaded knobs, screw heads and spheres with cairo, and checks and looks up the lines of an
 * entry described by properties. Each shape sets its own path and gradient on the canvas's
 * context, fills, then releases the gradient; the shades are derived from the colours passed in.
 * Properties checks the keys while it is constructed, so get and need only search its map and wrap
 * the line they find in Args.
 */
#include "parts.h"

#include <algorithm>

namespace art {

Point read_point(Args& args) {
  const double x = args.number();
  return {x, args.number()};
}

// Paints from back to front: body, ridges, cap. Zero knurls give a plain circle without ridges.
void draw_knob(const Canvas& canvas, Point centre, const KnobStyle& style) {
  cairo_t* cr = canvas.cr();
  const double r = style.radius;
  cairo_new_path(cr);
  if (style.knurls > 0) {
    // Rounded serrations: a ring of small bumps, so the knob reads as knurled at any size.
    const double depth = std::clamp(r * 0.06, 1.0, 3.0);
    // Two bumps per knurl, each sampled at four points where the radius runs r, r - depth / 2, r -
    // depth, r - depth / 2. With 20 knurls n is 40 and the loop visits 161 points, the last
    // repeating the first.
    const int n = style.knurls * 2;
    for (int i = 0; i <= n * 4; ++i) {
      const double a = 2 * PI * i / (n * 4);
      const double rr = r - depth * (0.5 - 0.5 * std::cos(a * n));
      const double x = centre.x + rr * std::cos(a);
      const double y = centre.y + rr * std::sin(a);
      if (i == 0) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_close_path(cr);
  } else {
    cairo_arc(cr, centre.x, centre.y, r, 0, 2 * PI);
  }
  // Lit from the upper left.
  cairo_pattern_t* body =
      cairo_pattern_create_linear(centre.x - r, centre.y - r, centre.x + r, centre.y + r);
  const Colour& b = style.body;
  // The small addend gives even a black body a highlight, and the 0.03 floor keeps the far end off
  // pure black. A red of 0.2 runs 0.49, 0.2, 0.1 from upper left to lower right.
  cairo_pattern_add_color_stop_rgb(body, 0, std::min(1.0, b.red * 2.2 + 0.05),
                                   std::min(1.0, b.green * 2.2 + 0.05),
                                   std::min(1.0, b.blue * 2.2 + 0.05));
  cairo_pattern_add_color_stop_rgb(body, 0.55, b.red, b.green, b.blue);
  cairo_pattern_add_color_stop_rgb(body, 1, std::max(0.03, b.red * 0.5),
                                   std::max(0.03, b.green * 0.5), std::max(0.03, b.blue * 0.5));
  cairo_set_source(cr, body);
  cairo_fill(cr);
  // The context keeps its own reference to its source, so this drops only the local one.
  cairo_pattern_destroy(body);
  // Ridges between the serrations, light on the lit side and dark on the other.
  for (int i = 0; i < style.knurls; ++i) {
    const double a = 360.0 * i / style.knurls;
    // lit is 1 at 225 degrees and 0 at 45, so k falls from 2.35 to 0.45; a red of 0.2 gives ridges
    // from 0.51 down to 0.09.
    const double lit = 0.5 + 0.5 * std::cos(radians(a + 135));
    const double k = 0.45 + 1.9 * lit;
    const Colour ridge{std::clamp(b.red * k + 0.04 * lit, 0.03, 1.0),
                       std::clamp(b.green * k + 0.04 * lit, 0.03, 1.0),
                       std::clamp(b.blue * k + 0.04 * lit, 0.03, 1.0)};
    // Ridges begin at 0.74 r because the cap, painted afterwards, covers everything out to 0.72 r.
    canvas.line(polar(centre, r * 0.74, a), polar(centre, r * 0.97, a), std::max(0.8, r * 0.045),
                ridge);
  }

  // The cap: a flat face inside the serrations, lit the other way so it looks recessed.
  const double cap = r * 0.72;
  cairo_pattern_t* face = cairo_pattern_create_radial(centre.x - cap * 0.3, centre.y - cap * 0.3,
                                                      cap * 0.1, centre.x, centre.y, cap);
  const Colour& c = style.cap;
  cairo_pattern_add_color_stop_rgb(face, 0, std::min(1.0, c.red * 1.5 + 0.03),
                                   std::min(1.0, c.green * 1.5 + 0.03),
                                   std::min(1.0, c.blue * 1.5 + 0.03));
  cairo_pattern_add_color_stop_rgb(face, 1, c.red, c.green, c.blue);
  cairo_new_path(cr);
  cairo_arc(cr, centre.x, centre.y, cap, 0, 2 * PI);
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
}

void draw_screw(const Canvas& canvas, Point centre, double radius, double slot_degrees,
                Colour metal) {
  cairo_t* cr = canvas.cr();
  cairo_pattern_t* head = cairo_pattern_create_radial(
      centre.x - radius * 0.4, centre.y - radius * 0.4, radius * 0.1, centre.x, centre.y, radius);
  cairo_pattern_add_color_stop_rgb(head, 0, std::min(1.0, metal.red * 1.6),
                                   std::min(1.0, metal.green * 1.6),
                                   std::min(1.0, metal.blue * 1.6));
  cairo_pattern_add_color_stop_rgb(head, 1, metal.red * 0.55, metal.green * 0.55,
                                   metal.blue * 0.55);
  cairo_new_path(cr);
  cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * PI);
  cairo_set_source(cr, head);
  cairo_fill(cr);
  cairo_pattern_destroy(head);
  const Colour slot{std::max(0.035, metal.red * 0.2), std::max(0.035, metal.green * 0.2),
                    std::max(0.035, metal.blue * 0.2)};
  // The slot runs through the centre, so angles 180 degrees apart look the same. Radius 10 gives a
  // slot 16 long and 2.5 wide; below radius 4 the width stays at 1.
  canvas.line(polar(centre, radius * 0.8, slot_degrees),
              polar(centre, radius * 0.8, slot_degrees + 180), std::max(1.0, radius * 0.25), slot);
}

void draw_sphere(const Canvas& canvas, Point c, double r, Colour base) {
  cairo_pattern_t* shine =
      cairo_pattern_create_radial(c.x - r * 0.35, c.y - r * 0.4, r * 0.05, c.x, c.y, r);
  // The highlight adds to the base instead of scaling it, so a black sphere still shines at 0.55.
  cairo_pattern_add_color_stop_rgb(shine, 0, std::min(1.0, base.red + 0.55),
                                   std::min(1.0, base.green + 0.55),
                                   std::min(1.0, base.blue + 0.55));
  cairo_pattern_add_color_stop_rgb(shine, 0.35, base.red, base.green, base.blue);
  cairo_pattern_add_color_stop_rgb(shine, 1, std::max(0.035, base.red * 0.5),
                                   std::max(0.035, base.green * 0.5),
                                   std::max(0.035, base.blue * 0.5));
  cairo_new_path(canvas.cr());
  cairo_arc(canvas.cr(), c.x, c.y, r, 0, 2 * PI);
  cairo_set_source(canvas.cr(), shine);
  cairo_fill(canvas.cr());
  cairo_pattern_destroy(shine);
}

// Keeps references to the entry and manifest and pointers to the entry's lines, so both must
// outlive this object and the lines must not be moved meanwhile. A key that a painter leaves out
// of known is rejected here, before get could look for it.
Properties::Properties(const Entry& entry, const Manifest& manifest,
                       std::initializer_list<std::string_view> known)
    : entry_(entry), manifest_(manifest) {
  for (const Line& line : entry.lines) {
    if (std::find(known.begin(), known.end(), line.key) == known.end()) {
      std::string list;
      for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
      throw ManifestError(line.where, "unknown property '" + line.key + "' of a " + entry.kind +
                                          " (known: " + list + ")");
    }
    if (!lines_.emplace(line.key, &line).second) {
      throw ManifestError(line.where, "'" + line.key + "' given twice");
    }
  }
}

std::optional<Args> Properties::get(std::string_view key) const {
  const auto found = lines_.find(key);
  if (found == lines_.end()) return std::nullopt;
  return Args(*found->second, manifest_);
}

Args Properties::need(std::string_view key) const {
  const auto found = lines_.find(key);
  // fail always throws, so the dereference below is reached only with a line found.
  if (found == lines_.end()) fail("needs '" + std::string(key) + "'");
  return Args(*found->second, manifest_);
}

void Properties::fail(const std::string& message) const {
  throw ManifestError(entry_.where, entry_.kind + " " + std::to_string(entry_.id) + ": " + message);
}

}  // namespace art
