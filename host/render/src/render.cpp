// The window renderer. Every gauge is drawn in its root picture's pixels, scaled to its placed
// width; every element from the host's copy of its record and what it showed at the last cycle.
#include "host/render.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace host::render {
namespace {

constexpr double PI = 3.14159265358979323846;

// A panel window is far smaller; this keeps a stray coordinate from asking for gigabytes.
constexpr int MAX_CANVAS = 8192;
// A gauge whose root picture is missing still takes room, so that its chequerboard shows.
constexpr int MISSING_ROOT_SIZE = 64;
constexpr int CHECKER_SIZE = 16;
constexpr int CHECKER_CELL = 4;
// Font sizes in the host's units: this one fills the string box's height with the font's
// ascent and descent.
constexpr double FULL_BOX_FONT_SIZE = 37;
constexpr int BOLD_WEIGHT = 600;
// Coordinates beyond this are a callback gone wrong, and would overflow cairo's fixed point.
constexpr double MAX_COORDINATE = 1e6;

// Text flags of string elements, after the Windows DrawText flags they come from.
constexpr std::uint32_t TEXT_CENTRE = 0x1;
constexpr std::uint32_t TEXT_RIGHT = 0x2;
constexpr std::uint32_t TEXT_MIDDLE = 0x4;
constexpr std::uint32_t TEXT_BOTTOM = 0x8;

struct Rgb {
  double r, g, b;
};

constexpr Rgb PANEL = {0.16, 0.17, 0.19};
// What is left of an unlit colour at night: dim and towards the blue.
constexpr Rgb NIGHT = {0.22, 0.25, 0.42};
constexpr Rgb CHECKER_RED = {0.86, 0.0, 0.0};
constexpr Rgb CHECKER_WHITE = {1.0, 1.0, 1.0};
constexpr Rgb HOTSPOT_AREA = {1.0, 0.7, 0.0};
constexpr Rgb HOTSPOT_CLICK = {0.0, 0.9, 1.0};

Rgb host_colour(std::uint32_t colour) {
  return {(colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0, (colour >> 16 & 0xFF) / 255.0};
}

bool usable(double v) { return std::isfinite(v) && std::fabs(v) < MAX_COORDINATE; }

template <typename... Values>
bool usable(double v, Values... rest) {
  return usable(v) && usable(rest...);
}

// Record strings may lack their terminator; the host's text is Windows Latin-1, cairo's UTF-8.
std::string utf8(const char* text, std::size_t capacity) {
  std::string out;
  for (std::size_t i = 0; i < capacity && text[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// cairo and fontconfig keep their fonts for the life of the process; handing them back at exit
// lets the sanitizer builds of the tests and the bench end without reported leaks.
void release_font_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// cairo surfaces over the source's images for one render, and their night-dimmed copies.
class Surfaces {
 public:
  cairo_surface_t* get(const Image& image, bool dim) {
    auto& cache = dim ? dimmed_ : plain_;
    auto found = cache.find(&image);
    if (found != cache.end()) return found->second.surface.get();
    Entry entry;
    std::uint32_t* data = const_cast<std::uint32_t*>(image.pixels.data());
    if (dim) {
      entry.pixels = image.pixels;
      // Premultiplied colour scaled down stays within its alpha.
      for (std::uint32_t& p : entry.pixels) {
        p = (p & 0xFF000000u) | scaled(p >> 16, NIGHT.r) << 16 | scaled(p >> 8, NIGHT.g) << 8 |
            scaled(p, NIGHT.b);
      }
      data = entry.pixels.data();
    }
    // cairo only reads these pixels: they are sources, never drawn on.
    entry.surface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data),
                                                            CAIRO_FORMAT_ARGB32, image.width,
                                                            image.height, image.width * 4));
    return cache.emplace(&image, std::move(entry)).first->second.surface.get();
  }

 private:
  struct Entry {
    std::vector<std::uint32_t> pixels;
    Surface surface{nullptr, cairo_surface_destroy};
  };

  static std::uint32_t scaled(std::uint32_t channel, double factor) {
    return static_cast<std::uint32_t>(std::lround((channel & 0xFF) * factor));
  }

  std::map<const Image*, Entry> plain_;
  std::map<const Image*, Entry> dimmed_;
};

// At night the panel light reaches what is lit by it, and what is bright gives its own light (a
// lamp, a lit legend): both keep their day colours. Everything else dims.
bool keeps_light_at_night(std::uint32_t image_flags) {
  return (image_flags & (gauge::IMAGE_LIT | gauge::IMAGE_BRIGHT)) != 0;
}

// A gauge as laid on the window, with the placement it lays out.
struct Layout : GaugeLayout {
  const Placement* placement;
};

// The root picture's size (a string root: its box) and the scales to the placed size; a root
// without a picture lays out as a small square.
GaugeLayout lay_out(const Placement& placement, const Image* root_picture) {
  int w = MISSING_ROOT_SIZE;
  int h = MISSING_ROOT_SIZE;
  if (!placement.elements().empty()) {
    const ElementRecord& root = placement.elements().front()->record;
    if (root.header.kind == gauge::ElementKind::string) {
      w = root.string.box.width;
      h = root.string.box.height;
    } else if (root_picture != nullptr) {
      w = root_picture->width;
      h = root_picture->height;
    }
  }
  w = std::clamp(w, 1, MAX_CANVAS);
  h = std::clamp(h, 1, MAX_CANVAS);
  // The height follows the root picture's proportions unless the panel author gave one.
  const int width = placement.width > 0 ? std::min(placement.width, MAX_CANVAS) : w;
  const double scale_x = static_cast<double>(width) / w;
  const int height = placement.height > 0
                         ? std::min(placement.height, MAX_CANVAS)
                         : std::clamp(static_cast<int>(std::lround(h * scale_x)), 1, MAX_CANVAS);
  const double scale_y = static_cast<double>(height) / h;
  return {w, h, width, height, scale_x, scale_y};
}

const ElementRecord* root_record(const Placement& placement) {
  return placement.elements().empty() ? nullptr : &placement.elements().front()->record;
}

class Painter {
 public:
  Painter(const Host& host, BitmapSource& bitmaps, const Options& options,
          std::vector<std::string>& warnings)
      : host_(host), bitmaps_(bitmaps), options_(options), warnings_(warnings) {}

  Layout layout(const Placement& placement) {
    const ElementRecord* root = root_record(placement);
    const Image* picture = root != nullptr && root->header.kind != gauge::ElementKind::string
                               ? bitmap(placement, root->header.bitmap_id)
                               : nullptr;
    return {lay_out(placement, picture), &placement};
  }

  void draw_background(cairo_t* cr) {
    set_colour(cr, PANEL, options_.night);
    cairo_paint(cr);
  }

  void draw_gauge(cairo_t* cr, const Layout& gauge) {
    const Placement& placement = *gauge.placement;
    cairo_save(cr);
    // The clip is taken in window pixels so that the gauge's edges fall on whole pixels.
    cairo_rectangle(cr, placement.x, placement.y, gauge.width, gauge.height);
    cairo_clip(cr);
    cairo_translate(cr, placement.x, placement.y);
    cairo_scale(cr, gauge.scale_x, gauge.scale_y);
    for (std::size_t i = 0; i < placement.elements().size(); ++i) {
      if (!host_.drawn(placement, i)) continue;
      cairo_save(cr);
      draw_element(cr, gauge, i);
      cairo_restore(cr);
    }
    cairo_restore(cr);
    if (options_.hotspots) draw_hotspots(cr, gauge);
  }

 private:
  // A picture of the module, reporting once per id what is missing.
  const Image* bitmap(const Placement& placement, std::int32_t id) {
    const Image* image = id < 0 ? nullptr : bitmaps_.bitmap(placement.module(), id);
    bitmaps_.take_warnings(warnings_);
    // Only whole images reach cairo, which would read past short pixel storage.
    if (image != nullptr &&
        (image->width <= 0 || image->height <= 0 || image->width > MAX_CANVAS ||
         image->height > MAX_CANVAS ||
         image->pixels.size() != static_cast<std::size_t>(image->width) * image->height)) {
      image = nullptr;
    }
    if (image == nullptr && reported_.emplace(placement.module().name(), id).second) {
      warnings_.push_back("module " + placement.module().name() + ": bitmap " + std::to_string(id) +
                          " missing");
    }
    return image;
  }

  void warn(const Placement& placement, std::size_t index, const std::string& what) {
    warnings_.push_back("gauge " + placement.id() + " element " + std::to_string(index + 1) + ": " +
                        what);
  }

  static void set_colour(cairo_t* cr, Rgb colour, bool dim) {
    if (dim) colour = {colour.r * NIGHT.r, colour.g * NIGHT.g, colour.b * NIGHT.b};
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
  }

  void paint(cairo_t* cr, const Image& image, double x, double y, bool dim) {
    cairo_set_source_surface(cr, surfaces_.get(image, dim), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }

  // Where a picture is missing: red and white squares over the space it would take, as a
  // repeating pattern, so that a window of any size costs one fill.
  void checker(cairo_t* cr, double x, double y, double w, double h, bool dim) {
    Surface& tile = dim ? dim_tile_ : tile_;
    if (!tile) {
      tile.reset(
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * CHECKER_CELL, 2 * CHECKER_CELL));
      Context board(cairo_create(tile.get()), cairo_destroy);
      set_colour(board.get(), CHECKER_WHITE, dim);
      cairo_paint(board.get());
      set_colour(board.get(), CHECKER_RED, dim);
      cairo_rectangle(board.get(), 0, 0, CHECKER_CELL, CHECKER_CELL);
      cairo_rectangle(board.get(), CHECKER_CELL, CHECKER_CELL, CHECKER_CELL, CHECKER_CELL);
      cairo_fill(board.get());
    }
    cairo_set_source_surface(cr, tile.get(), x, y);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  }

  void draw_element(cairo_t* cr, const Layout& gauge, std::size_t index) {
    const Placement& placement = *gauge.placement;
    const ElementState& state = *placement.elements()[index];
    const ElementRecord& r = state.record;
    const gauge::PIXPOINT at = r.header.position;
    const bool dim = options_.night && !keeps_light_at_night(r.header.image_flags);

    if (r.header.kind == gauge::ElementKind::string) {
      draw_string(cr, state, dim);
      return;
    }
    const Image* image = bitmap(placement, host_.shown_bitmap(placement, index));
    auto missing = [&](double x, double y, double w, double h) {
      if (index == 0) {
        checker(cr, 0, 0, gauge.natural_width, gauge.natural_height, dim);
      } else if (w > 0 && h > 0) {
        checker(cr, x, y, w, h, dim);
      } else {
        checker(cr, x, y, CHECKER_SIZE, CHECKER_SIZE, dim);
      }
    };

    switch (r.header.kind) {
      case gauge::ElementKind::static_image:
      case gauge::ElementKind::icon:
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        paint(cr, *image, at.x, at.y, dim);
        return;

      case gauge::ElementKind::needle: {
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        if (!usable(state.pose.angle)) return warn(placement, index, "needle angle not a number");
        cairo_translate(cr, at.x, at.y);
        cairo_rotate(cr, state.pose.angle * PI / 180);
        paint(cr, *image, -r.needle.pivot.x, -r.needle.pivot.y, dim);
        return;
      }

      case gauge::ElementKind::slider: {
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        const double x = at.x + state.x * r.slider.x.scale;
        const double y = at.y + state.y * r.slider.y.scale;
        if (!usable(x, y)) return warn(placement, index, "slider position out of reach");
        paint(cr, *image, x, y, dim);
        return;
      }

      case gauge::ElementKind::moving_image: {
        const gauge::ELEMENT_MOVING_IMAGE& m = r.moving_image;
        if (image == nullptr) return missing(at.x, at.y, m.window.x, m.window.y);
        cairo_rectangle(cr, at.x, at.y, m.window.x, m.window.y);
        cairo_clip(cr);
        const double x = at.x - travel(state.x, m.x) * (image->width - m.window.x);
        const double y = at.y - travel(state.y, m.y) * (image->height - m.window.y);
        paint(cr, *image, x, y, dim);
        return;
      }

      case gauge::ElementKind::sprite: {
        const gauge::ELEMENT_SPRITE& s = r.sprite;
        const bool windowed = s.window.x != 0 || s.window.y != 0;
        if (image == nullptr) return missing(at.x, at.y, s.window.x, s.window.y);
        const double turn = state.rotation * s.rotation.scale;
        const double dx = state.x * s.x.scale;
        const double dy = state.y * s.y.scale;
        if (!usable(turn, dx, dy) || !usable(s.texture_scale_x, s.texture_scale_y)) {
          return warn(placement, index, "sprite placement out of reach");
        }
        // A texture scaled to nothing shows nothing (and would make the transform singular).
        if (s.texture_scale_x == 0 || s.texture_scale_y == 0) return;
        if (windowed) {
          cairo_rectangle(cr, at.x, at.y, s.window.x, s.window.y);
          cairo_clip(cr);
        }
        cairo_translate(cr, s.texture_center.x, s.texture_center.y);
        // A sprite's rotation counts anticlockwise, a needle's angle clockwise: a gyro horizon's
        // card and its bank pointer turn together.
        cairo_rotate(cr, -turn * PI / 180);
        cairo_translate(cr, dx, dy);
        cairo_scale(cr, s.texture_scale_x, s.texture_scale_y);
        paint(cr, *image, -image->width / 2.0, -image->height / 2.0, dim);
        return;
      }

      case gauge::ElementKind::string: return;
    }
  }

  // How far along its travel a strip is: 0 at the source's minimum, 1 at its maximum.
  static double travel(double value, const gauge::SOURCE_RANGE& range) {
    if (range.minimum == range.maximum || std::isnan(value)) return 0;
    const double low = std::min(range.minimum, range.maximum);
    const double high = std::max(range.minimum, range.maximum);
    const double f =
        (std::clamp(value, low, high) - range.minimum) / (range.maximum - range.minimum);
    return std::isfinite(f) ? f : 0;
  }

  void draw_string(cairo_t* cr, const ElementState& state, bool dim) {
    const gauge::ELEMENT_STRING& s = state.record.string;
    const gauge::PIXPOINT at = s.header.position;
    const double w = s.box.width;
    const double h = s.box.height;
    if (!(w > 0 && h > 0)) return;
    cairo_rectangle(cr, at.x, at.y, w, h);
    cairo_clip(cr);
    // An element drawn without the transparent flag paints its box.
    if ((s.header.image_flags & gauge::IMAGE_TRANSPARENT) == 0) {
      set_colour(cr, host_colour(s.background_colour), dim);
      cairo_paint(cr);
    }
    const std::string text =
        state.text.empty() ? std::string() : utf8(state.text.data(), state.text.size());
    if (text.empty()) return;

    const std::string family = utf8(s.font_name, gauge::FONT_NAME_SIZE);
    cairo_select_font_face(
        cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL,
        s.font_weight >= BOLD_WEIGHT ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Unhinted outlines with linear metrics: the same text lands on the same pixels whatever
    // the scale, and the cell height below is exact.
    std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> font_options(
        cairo_font_options_create(), cairo_font_options_destroy);
    cairo_font_options_set_antialias(font_options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(font_options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(font_options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, font_options.get());

    const double units = s.font_size > 0 ? s.font_size : FULL_BOX_FONT_SIZE;
    cairo_font_extents_t unit;
    cairo_set_font_size(cr, 1);
    cairo_font_extents(cr, &unit);
    const double cell = unit.ascent + unit.descent;
    if (!(cell > 0)) return;
    const double size = h * (units / FULL_BOX_FONT_SIZE) / cell;
    if (!usable(size)) return;
    cairo_set_font_size(cr, size);
    const double ascent = unit.ascent * size;
    const double descent = unit.descent * size;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);

    const std::uint32_t flags = s.text_flags;
    const double x = (flags & TEXT_CENTRE) != 0  ? (w - extents.x_advance) / 2
                     : (flags & TEXT_RIGHT) != 0 ? w - extents.x_advance
                                                 : 0;
    const double baseline = (flags & TEXT_MIDDLE) != 0   ? (h - ascent - descent) / 2 + ascent
                            : (flags & TEXT_BOTTOM) != 0 ? h - descent
                                                         : ascent;
    set_colour(cr, host_colour(s.text_colour), dim);
    cairo_move_to(cr, at.x + x, at.y + baseline);
    cairo_show_text(cr, text.c_str());
  }

  // Outlines in window pixels, one pixel wide, on top of the gauge.
  void draw_hotspots(cairo_t* cr, const Layout& gauge) {
    const Placement& placement = *gauge.placement;
    cairo_save(cr);
    cairo_rectangle(cr, placement.x, placement.y, gauge.width, gauge.height);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    auto outline = [&](const gauge::PIXRECT& box, Rgb colour) {
      const double x0 = std::round(placement.x + box.x * gauge.scale_x);
      const double y0 = std::round(placement.y + box.y * gauge.scale_y);
      const double x1 = std::round(placement.x + (box.x + box.width) * gauge.scale_x);
      const double y1 = std::round(placement.y + (box.y + box.height) * gauge.scale_y);
      if (!usable(x0, y0, x1, y1) || x1 - x0 < 1 || y1 - y0 < 1) return;
      cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, x1 - x0 - 1, y1 - y0 - 1);
      set_colour(cr, colour, false);
      cairo_stroke(cr);
    };
    const gauge::PIXRECT whole = {0, 0, gauge.natural_width, gauge.natural_height};
    auto areas = [&](auto& self, const std::vector<MouseArea>& list) -> void {
      for (const MouseArea& area : list) {
        outline(area.whole_gauge ? whole : area.box, HOTSPOT_AREA);
        for (const gauge::PIXRECT& box : area.child_boxes) outline(box, HOTSPOT_CLICK);
        self(self, area.areas);
      }
    };
    areas(areas, placement.mouse_areas());
    cairo_restore(cr);
  }

  const Host& host_;
  BitmapSource& bitmaps_;
  const Options& options_;
  std::vector<std::string>& warnings_;
  Surfaces surfaces_;
  Surface tile_{nullptr, cairo_surface_destroy};
  Surface dim_tile_{nullptr, cairo_surface_destroy};
  std::set<std::pair<std::string, std::int32_t>> reported_;
};

}  // namespace

GaugeLayout gauge_layout(const Placement& placement, BitmapSource& bitmaps) {
  const ElementRecord* root = root_record(placement);
  const Image* picture = root != nullptr && root->header.kind != gauge::ElementKind::string &&
                                 root->header.bitmap_id >= 0
                             ? bitmaps.bitmap(placement.module(), root->header.bitmap_id)
                             : nullptr;
  return lay_out(placement, picture);
}

Image render_window(const host::Host& host, std::uint32_t window_ident, BitmapSource& bitmaps,
                    const Options& options, std::vector<std::string>& warnings) {
  static const bool release_registered = std::atexit(release_font_caches) == 0;
  (void)release_registered;
  Painter painter(host, bitmaps, options, warnings);
  std::vector<Layout> gauges;
  // Wide enough not to overflow however far out a panel author puts a gauge.
  std::int64_t right = 1;
  std::int64_t bottom = 1;
  for (const auto& placement : host.placements()) {
    if (placement->window() != window_ident) continue;
    gauges.push_back(painter.layout(*placement));
    right = std::max(right, std::int64_t{placement->x} + gauges.back().width);
    bottom = std::max(bottom, std::int64_t{placement->y} + gauges.back().height);
  }
  const int width = static_cast<int>(
      std::clamp<std::int64_t>(options.width > 0 ? options.width : right, 1, MAX_CANVAS));
  const int height = static_cast<int>(
      std::clamp<std::int64_t>(options.height > 0 ? options.height : bottom, 1, MAX_CANVAS));

  Surface canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                 cairo_surface_destroy);
  Context cr(cairo_create(canvas.get()), cairo_destroy);
  painter.draw_background(cr.get());
  for (const Layout& gauge : gauges) {
    const Placement& placement = *gauge.placement;
    // Off the canvas a gauge shows nothing, and its coordinates may be beyond cairo's range.
    if (placement.x >= width || placement.y >= height ||
        std::int64_t{placement.x} + gauge.width <= 0 ||
        std::int64_t{placement.y} + gauge.height <= 0) {
      continue;
    }
    painter.draw_gauge(cr.get(), gauge);
  }
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    warnings.push_back("window " + std::to_string(window_ident) + ": " +
                       cairo_status_to_string(cairo_status(cr.get())));
  }
  cairo_surface_flush(canvas.get());

  Image image(width, height);
  const unsigned char* data = cairo_image_surface_get_data(canvas.get());
  const int stride = cairo_image_surface_get_stride(canvas.get());
  if (data == nullptr) return image;
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * width, data + y * stride,
                static_cast<std::size_t>(width) * 4);
  }
  return image;
}

}  // namespace host::render
