/*
 * Wraps a cairo image surface and its context in simple drawing calls, and turns the result into
 * plain RGB bytes. The helpers start a new path, set their own source and paint at once, so later
 * calls cover earlier ones. Settings made in the constructor, such as the line cap, stay in force
 * on the shared context; code that changes them through cr() has to put them back. Flatten comes
 * at the end and applies the rule that pure black means transparent.
 */
#include "canvas.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace art {
namespace {

// Below this coverage a pixel is left to the panel.
constexpr int OPAQUE_FROM = 96;
// What a partly covered pixel is laid over, and the darkest visible paint.
constexpr int PANEL_DARK = 8;

}  // namespace

// The context is made from surface_, so surface_ has to stay declared before cr_ in the class.
// With hinting and metric hinting off, glyph shapes and advances are not snapped to whole pixels.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
      cairo_font_options_create(), cairo_font_options_destroy);
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_subpixel_order(options.get(), CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_set_font_options(cr_, options.get());
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
}

// The context holds its own reference to the surface, so the pixels are freed by the second call.
Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::source(Colour c) const { cairo_set_source_rgb(cr_, c.red, c.green, c.blue); }

void Canvas::circle(Point centre, double radius, Colour fill) const {
  cairo_new_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, radius, 0, 2 * PI);
  source(fill);
  cairo_fill(cr_);
}

void Canvas::ring(Point centre, double inner, double outer, Colour fill) const {
  cairo_new_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, outer, 0, 2 * PI);
  cairo_new_sub_path(cr_);
  // Runs against the outer arc, so under cairo's default winding rule the two cancel inside and
  // the middle stays unpainted. The new sub-path before it prevents a line joining the two
  // circles.
  cairo_arc_negative(cr_, centre.x, centre.y, inner, 2 * PI, 0);
  source(fill);
  cairo_fill(cr_);
}

void Canvas::shaded_ring(Point centre, double inner, double outer, Colour base) const {
  auto shade = [&](double k) {
    // The floor of 0.03 keeps dark shades off pure black. A base channel of 0.6 gives 1.0 (cut
    // from 1.14), 0.6 and 0.27 for the three stops.
    return Colour{std::clamp(base.red * k, 0.03, 1.0), std::clamp(base.green * k, 0.03, 1.0),
                  std::clamp(base.blue * k, 0.03, 1.0)};
  };
  // The axis runs between corners of the square round the ring. The ring itself covers only about
  // 0.15 to 0.85 of it, so the end colours are approached but not reached.
  cairo_pattern_t* light = cairo_pattern_create_linear(centre.x - outer, centre.y - outer,
                                                       centre.x + outer, centre.y + outer);
  const Colour hi = shade(1.9);
  const Colour mid = shade(1.0);
  const Colour lo = shade(0.45);
  cairo_pattern_add_color_stop_rgb(light, 0, hi.red, hi.green, hi.blue);
  cairo_pattern_add_color_stop_rgb(light, 0.5, mid.red, mid.green, mid.blue);
  cairo_pattern_add_color_stop_rgb(light, 1, lo.red, lo.green, lo.blue);
  cairo_new_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, outer, 0, 2 * PI);
  cairo_new_sub_path(cr_);
  cairo_arc_negative(cr_, centre.x, centre.y, inner, 2 * PI, 0);
  cairo_set_source(cr_, light);
  cairo_fill(cr_);
  // The context keeps its own reference to the pattern; this drops ours.
  cairo_pattern_destroy(light);
  // The inner lip catches the light on the far side: a thin ring shaded the other way.
  const double lip = std::min(2.0, (outer - inner) / 4);
  // The lip is a quarter of the ring's thickness, at most 2: radii 20 and 24 give 1, radii 20 and
  // 40 give 2.
  cairo_pattern_t* edge = cairo_pattern_create_linear(centre.x - inner, centre.y - inner,
                                                      centre.x + inner, centre.y + inner);
  cairo_pattern_add_color_stop_rgb(edge, 0, lo.red, lo.green, lo.blue);
  cairo_pattern_add_color_stop_rgb(edge, 1, hi.red, hi.green, hi.blue);
  cairo_new_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, inner + lip, 0, 2 * PI);
  cairo_new_sub_path(cr_);
  cairo_arc_negative(cr_, centre.x, centre.y, inner, 2 * PI, 0);
  cairo_set_source(cr_, edge);
  cairo_fill(cr_);
  cairo_pattern_destroy(edge);
}

void Canvas::line(Point from, Point to, double width, Colour c) const {
  cairo_new_path(cr_);
  cairo_move_to(cr_, from.x, from.y);
  cairo_line_to(cr_, to.x, to.y);
  cairo_set_line_width(cr_, width);
  source(c);
  cairo_stroke(cr_);
}

void Canvas::clear_circle(Point centre, double radius) const {
  cairo_save(cr_);
  // This operator erases what the path covers instead of painting over it; the restore below
  // returns to normal painting.
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_new_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, radius, 0, 2 * PI);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::text(const std::string& s, Point at, double size, Colour c, bool bold, double angle,
                  double stretch) const {
  cairo_save(cr_);
  cairo_select_font_face(cr_, "Arial", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t ink;
  // Measured before the transforms below, so the extents are those of the unturned, unstretched
  // text.
  cairo_text_extents(cr_, s.c_str(), &ink);
  // Cairo applies the last transform first: the text is stretched along its own height, then
  // turned, then moved to its place.
  cairo_translate(cr_, at.x, at.y);
  cairo_rotate(cr_, radians(angle));
  cairo_scale(cr_, 1, stretch);
  // Puts the middle of the ink on the origin. With a bearing of 1 and a width of 10 the pen starts
  // at -6 and the ink spans -5 to 5. Baselines can therefore differ between texts set at the same
  // height.
  cairo_move_to(cr_, -ink.x_bearing - ink.width / 2, -ink.y_bearing - ink.height / 2);
  source(c);
  cairo_show_text(cr_, s.c_str());
  cairo_restore(cr_);
}

// Uses the same face, weight and size settings as text, so half of this width is the distance from
// its centre to either edge of the ink at angle 0.
double Canvas::text_width(const std::string& s, double size, bool bold) const {
  cairo_save(cr_);
  cairo_select_font_face(cr_, "Arial", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t ink;
  cairo_text_extents(cr_, s.c_str(), &ink);
  cairo_restore(cr_);
  return ink.width;
}

Pixels Canvas::flatten() const {
  // Finishes pending drawing before the pixel memory is read directly.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  Pixels out{width_, height_,
             std::vector<std::uint8_t>(static_cast<std::size_t>(width_) *
                                       static_cast<std::size_t>(height_) * 3)};
  for (int y = 0; y < height_; ++y) {
    // Rows are stride bytes apart, which need not equal width * 4. Each pixel is one native 32-bit
    // word with alpha in the top byte.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t p = row[x];
      const int a = static_cast<int>(p >> 24);
      std::uint8_t* o = &out.rgb[(static_cast<std::size_t>(y) * width_ + x) * 3];
      if (a < OPAQUE_FROM) {
        o[0] = o[1] = o[2] = 0;
        continue;
      }
      // Premultiplied colour over the dark panel.
      const int under = (255 - a) * PANEL_DARK;
      int rgb[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                    static_cast<int>(p & 0xFF)};
      // The channel already carries its alpha, so only the panel's share is added, rounded to
      // nearest: white at alpha 128 becomes 128 + 4 = 132. An opaque pixel gets 0 and keeps its
      // colour.
      for (int& v : rgb) v = std::min(255, v + (under + 127) / 255);
      // Black paint that is opaque or nearly so gets nothing from the panel and would turn
      // transparent; it is lifted to the darkest visible grey.
      if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) rgb[0] = rgb[1] = rgb[2] = PANEL_DARK;
      for (int i = 0; i < 3; ++i) o[i] = static_cast<std::uint8_t>(rgb[i]);
    }
  }
  return out;
}

void release_font_caches() {
  // Cairo's font caches hold fontconfig objects, so they have to go before fontconfig shuts down.
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace art
