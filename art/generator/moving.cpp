// Painters of the parts that move: needles and hands, knobs, switch levers and keys, the horizon
// card, heading strips, the turn coordinator's ball and the attitude indicator's miniature
// aircraft. Each reads a
// fixed set of properties; the geometry that the host relies on (pivots, scales per degree,
// texture centres) is checked against the picture's size.
#include "moving.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "parts.h"

namespace art {
namespace {

void fill_polygon(cairo_t* cr, std::initializer_list<Point> points) {
  cairo_new_path(cr);
  bool first = true;
  for (const Point& p : points) {
    if (first) {
      cairo_move_to(cr, p.x, p.y);
      first = false;
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
  }
  cairo_close_path(cr);
}

// Fills the current path with `fill`, edged outside it with `edge` when given: the edge goes
// underneath, so a fine tip keeps its colour to the end.
void fill_and_edge(const Canvas& canvas, Colour fill, const std::optional<Colour>& edge,
                   double edge_width) {
  if (edge) {
    canvas.source(*edge);
    cairo_set_line_width(canvas.cr(), 2 * edge_width);
    cairo_stroke_preserve(canvas.cr());
  }
  canvas.source(fill);
  cairo_fill(canvas.cr());
}

}  // namespace

// A needle points along +x from its pivot, the pixel the host places on the needle's position.
void paint_needle(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Properties p(entry, manifest,
                     {"pivot", "length", "width", "style", "colour", "outline", "tail", "hub",
                      "counterweight", "head", "from"});
  Args pivot_args = p.need("pivot");
  const Point pivot = read_point(pivot_args);
  pivot_args.finish();
  Args length_args = p.need("length");
  const double length = length_args.number();
  length_args.finish();
  Args width_args = p.need("width");
  const double width = width_args.number();
  width_args.finish();
  Args style_args = p.need("style");
  const std::string style = style_args.word();
  style_args.finish();
  Args colour_args = p.need("colour");
  const Colour colour = colour_args.colour();
  colour_args.finish();
  std::optional<Colour> outline;
  double outline_width = 1;
  if (auto a = p.get("outline")) {
    outline = a->colour();
    outline_width = a->option("width", 1.0);
    a->finish();
  }

  const double half_height = std::min(pivot.y, entry.height - pivot.y);
  if (pivot.x < 0 || pivot.y < 0 || pivot.x >= entry.width || pivot.y >= entry.height) {
    p.fail("pivot (" + std::to_string(static_cast<int>(pivot.x)) + "," +
           std::to_string(static_cast<int>(pivot.y)) + ") lies outside the picture");
  }
  if (pivot.x + length > entry.width) {
    p.fail("the tip, " + std::to_string(static_cast<int>(length)) +
           " px from the pivot, lies beyond the picture's " + std::to_string(entry.width) + " px");
  }
  if (width / 2 > half_height) p.fail("the blade is wider than the picture round the pivot");

  cairo_t* cr = canvas.cr();
  const double x0 = pivot.x, y0 = pivot.y;

  // The tail behind the pivot, usually painted dark, and its counterweight.
  if (auto a = p.get("tail")) {
    const double tail = a->number();
    const double tail_width = a->option("width", width * 0.6);
    const Colour tail_colour = a->option("colour", colour);
    a->finish();
    if (tail > pivot.x) p.fail("the tail reaches beyond the picture's left edge");
    if (tail_width / 2 > half_height) p.fail("the tail is wider than the picture");
    fill_polygon(cr, {{x0 - tail, y0 - tail_width / 2},
                      {x0, y0 - tail_width / 2},
                      {x0, y0 + tail_width / 2},
                      {x0 - tail, y0 + tail_width / 2}});
    fill_and_edge(canvas, tail_colour, outline, outline_width);
  }
  if (auto a = p.get("counterweight")) {
    const double r = a->number();
    const double at = a->option("at", 0.0);
    const Colour c = a->option("colour", colour);
    a->finish();
    if (r > half_height || at + r > pivot.x) p.fail("the counterweight does not fit");
    cairo_new_path(cr);
    cairo_arc(cr, x0 - at, y0, r, 0, 2 * PI);
    fill_and_edge(canvas, c, outline, outline_width);
  }

  const double from = [&] {
    if (auto a = p.get("from")) {
      const double v = a->number();
      a->finish();
      return v;
    }
    return 0.0;
  }();
  const double tip = x0 + length;
  const double w = width / 2;
  if (style == "lance") {
    // Broad at the hub, tapering to a fine point: the classic instrument needle.
    fill_polygon(cr, {{x0 + from, y0 - w},
                      {x0 + length * 0.85, y0 - w * 0.5},
                      {tip, y0},
                      {x0 + length * 0.85, y0 + w * 0.5},
                      {x0 + from, y0 + w}});
    fill_and_edge(canvas, colour, outline, outline_width);
  } else if (style == "sword") {
    // A clock hand: a slim shaft opening into a long pointed leaf.
    const double shaft = w * 0.38;
    fill_polygon(cr, {{x0 + from, y0 - shaft},
                      {x0 + length * 0.30, y0 - shaft},
                      {x0 + length * 0.62, y0 - w},
                      {tip, y0},
                      {x0 + length * 0.62, y0 + w},
                      {x0 + length * 0.30, y0 + shaft},
                      {x0 + from, y0 + shaft}});
    fill_and_edge(canvas, colour, outline, outline_width);
  } else if (style == "pointer") {
    // A thin shaft with a triangular head at the tip; with shaft 0, the head alone.
    Args head_args = p.need("head");
    const double head = head_args.number();
    const double shaft = head_args.option("shaft", 1.5);
    head_args.finish();
    if (head > length - from) p.fail("the head is longer than the pointer");
    if (shaft > 0) {
      fill_polygon(cr, {{x0 + from, y0 - shaft / 2},
                        {tip - head, y0 - shaft / 2},
                        {tip - head, y0 + shaft / 2},
                        {x0 + from, y0 + shaft / 2}});
      fill_and_edge(canvas, colour, outline, outline_width);
    }
    fill_polygon(cr, {{tip - head, y0 - w}, {tip, y0}, {tip - head, y0 + w}});
    fill_and_edge(canvas, colour, outline, outline_width);
  } else {
    style_args.fail("unknown needle style '" + style + "' (lance, sword, pointer)");
  }

  if (auto a = p.get("hub")) {
    const double r = a->number();
    const Colour c = a->option("colour", colour);
    const Colour cap = a->option("cap", c);
    a->finish();
    if (r > half_height || r > pivot.x + 0.5) p.fail("the hub does not fit round the pivot");
    cairo_new_path(cr);
    cairo_arc(cr, x0, y0, r, 0, 2 * PI);
    fill_and_edge(canvas, c, outline, outline_width);
    canvas.circle(pivot, r * 0.45, cap);
  }
}

// A knob seen from the front, its index (when it has one) along +x so that it can turn as a
// needle; a collar shows round it when the knob is pulled out.
void paint_knob(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Properties p(entry, manifest,
                     {"centre", "radius", "knurls", "colour", "cap", "index", "collar", "shadow"});
  Args c_args = p.need("centre");
  const Point centre = read_point(c_args);
  c_args.finish();
  KnobStyle style;
  Args r_args = p.need("radius");
  style.radius = r_args.number();
  r_args.finish();
  if (auto a = p.get("knurls")) {
    style.knurls = static_cast<int>(a->number());
    a->finish();
  }
  Args colour_args = p.need("colour");
  style.body = colour_args.colour();
  colour_args.finish();
  style.cap = style.body;
  if (auto a = p.get("cap")) {
    style.cap = a->colour();
    a->finish();
  }
  double reach = style.radius;
  if (auto a = p.get("shadow")) {
    const double r = a->number();
    const Colour c = a->need_colour("colour");
    a->finish();
    reach = std::max(reach, r);
    canvas.circle(centre, r, c);
  }
  if (auto a = p.get("collar")) {
    const double r = a->number();
    const Colour c = a->need_colour("colour");
    a->finish();
    reach = std::max(reach, r);
    canvas.ring(centre, style.radius - 1, r, c);
  }
  if (centre.x - reach < 0 || centre.y - reach < 0 || centre.x + reach > entry.width ||
      centre.y + reach > entry.height) {
    p.fail("the knob does not fit in the picture");
  }
  draw_knob(canvas, centre, style);
  if (auto a = p.get("index")) {
    const double angle = a->number();
    const Colour c = a->need_colour("colour");
    const double w = a->option("width", std::max(2.0, style.radius * 0.09));
    a->finish();
    const Point from = polar(centre, style.radius * 0.18, angle);
    const Point to = polar(centre, style.radius * 0.86, angle);
    cairo_set_line_cap(canvas.cr(), CAIRO_LINE_CAP_ROUND);
    canvas.line(from, to, w, c);
    cairo_set_line_cap(canvas.cr(), CAIRO_LINE_CAP_BUTT);
  }
}

namespace {

// A rod's light: lit along the edge facing the upper left, with a streak of highlight.
cairo_pattern_t* rod_light(Point lit_edge, Point dark_edge, Colour metal) {
  cairo_pattern_t* p =
      cairo_pattern_create_linear(lit_edge.x, lit_edge.y, dark_edge.x, dark_edge.y);
  auto stop = [&](double at, double k) {
    cairo_pattern_add_color_stop_rgb(p, at, std::clamp(metal.red * k, 0.035, 1.0),
                                     std::clamp(metal.green * k, 0.035, 1.0),
                                     std::clamp(metal.blue * k, 0.035, 1.0));
  };
  stop(0, 1.2);
  stop(0.3, 1.9);
  stop(0.55, 1.0);
  stop(1, 0.45);
  return p;
}

// The outline of a bar with round ends from `a` to `b`.
void bar_path(cairo_t* cr, Point a, Point b, double half_width) {
  const double along = std::atan2(b.y - a.y, b.x - a.x);
  cairo_new_path(cr);
  cairo_arc(cr, b.x, b.y, half_width, along - PI / 2, along + PI / 2);
  cairo_arc(cr, a.x, a.y, half_width, along + PI / 2, along + 3 * PI / 2);
  cairo_close_path(cr);
}

}  // namespace

// A lever seen from the front, thrown or turned about its pivot towards `angle`: a toggle's
// stalk tapering to a ball, or the flat grip of a key or rotary handle lying across the pivot
// with a pointer towards the end that reads. A switch's other positions are the same entry at
// other angles (`like` it, with a new `angle`), so all of them must fit the picture: what is
// drawn, shadow included, is checked against its edges.
void paint_lever(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Properties p(
      entry, manifest,
      {"pivot", "angle", "colour", "stalk", "ball", "grip", "boss", "pointer", "shadow"});
  Args pivot_args = p.need("pivot");
  const Point pivot = read_point(pivot_args);
  pivot_args.finish();
  Args angle_args = p.need("angle");
  const double angle = angle_args.number();
  angle_args.finish();
  Args colour_args = p.need("colour");
  const Colour colour = colour_args.colour();
  colour_args.finish();

  struct Stalk {
    double length, base, tip;
  };
  std::optional<Stalk> stalk;
  if (auto a = p.get("stalk")) {
    Stalk s;
    s.length = a->number();
    s.base = a->option("width", 0.0);
    s.tip = a->option("tip", s.base);
    a->finish();
    if (!(s.length > 0) || !(s.base > 0) || !(s.tip > 0)) {
      p.fail("'stalk LENGTH width W [tip W]' needs a positive length and widths");
    }
    stalk = s;
  }
  std::optional<std::pair<double, Colour>> ball;
  if (auto a = p.get("ball")) {
    const double r = a->number();
    ball = std::pair(r, a->option("colour", colour));
    a->finish();
    if (!stalk) p.fail("a ball sits on the end of a stalk");
  }
  struct Grip {
    double length, width, tail;
  };
  std::optional<Grip> grip;
  if (auto a = p.get("grip")) {
    Grip g;
    g.length = a->number();
    g.width = a->option("width", 0.0);
    g.tail = a->option("tail", 0.0);
    a->finish();
    if (!(g.width > 0) || !(g.length > g.width / 2) || g.tail < 0) {
      p.fail("'grip LENGTH width W [tail T]' needs a width and a length beyond half of it");
    }
    grip = g;
  }
  if (!stalk && !grip) p.fail("a lever needs a 'stalk' or a 'grip'");
  std::optional<std::pair<double, Colour>> boss;
  if (auto a = p.get("boss")) {
    const double r = a->number();
    boss = std::pair(r, a->option("colour", colour));
    a->finish();
  }
  std::optional<std::pair<double, Colour>> pointer;
  if (auto a = p.get("pointer")) {
    const Colour c = a->need_colour("colour");
    const double w = a->option("width", grip ? std::max(1.5, grip->width * 0.18) : 1.5);
    a->finish();
    if (!grip) p.fail("a pointer is marked on a grip");
    pointer = std::pair(w, c);
  }
  std::optional<std::pair<Point, Colour>> shadow;
  if (auto a = p.get("shadow")) {
    const Point offset = read_point(*a);
    shadow = std::pair(offset, a->need_colour("colour"));
    a->finish();
  }

  const Point tip = stalk ? polar(pivot, stalk->length, angle) : pivot;
  const Point grip_end = grip ? polar(pivot, grip->length, angle) : pivot;
  const Point grip_tail = grip ? polar(pivot, -grip->tail, angle) : pivot;

  // Everything drawn lies within these discs.
  std::vector<std::pair<Point, double>> reach;
  if (stalk) {
    reach.emplace_back(pivot, stalk->base / 2);
    reach.emplace_back(tip, std::max(stalk->tip / 2, ball ? ball->first : 0.0));
  }
  if (grip) {
    reach.emplace_back(grip_end, grip->width / 2);
    reach.emplace_back(grip_tail, grip->width / 2);
  }
  if (boss) reach.emplace_back(pivot, boss->first);
  const Point no_offset{0, 0};
  for (const Point& shift : {no_offset, shadow ? shadow->first : no_offset}) {
    for (const auto& [c, r] : reach) {
      if (c.x + shift.x - r < 0 || c.y + shift.y - r < 0 || c.x + shift.x + r > entry.width ||
          c.y + shift.y + r > entry.height) {
        p.fail("the lever at " + std::to_string(static_cast<int>(angle)) +
               " degrees does not fit in the picture");
      }
    }
  }

  cairo_t* cr = canvas.cr();
  // The side of the lever that faces the light, the upper left.
  const Point across = [&] {
    const Point n = polar({0, 0}, 1, angle - 90);
    return n.x + n.y > 0 ? Point{-n.x, -n.y} : n;
  }();
  auto draw = [&](Point shift, const std::optional<Colour>& flat) {
    cairo_save(cr);
    cairo_translate(cr, shift.x, shift.y);
    auto fill_with = [&](cairo_pattern_t* light) {
      if (flat) {
        canvas.source(*flat);
      } else {
        cairo_set_source(cr, light);
      }
      cairo_fill(cr);
    };
    if (boss) {
      if (flat) {
        canvas.circle(pivot, boss->first, *flat);
      } else {
        draw_knob(canvas, pivot, {boss->first, 0, boss->second, boss->second});
      }
    }
    if (grip) {
      const double r = std::max(grip->length, grip->tail) + grip->width / 2;
      cairo_pattern_t* light =
          cairo_pattern_create_linear(pivot.x - r, pivot.y - r, pivot.x + r, pivot.y + r);
      cairo_pattern_add_color_stop_rgb(light, 0, std::min(1.0, colour.red * 2.2 + 0.05),
                                       std::min(1.0, colour.green * 2.2 + 0.05),
                                       std::min(1.0, colour.blue * 2.2 + 0.05));
      cairo_pattern_add_color_stop_rgb(light, 0.55, colour.red, colour.green, colour.blue);
      cairo_pattern_add_color_stop_rgb(light, 1, std::max(0.035, colour.red * 0.5),
                                       std::max(0.035, colour.green * 0.5),
                                       std::max(0.035, colour.blue * 0.5));
      bar_path(cr, grip_tail, grip_end, grip->width / 2);
      fill_with(light);
      cairo_pattern_destroy(light);
      if (pointer && !flat) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        canvas.line(polar(pivot, std::min(grip->width * 0.2, grip->length / 3), angle),
                    polar(pivot, grip->length - grip->width * 0.3, angle), pointer->first,
                    pointer->second);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      }
    }
    if (stalk) {
      const double b = stalk->base / 2, t = stalk->tip / 2;
      cairo_pattern_t* light = rod_light({pivot.x + across.x * b, pivot.y + across.y * b},
                                         {pivot.x - across.x * b, pivot.y - across.y * b}, colour);
      // The stalk rises from a rounded root in the middle of its bushing.
      cairo_new_path(cr);
      cairo_move_to(cr, pivot.x + across.x * b, pivot.y + across.y * b);
      cairo_line_to(cr, tip.x + across.x * t, tip.y + across.y * t);
      cairo_line_to(cr, tip.x - across.x * t, tip.y - across.y * t);
      cairo_line_to(cr, pivot.x - across.x * b, pivot.y - across.y * b);
      cairo_close_path(cr);
      cairo_new_sub_path(cr);
      cairo_arc(cr, pivot.x, pivot.y, b, 0, 2 * PI);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      fill_with(light);
      cairo_pattern_destroy(light);
      if (ball) {
        if (flat) {
          canvas.circle(tip, ball->first, *flat);
        } else {
          draw_sphere(canvas, tip, ball->first, ball->second);
        }
      }
    }
    cairo_restore(cr);
  };
  if (shadow) draw(shadow->first, shadow->second);
  draw(no_offset, std::nullopt);
}

// The attitude indicator's card, a sprite texture: sky above and ground below its centre line,
// pitch lines every few degrees. The host moves the card `travel` pixels per degree and then
// draws the texture squashed to `squash` of its height, so the lines stand travel / squash
// texture pixels apart per degree, and text is drawn stretched to look right once squashed.
void paint_card(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Properties p(entry, manifest,
                     {"sky", "ground", "horizon", "pitch", "lines", "fine_lines", "numbers"});
  auto colour_of = [&](const char* key) {
    Args a = p.need(key);
    const Colour c = a.colour();
    a.finish();
    return c;
  };
  const Colour sky = colour_of("sky");
  const Colour ground = colour_of("ground");
  Args pitch = p.need("pitch");
  const double travel = pitch.number();
  const double squash = pitch.option("squash", 1.0);
  pitch.finish();
  if (!(travel > 0) || !(squash > 0)) p.fail("pitch travel and squash must be positive");
  const double per_degree = travel / squash;

  const double w = entry.width, h = entry.height, mid = h / 2;
  cairo_t* cr = canvas.cr();
  // Sky darkening towards the top and earth towards the bottom, as the gyro horizons painted it.
  cairo_pattern_t* air = cairo_pattern_create_linear(0, 0, 0, mid);
  cairo_pattern_add_color_stop_rgb(air, 0, sky.red * 0.6, sky.green * 0.6, sky.blue * 0.6);
  cairo_pattern_add_color_stop_rgb(air, 1, sky.red, sky.green, sky.blue);
  cairo_rectangle(cr, 0, 0, w, mid);
  cairo_set_source(cr, air);
  cairo_fill(cr);
  cairo_pattern_destroy(air);
  cairo_pattern_t* earth = cairo_pattern_create_linear(0, mid, 0, h);
  cairo_pattern_add_color_stop_rgb(earth, 0, ground.red, ground.green, ground.blue);
  cairo_pattern_add_color_stop_rgb(earth, 1, ground.red * 0.6, ground.green * 0.6,
                                   ground.blue * 0.6);
  cairo_rectangle(cr, 0, mid, w, h - mid);
  cairo_set_source(cr, earth);
  cairo_fill(cr);
  cairo_pattern_destroy(earth);

  struct LineSet {
    double every = 0, length = 0, width = 0, up_to = 0;
    Colour colour;
  };
  auto line_set = [&](const char* key) -> std::optional<LineSet> {
    auto a = p.get(key);
    if (!a) return std::nullopt;
    LineSet s;
    s.every = a->option("every", 10.0);
    s.length = a->option("length", 40.0);
    s.width = a->option("width", 1.5);
    s.up_to = a->option("up_to", 40.0);
    s.colour = a->need_colour("colour");
    a->finish();
    if (!(s.every > 0)) p.fail("pitch lines need a positive spacing");
    return s;
  };
  for (const char* key : {"fine_lines", "lines"}) {
    const auto s = line_set(key);
    if (!s) continue;
    for (int i = 1; i * s->every <= s->up_to + 1e-9; ++i) {
      for (const int side : {-1, 1}) {
        const double y = mid + side * i * s->every * per_degree;
        if (y < 0 || y > h) continue;
        canvas.line({w / 2 - s->length / 2, y}, {w / 2 + s->length / 2, y}, s->width, s->colour);
      }
    }
  }
  if (auto a = p.get("numbers")) {
    const double every = a->option("every", 10.0);
    const double up_to = a->option("up_to", 40.0);
    const double offset = a->option("offset", 30.0);
    const double size = a->option("size", 9.0);
    const Colour c = a->need_colour("colour");
    a->finish();
    for (int i = 1; i * every <= up_to + 1e-9; ++i) {
      const std::string text = std::to_string(static_cast<int>(i * every));
      for (const int side : {-1, 1}) {
        const double y = mid + side * i * every * per_degree;
        for (const int x_side : {-1, 1}) {
          canvas.text(text, {w / 2 + x_side * offset, y}, size, c, true, 0, 1 / squash);
        }
      }
    }
  }
  Args horizon = p.need("horizon");
  const double horizon_width = horizon.number();
  const Colour horizon_colour = horizon.need_colour("colour");
  horizon.finish();
  canvas.line({0, mid}, {w, mid}, horizon_width, horizon_colour);
}

// A heading strip seen through a window: two anchors tie headings to pixel columns, and the
// strip carries every heading between its ends (beyond 0 and 360 too, so a window at either end
// is never empty).
void paint_strip(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Properties p(entry, manifest,
                     {"background", "heading", "ticks", "fine_ticks", "labels", "edge"});
  Args bg = p.need("background");
  const Colour background = bg.colour();
  bg.finish();
  Args anchor = p.need("heading");
  const double h1 = anchor.number();
  const double x1 = anchor.option("at", 0.0);
  const std::optional<std::vector<double>> other = anchor.option_numbers("and", 2);
  anchor.finish();
  if (!other || (*other)[0] == h1) p.fail("'heading H at X and H2 X2' ties two headings to pixels");
  const double per_degree = ((*other)[1] - x1) / ((*other)[0] - h1);
  auto x_of = [&](double heading) { return x1 + (heading - h1) * per_degree; };
  const double w = entry.width, h = entry.height;
  // The headings that fall on the strip, with room for a label cut by either end.
  const double first = std::min(h1 + (0 - x1) / per_degree, h1 + (w - x1) / per_degree) - 30;
  const double last = std::max(h1 + (0 - x1) / per_degree, h1 + (w - x1) / per_degree) + 30;

  canvas.source(background);
  cairo_rectangle(canvas.cr(), 0, 0, w, h);
  cairo_fill(canvas.cr());

  for (const char* key : {"fine_ticks", "ticks"}) {
    auto a = p.get(key);
    if (!a) continue;
    const double every = a->option("every", 5.0);
    const double y0 = a->option("from", 0.0);
    const double y1 = a->option("to", 6.0);
    const double width = a->option("width", 1.0);
    const Colour c = a->need_colour("colour");
    a->finish();
    if (!(every > 0)) p.fail("ticks need a positive spacing");
    for (double k = std::ceil(first / every); k * every <= last; ++k) {
      const double x = x_of(k * every);
      canvas.line({x, y0}, {x, y1}, width, c);
    }
  }
  if (auto a = p.get("labels")) {
    const double every = a->option("every", 30.0);
    const double y = a->option("at", h / 2);
    const double size = a->option("size", 12.0);
    const std::string style = a->option("style", std::string("compass"));
    const Colour c = a->need_colour("colour");
    const Colour cardinal = a->option("cardinal", c);
    a->finish();
    if (style != "compass" && style != "degrees") {
      p.fail("labels style is compass (N 3 6 E ...) or degrees");
    }
    if (!(every > 0)) p.fail("labels need a positive spacing");
    for (double k = std::ceil(first / every); k * every <= last; ++k) {
      int heading = static_cast<int>(std::lround(k * every)) % 360;
      if (heading < 0) heading += 360;
      std::string text = std::to_string(style == "compass" ? heading / 10 : heading);
      bool is_cardinal = false;
      if (style == "compass" && heading % 90 == 0) {
        text = std::string(1, "NESW"[heading / 90]);
        is_cardinal = true;
      }
      canvas.text(text, {x_of(k * every), y}, size, is_cardinal ? cardinal : c, true);
    }
  }
  if (auto a = p.get("edge")) {
    const double width = a->option("width", 1.0);
    const Colour c = a->need_colour("colour");
    a->finish();
    canvas.line({0, width / 2}, {w, width / 2}, width, c);
    canvas.line({0, h - width / 2}, {w, h - width / 2}, width, c);
  }
}

// The ball of a slip indicator: a sphere lit from the upper left.
void paint_ball(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Properties p(entry, manifest, {"centre", "radius", "colour"});
  Args c_args = p.need("centre");
  const Point c = read_point(c_args);
  c_args.finish();
  Args r_args = p.need("radius");
  const double r = r_args.number();
  r_args.finish();
  Args colour_args = p.need("colour");
  const Colour base = colour_args.colour();
  colour_args.finish();
  if (c.x - r < 0 || c.y - r < 0 || c.x + r > entry.width || c.y + r > entry.height) {
    p.fail("the ball does not fit in the picture");
  }
  draw_sphere(canvas, c, r, base);
}

// The miniature aircraft of a gyro horizon, seen from behind: two wings either side of a centre
// dot, on a pedestal that rises from the bottom of the dial.
void paint_aircraft(const Entry& entry, const Manifest& manifest, Canvas& canvas) {
  const Properties p(
      entry, manifest,
      {"centre", "span", "thickness", "gap", "dot", "pedestal", "colour", "outline"});
  auto number_of = [&](const char* key) {
    Args a = p.need(key);
    const double v = a.number();
    a.finish();
    return v;
  };
  Args c_args = p.need("centre");
  const Point c = read_point(c_args);
  c_args.finish();
  const double span = number_of("span");
  const double thickness = number_of("thickness");
  const double gap = number_of("gap");
  const double dot = number_of("dot");
  Args colour_args = p.need("colour");
  const Colour colour = colour_args.colour();
  colour_args.finish();
  std::optional<Colour> outline;
  if (auto a = p.get("outline")) {
    outline = a->colour();
    a->finish();
  }
  if (c.x - span / 2 < 0 || c.x + span / 2 > entry.width || c.y - thickness / 2 < 0) {
    p.fail("the wings do not fit in the picture");
  }
  cairo_t* cr = canvas.cr();
  if (auto a = p.get("pedestal")) {
    const double top = a->number();
    const double bottom = a->number();
    a->finish();
    const double y1 = entry.height - 0.5;
    fill_polygon(cr, {{c.x - top / 2, c.y},
                      {c.x + top / 2, c.y},
                      {c.x + bottom / 2, y1},
                      {c.x - bottom / 2, y1}});
    fill_and_edge(canvas, colour, outline, 1);
  }
  // Each wing a bar with rounded ends, edged by a wider stroke underneath.
  const double t = thickness / 2;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const int side : {-1, 1}) {
    const Point inner{c.x + side * (gap / 2 + t), c.y};
    const Point outer{c.x + side * (span / 2 - t), c.y};
    if (outline) canvas.line(inner, outer, thickness + 2, *outline);
    canvas.line(inner, outer, thickness, colour);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_new_path(cr);
  cairo_arc(cr, c.x, c.y, dot, 0, 2 * PI);
  fill_and_edge(canvas, colour, outline, 1);
}

}  // namespace art
