// The dial painter: faces, covers, discs, plates and marks, drawn line by line in the order the
// manifest gives. Marks that belong to a needle (ticks, numbers, labels, arcs) stand where that
// needle points, through the calibration declared above them.
#include "dial.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "args.h"
#include "parts.h"
#include "scale.h"

namespace art {
namespace {

// What one drawing line leaves for the next: the canvas and the current calibration, which stays
// empty until a calibration line sets it.
struct Dial {
  Canvas& canvas;
  std::optional<Scale> scale;

  // Guards each mark that is placed by value: it fails both without a calibration and with one
  // that has no points yet. The reference lasts until the next calibration line replaces the
  // scale.
  const Scale& need_scale(const Args& args) const {
    if (!scale || scale->empty()) args.fail("no calibration with points above this line");
    return *scale;
  }
};

// Only lays the path; the caller fills it. Cairo joins the four corner arcs with straight sides.
void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Keeps opposite corners from overlapping: a 40 by 10 plate with radius 8 gets 5, which makes
  // its short ends half circles. A radius of 0 gives a plain rectangle.
  r = std::min({r, w / 2, h / 2});
  cairo_new_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
  cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

void op_circle(Args& args, Dial& d) {
  const Point c = read_point(args);
  const double r = args.number();
  const Colour colour = args.need_colour("colour");
  if (const auto hot = args.option_colour("glow")) {
    // A lens lit from behind, or a glass dome catching the light: brightest a little above
    // and left of the middle, the rim in the circle's own colour.
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(c.x - r * 0.2, c.y - r * 0.25, r * 0.05, c.x, c.y, r);
    // The halfway mix comes at 0.45 rather than 0.5, so the hot spot fades a little sooner than in
    // an even blend.
    cairo_pattern_add_color_stop_rgb(glow, 0, hot->red, hot->green, hot->blue);
    cairo_pattern_add_color_stop_rgb(glow, 0.45, (hot->red + colour.red) / 2,
                                     (hot->green + colour.green) / 2,
                                     (hot->blue + colour.blue) / 2);
    cairo_pattern_add_color_stop_rgb(glow, 1, colour.red, colour.green, colour.blue);
    cairo_new_path(d.canvas.cr());
    cairo_arc(d.canvas.cr(), c.x, c.y, r, 0, 2 * PI);
    cairo_set_source(d.canvas.cr(), glow);
    cairo_fill(d.canvas.cr());
    cairo_pattern_destroy(glow);
  } else {
    d.canvas.circle(c, r, colour);
  }
  // The stroke is centred half its width inside the edge, so the circle does not grow: radius 40
  // with outline 4 is stroked at 38 and covers 36 to 40. An outline_colour without an outline is
  // left unread, and finish refuses it.
  if (const auto width = args.option("outline")) {
    const Colour edge = args.need_colour("outline_colour");
    cairo_new_path(d.canvas.cr());
    cairo_arc(d.canvas.cr(), c.x, c.y, r - *width / 2, 0, 2 * PI);
    cairo_set_line_width(d.canvas.cr(), *width);
    d.canvas.source(edge);
    cairo_stroke(d.canvas.cr());
  }
}

void op_ring(Args& args, Dial& d) {
  const Point c = read_point(args);
  const double inner = args.number();
  const double outer = args.number();
  // An inner radius of 0 is allowed and gives a full disc.
  if (!(inner >= 0 && outer > inner)) args.fail("a ring runs from its inner to its outer radius");
  const Colour colour = args.need_colour("colour");
  if (args.flag("shaded")) {
    d.canvas.shaded_ring(c, inner, outer, colour);
  } else {
    d.canvas.ring(c, inner, outer, colour);
  }
}

void op_plate(Args& args, Dial& d) {
  double x = 0, y = 0, w = d.canvas.width(), h = d.canvas.height();
  // Asked before any number is read, since the word stands where the numbers would. Without it
  // four numbers are required; with it, numbers given as well stay unread and end in an error.
  if (!args.flag("all")) {
    x = args.number();
    y = args.number();
    w = args.number();
    h = args.number();
  }
  const Colour c = args.need_colour("colour");
  rounded_rectangle(d.canvas.cr(), x, y, w, h, args.option("radius", 0.0));
  if (args.flag("shaded")) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + w, y + h);
    // Lighter at the top left, darker at the bottom right. The cut at 1.0 limits bright colours: a
    // channel of 0.8 runs from 1.0 (not 1.16) to 0.56.
    cairo_pattern_add_color_stop_rgb(p, 0, std::min(1.0, c.red * 1.45),
                                     std::min(1.0, c.green * 1.45), std::min(1.0, c.blue * 1.45));
    cairo_pattern_add_color_stop_rgb(p, 1, c.red * 0.7, c.green * 0.7, c.blue * 0.7);
    cairo_set_source(d.canvas.cr(), p);
    cairo_fill(d.canvas.cr());
    cairo_pattern_destroy(p);
  } else {
    d.canvas.source(c);
    cairo_fill(d.canvas.cr());
  }
}

// Removes whatever earlier lines painted there, so its place in the manifest matters: later lines
// can paint into the hole again.
void op_hole(Args& args, Dial& d) {
  const Point c = read_point(args);
  d.canvas.clear_circle(c, args.number());
}

void op_band(Args& args, Dial& d) {
  const Point c = read_point(args);
  const double r = args.number();
  const double width = args.option("width", 0.0);
  const double from = args.option("from", 0.0);
  const double to = args.option("to", 0.0);
  const Colour colour = args.need_colour("colour");
  // Width and both angles default to 0, so leaving out the width or the end angle normally stops
  // here instead of drawing nothing.
  if (!(width > 0) || !(to > from)) args.fail("a band needs a width and angles from < to");
  cairo_t* cr = d.canvas.cr();
  cairo_new_path(cr);
  cairo_arc(cr, c.x, c.y, r, radians(from), radians(to));
  cairo_set_line_width(cr, width);
  // Round caps reach half the width beyond both angles.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (const auto edge = args.option("outline")) {
    d.canvas.source(args.need_colour("outline_colour"));
    // The wider stroke goes down first and keeps the path; the band then covers its middle. Width
    // 6 with outline 1 is stroked at 8 and then at 6, which leaves 1 showing on each side.
    cairo_set_line_width(cr, width + 2 * *edge);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, width);
  }
  d.canvas.source(colour);
  cairo_stroke(cr);
  // The cap is a lasting setting of the shared context. Later strokes, such as ticks and arcs,
  // count on square-cut ends.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// A filled outline through its corners, for the symbols engraved on buttons.
void op_polygon(Args& args, Dial& d) {
  std::vector<Point> corners;
  while (args.number_follows()) corners.push_back(read_point(args));
  // The loop above ends at the first token that is not an unquoted number, so the corners have to
  // come before the options.
  if (corners.size() < 3) args.fail("a polygon needs at least three corners: X1 Y1 X2 Y2 X3 Y3");
  const Colour c = args.need_colour("colour");
  cairo_t* cr = d.canvas.cr();
  cairo_new_path(cr);
  cairo_move_to(cr, corners[0].x, corners[0].y);
  for (std::size_t i = 1; i < corners.size(); ++i) cairo_line_to(cr, corners[i].x, corners[i].y);
  cairo_close_path(cr);
  d.canvas.source(c);
  cairo_fill(cr);
}

void op_line(Args& args, Dial& d) {
  const Point a = read_point(args);
  const Point b = read_point(args);
  // Both options are found by name, so it does not matter which of them is evaluated first.
  d.canvas.line(a, b, args.option("width", 1.0), args.need_colour("colour"));
}

void op_text(Args& args, Dial& d) {
  const std::string s = args.text();
  Point at = read_point(args);
  const double size = args.option("size", 10.0);
  const Colour c = args.need_colour("colour");
  const double angle = args.option("angle", 0.0);
  const bool bold = args.flag("bold");
  // A label in a column: its ink begins at the point.
  if (args.flag("left")) at.x += d.canvas.text_width(s, size, bold) / 2;
  d.canvas.text(s, at, size, c, bold, angle);
}

// A triangular index: its tip at the point, aimed along `angle`.
void op_index(Args& args, Dial& d) {
  const Point tip = read_point(args);
  const double angle = args.option("angle", 0.0);
  const double length = args.option("length", 8.0);
  const double width = args.option("width", 6.0);
  const Colour c = args.need_colour("colour");
  // Steps back from the tip against the angle, then half the width to each side. A tip at (50, 50)
  // with angle 0, length 8 and width 6 has its base at (42, 50) and corners at (42, 53) and (42,
  // 47).
  const Point base = polar(tip, length, angle + 180);
  const Point left = polar(base, width / 2, angle + 90);
  const Point right = polar(base, width / 2, angle - 90);
  cairo_t* cr = d.canvas.cr();
  cairo_new_path(cr);
  cairo_move_to(cr, tip.x, tip.y);
  cairo_line_to(cr, left.x, left.y);
  cairo_line_to(cr, right.x, right.y);
  cairo_close_path(cr);
  d.canvas.source(c);
  cairo_fill(cr);
}

// A frame round the opening through which a moving part shows: a rectangle, cut by a circle
// when the part is a disc. The frame is stroked on the outline; the part covers its inner half.
void op_window(Args& args, Dial& d) {
  const double x = args.number(), y = args.number(), w = args.number(), h = args.number();
  const double frame = args.option("frame", 2.0);
  const Colour c = args.need_colour("colour");
  std::vector<Point> outline;
  const std::optional<std::vector<double>> within = args.option_numbers("within", 3);
  // The three are set or empty together, so testing r alone is enough before using cx and cy.
  const std::optional<double> cx = within ? std::optional((*within)[0]) : std::nullopt;
  const std::optional<double> cy = within ? std::optional((*within)[1]) : std::nullopt;
  const std::optional<double> r = within ? std::optional((*within)[2]) : std::nullopt;
  auto inside_rect = [&](Point p) {
    // The slack of 1e-9 keeps samples that lie on the border from being lost to rounding.
    return p.x >= x - 1e-9 && p.x <= x + w + 1e-9 && p.y >= y - 1e-9 && p.y <= y + h + 1e-9;
  };
  auto inside_circle = [&](Point p) { return !r || std::hypot(p.x - *cx, p.y - *cy) <= *r + 1e-9; };
  // The outline of a convex region, sampled: the rectangle's edges inside the circle and the
  // circle's arc inside the rectangle, in order round their common centre.
  constexpr int SAMPLES = 720;
  const Point corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  for (int e = 0; e < 4; ++e) {
    const Point a = corners[e], b = corners[(e + 1) % 4];
    // 180 steps a side. The last step stops short of the far corner, which is the first sample of
    // the next side, so no corner is taken twice.
    for (int i = 0; i < SAMPLES / 4; ++i) {
      const double t = static_cast<double>(i) / (SAMPLES / 4);
      const Point p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (inside_circle(p)) outline.push_back(p);
    }
  }
  if (r) {
    for (int i = 0; i < SAMPLES; ++i) {
      // One sample every half degree. The exact crossing of arc and side is not computed; a short
      // straight piece between neighbouring samples bridges it.
      const Point p = polar({*cx, *cy}, *r, 360.0 * i / SAMPLES);
      if (inside_rect(p)) outline.push_back(p);
    }
  }
  if (outline.size() < 3) args.fail("the window and its circle do not overlap");
  // The average of points on a convex outline lies inside it. Seen from there each direction meets
  // the outline once, so sorting by angle puts side and arc samples into one unbroken loop.
  Point mid{0, 0};
  for (const Point& p : outline) mid = {mid.x + p.x, mid.y + p.y};
  mid = {mid.x / static_cast<double>(outline.size()), mid.y / static_cast<double>(outline.size())};
  std::stable_sort(outline.begin(), outline.end(), [&](Point a, Point b) {
    return std::atan2(a.y - mid.y, a.x - mid.x) < std::atan2(b.y - mid.y, b.x - mid.x);
  });
  cairo_t* cr = d.canvas.cr();
  cairo_new_path(cr);
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (i == 0) {
      cairo_move_to(cr, outline[i].x, outline[i].y);
    } else {
      cairo_line_to(cr, outline[i].x, outline[i].y);
    }
  }
  cairo_close_path(cr);
  // Half of a stroke falls on each side of its path, so twice the frame leaves the full frame
  // width outside the opening.
  cairo_set_line_width(cr, 2 * frame);
  d.canvas.source(c);
  cairo_stroke(cr);
}

void op_screw(Args& args, Dial& d) {
  const Point c = read_point(args);
  const double r = args.number();
  draw_screw(d.canvas, c, r, args.option("slot", 45.0), args.need_colour("colour"));
}

// Four screws, one in each corner of the picture.
void op_screws(Args& args, Dial& d) {
  // Distance of each screw's centre from the two nearest edges.
  const double inset = args.number();
  const double r = args.option("radius", 6.0);
  const Colour c = args.need_colour("colour");
  const double w = d.canvas.width(), h = d.canvas.height();
  const Point at[4] = {
      {inset, inset}, {w - inset, inset}, {w - inset, h - inset}, {inset, h - inset}};
  // Paired with the corners clockwise from the top left; each slot is turned 45 degrees further
  // than the one before.
  const double slots[4] = {35, 80, 125, 170};
  for (int i = 0; i < 4; ++i) draw_screw(d.canvas, at[i], r, slots[i], c);
}

void op_knob(Args& args, Dial& d) {
  const Point c = read_point(args);
  KnobStyle style;
  style.radius = args.number();
  // The option is read as a double and the cast drops any fraction.
  style.knurls = static_cast<int>(args.option("knurls", 0.0));
  style.body = args.need_colour("colour");
  // The body colour is the fallback, so it has to be read first.
  style.cap = args.option("cap", style.body);
  draw_knob(d.canvas, c, style);
}

// Reflections on the cover glass: thin streaks high on the left and low on the right, kept
// clear of where the scale is read most.
void op_glass(Args& args, Dial& d) {
  const Point c = read_point(args);
  const double r = args.number();
  const Colour colour = args.need_colour("colour");
  cairo_t* cr = d.canvas.cr();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Radii are fractions of the glass radius, angles are degrees clockwise from the right, and
  // widths are in canvas units that do not grow with the glass. A radius of 100 puts the first
  // streak at 95.5.
  const struct {
    double radius, from, to, width;
  } streaks[] = {{0.955, 200, 244, 1.8}, {0.915, 210, 230, 1.0}, {0.955, 24, 42, 1.2}};
  for (const auto& s : streaks) {
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, r * s.radius, radians(s.from), radians(s.to));
    cairo_set_line_width(cr, s.width);
    d.canvas.source(colour);
    cairo_stroke(cr);
  }
  // Back to the cap that other strokes expect.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Replaces any earlier scale along with its points. Marks already painted stay, and lines below
// use the new one, so a picture can hold several dials, each with its calibration, then its
// points, then its marks.
void op_calibration(Args& args, Dial& d) { d.scale.emplace(read_point(args)); }

void op_point(Args& args, Dial& d) {
  if (!d.scale) args.fail("a point needs a calibration above it");
  // Read in a statement of its own because C++ leaves the order of evaluating call arguments open;
  // inside the call below, the point might take the value's token.
  const double value = args.number();
  d.scale->point(value, read_point(args));
}

void op_angle(Args& args, Dial& d) {
  if (!d.scale) args.fail("an angle needs a calibration above it");
  // Read first for the same reason as in op_point: both numbers are positional.
  const double value = args.number();
  d.scale->angle(value, args.number());
}

void op_ticks(Args& args, Dial& d) {
  const Scale& scale = d.need_scale(args);
  const std::vector<double> values = args.values();
  const double r1 = args.option("from", 0.0);
  const double r2 = args.option("to", 0.0);
  // Its meaning depends on the shape: thickness of a line, base of a triangle, breadth of a house,
  // diameter of a dot.
  const double width = args.option("width", 1.0);
  const Colour c = args.need_colour("colour");
  const std::string shape = args.option("shape", std::string("line"));
  // Both radii default to 0, so a line without an outer radius fails here.
  if (!(r2 > r1)) args.fail("ticks run from an inner to an outer radius");
  cairo_t* cr = d.canvas.cr();
  for (const double v : values) {
    const double a = scale.angle_of(v);
    const Point inner = polar(scale.centre(), r1, a);
    const Point outer = polar(scale.centre(), r2, a);
    cairo_new_path(cr);
    if (shape == "line") {
      d.canvas.line(inner, outer, width, c);
    } else if (shape == "triangle") {  // tip inwards, towards the needle
      // The base lies across the outer radius, half the width to each side of the tick's
      // direction.
      const Point l = polar(outer, width / 2, a + 90), rt = polar(outer, width / 2, a - 90);
      cairo_move_to(cr, inner.x, inner.y);
      cairo_line_to(cr, l.x, l.y);
      cairo_line_to(cr, rt.x, rt.y);
      cairo_close_path(cr);
      d.canvas.source(c);
      cairo_fill(cr);
    } else if (shape == "house") {  // the outline of a doghouse, roof outwards
      // The roof starts half the width below the outer radius, which gives it 45 degree slopes.
      // With radii 80 and 100 and width 14 the eaves are at 93 and the peak at 100.
      const Point eave = polar(scale.centre(), r2 - width / 2, a);
      const Point pts[5] = {polar(inner, width / 2, a - 90), polar(eave, width / 2, a - 90), outer,
                            polar(eave, width / 2, a + 90), polar(inner, width / 2, a + 90)};
      cairo_move_to(cr, pts[0].x, pts[0].y);
      for (int i = 1; i < 5; ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
      cairo_close_path(cr);
      // A seventh of the width, but at least 1.4: width 14 gives 2, width 7 gives 1.4 instead of
      // 1.
      cairo_set_line_width(cr, std::max(1.4, width / 7));
      d.canvas.source(c);
      cairo_stroke(cr);
    } else if (shape == "dot") {
      // Centred midway between the radii, so 80 and 90 put it at 85.
      d.canvas.circle(polar(scale.centre(), (r1 + r2) / 2, a), width / 2, c);
    } else {
      // The shape is checked inside the loop, yet a wrong one cannot slip through, because values
      // refuses an empty set and the loop runs at least once.
      args.fail("unknown tick shape '" + shape + "' (line, triangle, house, dot)");
    }
  }
}

std::string format_number(double v, int decimals) {
  char text[64];
  // The buffer bounds the length; a longer number is cut at 63 characters.
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string s = text;
  // A small negative number printed without decimals, such as -0.3, comes out as -0.
  if (s == "-0") s = "0";
  return s;
}

// Shared by numbers and label. When radial is set, the label follows its own direction from the
// centre and angle is not used.
struct LabelStyle {
  double radius, size;
  Colour colour;
  bool bold, radial;
  double angle;  // an upright label's turn, for a card that the host turns to read it
};

// Reads named options and flags only, so it is called after the positional arguments. Without a
// radius the label lands on the centre of the scale.
LabelStyle label_style(Args& args) {
  LabelStyle s;
  s.radius = args.option("radius", 0.0);
  s.size = args.option("size", 10.0);
  s.colour = args.need_colour("colour");
  s.bold = args.flag("bold");
  s.radial = args.flag("radial");
  s.angle = args.option("angle", 0.0);
  return s;
}

// Upright on a fixed dial; along the radius on a disc, so a number reads upright when the disc
// has brought it to three o'clock.
void place_label(const Dial& d, const Scale& scale, double value, const std::string& text,
                 const LabelStyle& s) {
  // The value alone decides the place; the text may show something else, as op_numbers does when
  // it divides.
  const double a = scale.angle_of(value);
  d.canvas.text(text, polar(scale.centre(), s.radius, a), s.size, s.colour, s.bold,
                s.radial ? a : s.angle);
}

void op_numbers(Args& args, Dial& d) {
  const Scale& scale = d.need_scale(args);
  const std::vector<double> values = args.values();
  const double divide = args.option("divide", 1.0);
  const int decimals = static_cast<int>(args.option("decimals", 0.0));
  const bool absolute = args.flag("abs");
  const LabelStyle style = label_style(args);
  // Checked once before the loop, so a bad divisor stops the line before any number is painted.
  if (divide == 0) args.fail("divide by zero");
  for (const double v : values) {
    // Changes the text and not the position: 3000 with a divisor of 1000 shows 3 where the needle
    // points for 3000, and with abs a value of -20 shows 20 but stays at -20.
    const double shown = absolute ? std::abs(v / divide) : v / divide;
    place_label(d, scale, v, format_number(shown, decimals), style);
  }
}

void op_label(Args& args, Dial& d) {
  const Scale& scale = d.need_scale(args);
  const double value = args.number();
  // The text is positional and follows the value, so both are read before label_style looks up the
  // options.
  const std::string text = args.text();
  place_label(d, scale, value, text, label_style(args));
}

void op_arc(Args& args, Dial& d) {
  const Scale& scale = d.need_scale(args);
  // These two are values on the scale. The options of the same names below are radii, so the words
  // from and to on this line do not set the ends of the arc.
  const double from = args.number();
  const double to = args.number();
  const double r1 = args.option("from", 0.0);
  const double r2 = args.option("to", 0.0);
  const Colour c = args.need_colour("colour");
  const double start = scale.angle_of(from);
  // Reached by adding the sweep to the start, so the arc covers the turn between the two values
  // whichever way the scale runs.
  const double end = start + scale.sweep(from, to);
  cairo_t* cr = d.canvas.cr();
  cairo_new_path(cr);
  // cairo_arc draws towards growing angles and would go the long way round if the end were
  // smaller, hence min and max: a start of 200 with a sweep of -60 is drawn from 140 to 200.
  cairo_arc(cr, scale.centre().x, scale.centre().y, (r1 + r2) / 2, radians(std::min(start, end)),
            radians(std::max(start, end)));
  // Stroked midway between the radii with their difference as width, which fills exactly that ring
  // section: 80 and 90 become radius 85, width 10.
  cairo_set_line_width(cr, r2 - r1);
  d.canvas.source(c);
  cairo_stroke(cr);
}

using Op = void (*)(Args&, Dial&);

// The table is built on the first call and kept. A new drawing needs a function of the Op shape
// and an entry here; paint_dial refuses words that are not in it.
const std::map<std::string, Op, std::less<>>& ops() {
  static const std::map<std::string, Op, std::less<>> table = {
      {"circle", op_circle},   {"ring", op_ring},   {"plate", op_plate},
      {"hole", op_hole},       {"band", op_band},   {"line", op_line},
      {"polygon", op_polygon}, {"text", op_text},   {"index", op_index},
      {"window", op_window},   {"screw", op_screw}, {"screws", op_screws},
      {"knob", op_knob},       {"glass", op_glass}, {"calibration", op_calibration},
      {"point", op_point},     {"angle", op_angle}, {"ticks", op_ticks},
      {"numbers", op_numbers}, {"label", op_label}, {"arc", op_arc},
  };
  return table;
}

}  // namespace

// Each entry starts with a fresh Dial, so a calibration does not carry over from one picture to
// the next. Lines are painted in order, each covering what lies below it.
void paint_dial(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  Dial dial{canvas, std::nullopt};
  for (const Line& line : entry.lines) {
    const auto found = ops().find(line.key);
    if (found == ops().end()) {
      // Thrown directly, since the line's Args, whose fail normally reports errors, does not exist
      // yet.
      throw ManifestError(line.where, "unknown drawing '" + line.key + "' in a " + entry.kind);
    }
    Args args(line, manifest);
    found->second(args, dial);
    // Runs after the drawing, when each option the line may have has been asked for. A leftover
    // token therefore throws with the line already painted, and the canvas should not be used
    // after an error.
    args.finish();
  }
}

}  // namespace art
