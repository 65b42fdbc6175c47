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
// A gauge the bench cannot draw: a pale hatched card; red where it is a mistake.
constexpr Rgb PLACEHOLDER_FACE = {0.93, 0.91, 0.84};
constexpr Rgb PLACEHOLDER_HATCH = {0.62, 0.62, 0.66};
constexpr Rgb PLACEHOLDER_INK = {0.15, 0.15, 0.2};
constexpr Rgb ERROR_FACE = {1.0, 0.88, 0.88};
constexpr Rgb ERROR_HATCH = {0.9, 0.45, 0.45};
constexpr Rgb ERROR_INK = {0.7, 0.0, 0.0};
constexpr double PLACEHOLDER_HATCH_STEP = 8;
// The screen's backdrop where windows let the outside through: sky above the horizon, ground
// below it.
constexpr Rgb SKY_HIGH = {0.36, 0.56, 0.83};
constexpr Rgb SKY_LOW = {0.72, 0.83, 0.94};
constexpr Rgb GROUND_NEAR = {0.36, 0.31, 0.2};
constexpr Rgb GROUND_FAR = {0.5, 0.52, 0.33};
constexpr double HORIZON = 0.5;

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

// How an element shows: as by day, or at night either out of the panel light's reach or lit
// by it.
enum class Light { day, unlit, lit };

Rgb colour_of(const Colour& c) { return {c.red / 255.0, c.green / 255.0, c.blue / 255.0}; }

// What each light multiplies colours by.
struct Lighting {
  Rgb unlit = NIGHT;
  std::optional<Rgb> lit;  // the panel's luminous colour; without one, lit colours stay

  explicit Lighting(const Options& options) {
    if (options.night_colour) unlit = colour_of(*options.night_colour);
    if (options.luminous_colour) lit = colour_of(*options.luminous_colour);
  }

  std::optional<Rgb> factor(Light light) const {
    if (light == Light::unlit) return unlit;
    if (light == Light::lit) return lit;
    return std::nullopt;
  }
};

// cairo surfaces over the source's images for one render, and their copies under the night's
// light.
class Surfaces {
 public:
  explicit Surfaces(const Lighting& lighting) : lighting_(lighting) {}

  cairo_surface_t* get(const Image& image, Light light) {
    const std::optional<Rgb> factor = lighting_.factor(light);
    auto& cache = factor ? (light == Light::unlit ? unlit_ : lit_) : plain_;
    auto found = cache.find(&image);
    if (found != cache.end()) return found->second.surface.get();
    Entry entry;
    std::uint32_t* data = const_cast<std::uint32_t*>(image.pixels.data());
    if (factor) {
      entry.pixels = image.pixels;
      // Premultiplied colour scaled down stays within its alpha.
      for (std::uint32_t& p : entry.pixels) {
        p = (p & 0xFF000000u) | scaled(p >> 16, factor->r) << 16 | scaled(p >> 8, factor->g) << 8 |
            scaled(p, factor->b);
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
    return static_cast<std::uint32_t>(std::lround((channel & 0xFF) * std::clamp(factor, 0.0, 1.0)));
  }

  const Lighting& lighting_;
  std::map<const Image*, Entry> plain_;
  std::map<const Image*, Entry> unlit_;
  std::map<const Image*, Entry> lit_;
};

// At night the panel light reaches what is lit by it, and what is bright gives its own light (a
// lamp, a lit legend): both keep their day colours. Everything else dims.
bool keeps_light_at_night(std::uint32_t image_flags) {
  return (image_flags & (gauge::IMAGE_LIT | gauge::IMAGE_BRIGHT)) != 0;
}

// A whole image cairo can read: any other is passed over.
bool drawable(const Image* image) {
  return image != nullptr && image->width > 0 && image->height > 0 && image->width <= MAX_CANVAS &&
         image->height <= MAX_CANVAS &&
         image->pixels.size() == static_cast<std::size_t>(image->width) * image->height;
}

// Text for cairo, which takes UTF-8 only: text that is not UTF-8 is taken as Latin-1, as the
// Windows tools that write panels do.
std::string display_text(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) break;
    bool continued = true;
    for (std::size_t k = 1; k < length; ++k) {
      continued = continued && (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
    }
    if (!continued) break;
    i += length;
  }
  return i == text.size() ? text : utf8(text.data(), text.size());
}

// The pixels of a finished cairo surface.
Image image_of(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  Image image(width, height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (data == nullptr) return image;
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * width, data + y * stride,
                static_cast<std::size_t>(width) * 4);
  }
  return image;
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
      : host_(host),
        bitmaps_(bitmaps),
        options_(options),
        warnings_(warnings),
        lighting_(options),
        surfaces_(lighting_) {}

  Layout layout(const Placement& placement) {
    const ElementRecord* root = root_record(placement);
    const Image* picture = root != nullptr && root->header.kind != gauge::ElementKind::string
                               ? bitmap(placement, root->header.bitmap_id)
                               : nullptr;
    return {lay_out(placement, picture), &placement};
  }

  // The window's bitmap over the whole canvas, else its colour. A day picture at night is out
  // of the panel light's reach; a night picture is shown as it is.
  void draw_background(cairo_t* cr, int width, int height) {
    const Light light = options_.night && !options_.background_is_night ? Light::unlit : Light::day;
    const Image* picture = options_.background;
    if (drawable(picture)) {
      cairo_save(cr);
      cairo_scale(cr, static_cast<double>(width) / picture->width,
                  static_cast<double>(height) / picture->height);
      cairo_set_source_surface(cr, surfaces_.get(*picture, light), 0, 0);
      // Stretched, its edges stay sharp rather than fading into the transparent outside.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_restore(cr);
      return;
    }
    set_colour(cr, options_.background_colour ? colour_of(*options_.background_colour) : PANEL,
               options_.night ? Light::unlit : Light::day);
    cairo_paint(cr);
  }

  // A hatched card with an outline and its label, cut at its own box; left as by day at night,
  // since it stands for what the bench could not draw.
  void draw_placeholder(cairo_t* cr, const Placeholder& p) {
    const double w = std::max(p.width, 1);
    const double h = std::max(p.height, 1);
    if (!usable(p.x, p.y, w, h)) return;
    const Rgb face = p.error ? ERROR_FACE : PLACEHOLDER_FACE;
    const Rgb hatch = p.error ? ERROR_HATCH : PLACEHOLDER_HATCH;
    const Rgb ink = p.error ? ERROR_INK : PLACEHOLDER_INK;
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    set_colour(cr, face, Light::day);
    cairo_paint(cr);

    // Line widths in canvas pixels, whatever the window's scale.
    double pixel = 1;
    double unused = 0;
    cairo_device_to_user_distance(cr, &pixel, &unused);
    pixel = std::fabs(pixel) > 0 ? std::fabs(pixel) : 1;
    set_colour(cr, hatch, Light::day);
    cairo_set_line_width(cr, pixel);
    const double step = PLACEHOLDER_HATCH_STEP * pixel;
    for (double d = -h; d < w; d += step) {
      cairo_move_to(cr, d, h);
      cairo_line_to(cr, d + h, 0);
    }
    cairo_stroke(cr);
    set_colour(cr, ink, Light::day);
    cairo_set_line_width(cr, 2 * pixel);
    cairo_rectangle(cr, pixel, pixel, w - 2 * pixel, h - 2 * pixel);
    cairo_stroke(cr);

    // On one line, or module and gauge on two where that reads larger.
    const std::string label = display_text(p.label);
    const std::size_t bang = label.find('!');
    std::vector<std::vector<std::string>> layouts = {{label}};
    if (bang != std::string::npos) {
      layouts.push_back({label.substr(0, bang + 1), label.substr(bang + 1)});
    }
    const std::vector<std::string>* best = nullptr;
    double largest = 0;
    for (std::vector<std::string>& lines : layouts) {
      if (p.error) lines.push_back("error");
      const double size = label_size(cr, lines, w, h);
      if (size > largest) {
        largest = size;
        best = &lines;
      }
    }
    if (best != nullptr) draw_label(cr, *best, largest, w, h, ink);
    cairo_restore(cr);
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
    if (!drawable(image)) image = nullptr;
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

  void set_colour(cairo_t* cr, Rgb colour, Light light) const {
    if (const std::optional<Rgb> factor = lighting_.factor(light)) {
      colour = {colour.r * factor->r, colour.g * factor->g, colour.b * factor->b};
    }
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
  }

  // The light an element shows in at night: in the panel light or its own, or in neither.
  Light light_of(std::uint32_t image_flags) const {
    if (!options_.night) return Light::day;
    // The panel's luminous colour is its light's: a bright element's own light stays as it is.
    if ((image_flags & gauge::IMAGE_LIT) != 0) return Light::lit;
    return keeps_light_at_night(image_flags) ? Light::day : Light::unlit;
  }

  // The font size at which lines of text fit a w x h box; 0 when nothing would show.
  static double label_size(cairo_t* cr, const std::vector<std::string>& lines, double w, double h) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 1);
    double widest = 0;
    for (const std::string& line : lines) {
      cairo_text_extents_t e;
      cairo_text_extents(cr, line.c_str(), &e);
      widest = std::max(widest, e.x_advance);
    }
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double line_height = font.ascent + font.descent;
    if (!(widest > 0) || !(line_height > 0)) return 0;
    const double count = static_cast<double>(lines.size());
    const double size = std::min(0.9 * w / widest, 0.7 * h / (count * line_height));
    return usable(size) && size > 0 ? size : 0;
  }

  // Lines of text centred in a w x h box at a font size.
  static void draw_label(cairo_t* cr, const std::vector<std::string>& lines, double size, double w,
                         double h, Rgb ink) {
    cairo_set_font_size(cr, size);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    const double line_height = font.ascent + font.descent;
    double baseline = (h - static_cast<double>(lines.size()) * line_height) / 2 + font.ascent;
    for (const std::string& line : lines) {
      cairo_text_extents_t e;
      cairo_text_extents(cr, line.c_str(), &e);
      cairo_move_to(cr, (w - e.x_advance) / 2, baseline);
      cairo_show_text(cr, line.c_str());
      baseline += line_height;
    }
  }

  void paint(cairo_t* cr, const Image& image, double x, double y, Light light) {
    cairo_set_source_surface(cr, surfaces_.get(image, light), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }

  // Where a picture is missing: red and white squares over the space it would take, as a
  // repeating pattern, so that a window of any size costs one fill.
  void checker(cairo_t* cr, double x, double y, double w, double h, Light light) {
    Surface& tile = tiles_[static_cast<int>(light)];
    if (!tile) {
      tile.reset(
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * CHECKER_CELL, 2 * CHECKER_CELL));
      Context board(cairo_create(tile.get()), cairo_destroy);
      set_colour(board.get(), CHECKER_WHITE, light);
      cairo_paint(board.get());
      set_colour(board.get(), CHECKER_RED, light);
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
    const Light light = light_of(r.header.image_flags);

    if (r.header.kind == gauge::ElementKind::string) {
      draw_string(cr, state, light);
      return;
    }
    const Image* image = bitmap(placement, host_.shown_bitmap(placement, index));
    auto missing = [&](double x, double y, double w, double h) {
      if (index == 0) {
        checker(cr, 0, 0, gauge.natural_width, gauge.natural_height, light);
      } else if (w > 0 && h > 0) {
        checker(cr, x, y, w, h, light);
      } else {
        checker(cr, x, y, CHECKER_SIZE, CHECKER_SIZE, light);
      }
    };

    switch (r.header.kind) {
      case gauge::ElementKind::static_image:
      case gauge::ElementKind::icon:
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        paint(cr, *image, at.x, at.y, light);
        return;

      case gauge::ElementKind::needle: {
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        if (!usable(state.pose.angle)) return warn(placement, index, "needle angle not a number");
        cairo_translate(cr, at.x, at.y);
        cairo_rotate(cr, state.pose.angle * PI / 180);
        paint(cr, *image, -r.needle.pivot.x, -r.needle.pivot.y, light);
        return;
      }

      case gauge::ElementKind::slider: {
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        const double x = at.x + state.x * r.slider.x.scale;
        const double y = at.y + state.y * r.slider.y.scale;
        if (!usable(x, y)) return warn(placement, index, "slider position out of reach");
        paint(cr, *image, x, y, light);
        return;
      }

      case gauge::ElementKind::moving_image: {
        const gauge::ELEMENT_MOVING_IMAGE& m = r.moving_image;
        if (image == nullptr) return missing(at.x, at.y, m.window.x, m.window.y);
        cairo_rectangle(cr, at.x, at.y, m.window.x, m.window.y);
        cairo_clip(cr);
        const double x = at.x - travel(state.x, m.x) * (image->width - m.window.x);
        const double y = at.y - travel(state.y, m.y) * (image->height - m.window.y);
        paint(cr, *image, x, y, light);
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
        paint(cr, *image, -image->width / 2.0, -image->height / 2.0, light);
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

  void draw_string(cairo_t* cr, const ElementState& state, Light light) {
    const gauge::ELEMENT_STRING& s = state.record.string;
    const gauge::PIXPOINT at = s.header.position;
    const double w = s.box.width;
    const double h = s.box.height;
    if (!(w > 0 && h > 0)) return;
    cairo_rectangle(cr, at.x, at.y, w, h);
    cairo_clip(cr);
    // An element drawn without the transparent flag paints its box.
    if ((s.header.image_flags & gauge::IMAGE_TRANSPARENT) == 0) {
      set_colour(cr, host_colour(s.background_colour), light);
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
    set_colour(cr, host_colour(s.text_colour), light);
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
      set_colour(cr, colour, Light::day);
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
  Lighting lighting_;
  Surfaces surfaces_;
  Surface tiles_[3] = {{nullptr, cairo_surface_destroy},
                       {nullptr, cairo_surface_destroy},
                       {nullptr, cairo_surface_destroy}};
  std::set<std::pair<std::string, std::int32_t>> reported_;
};

// The outside as the screen shows it through a panel: sky fading to the horizon, ground below.
void draw_backdrop(cairo_t* cr, int width, int height) {
  const double horizon = height * HORIZON;
  std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> sky(
      cairo_pattern_create_linear(0, 0, 0, horizon), cairo_pattern_destroy);
  cairo_pattern_add_color_stop_rgb(sky.get(), 0, SKY_HIGH.r, SKY_HIGH.g, SKY_HIGH.b);
  cairo_pattern_add_color_stop_rgb(sky.get(), 1, SKY_LOW.r, SKY_LOW.g, SKY_LOW.b);
  cairo_set_source(cr, sky.get());
  cairo_rectangle(cr, 0, 0, width, horizon);
  cairo_fill(cr);
  std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> ground(
      cairo_pattern_create_linear(0, horizon, 0, height), cairo_pattern_destroy);
  cairo_pattern_add_color_stop_rgb(ground.get(), 0, GROUND_FAR.r, GROUND_FAR.g, GROUND_FAR.b);
  cairo_pattern_add_color_stop_rgb(ground.get(), 1, GROUND_NEAR.r, GROUND_NEAR.g, GROUND_NEAR.b);
  cairo_set_source(cr, ground.get());
  cairo_rectangle(cr, 0, horizon, width, height - horizon);
  cairo_fill(cr);
}

// A picture over the rectangle (x, y, w, h), stretched to it, over what is drawn already.
void draw_stretched(cairo_t* cr, const Image& image, double x, double y, double w, double h) {
  // cairo only reads the pixels.
  Surface source(
      cairo_image_surface_create_for_data(
          reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())),
          CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4),
      cairo_surface_destroy);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / image.width, h / image.height);
  cairo_set_source_surface(cr, source.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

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
  for (const Placeholder& p : options.placeholders) {
    right = std::max(right, std::int64_t{p.x} + std::max(p.width, 1));
    bottom = std::max(bottom, std::int64_t{p.y} + std::max(p.height, 1));
  }
  const bool scaled =
      usable(options.scale_x, options.scale_y) && options.scale_x > 0 && options.scale_y > 0;
  const double scale_x = scaled ? options.scale_x : 1;
  const double scale_y = scaled ? options.scale_y : 1;
  const auto extent = [](int given, std::int64_t reach, double scale) {
    const double pixels = given > 0 ? given : std::ceil(static_cast<double>(reach) * scale);
    return static_cast<int>(std::clamp(pixels, 1.0, static_cast<double>(MAX_CANVAS)));
  };
  const int width = extent(options.width, right, scale_x);
  const int height = extent(options.height, bottom, scale_y);

  Surface canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                 cairo_surface_destroy);
  Context cr(cairo_create(canvas.get()), cairo_destroy);
  painter.draw_background(cr.get(), width, height);
  cairo_scale(cr.get(), scale_x, scale_y);
  // The canvas in window units: off it a gauge shows nothing, and its coordinates may be beyond
  // cairo's range.
  const double units_wide = width / scale_x;
  const double units_high = height / scale_y;
  const auto on_canvas = [&](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return static_cast<double>(x) < units_wide && static_cast<double>(y) < units_high &&
           x + w > 0 && y + h > 0;
  };
  std::size_t drawn = 0;
  const auto placeholders_after = [&](std::size_t count) {
    for (const Placeholder& p : options.placeholders) {
      if (std::min(p.after, gauges.size()) != count) continue;
      if (on_canvas(p.x, p.y, std::max(p.width, 1), std::max(p.height, 1))) {
        painter.draw_placeholder(cr.get(), p);
      }
    }
  };
  for (const Layout& gauge : gauges) {
    placeholders_after(drawn++);
    const Placement& placement = *gauge.placement;
    if (on_canvas(placement.x, placement.y, gauge.width, gauge.height)) {
      painter.draw_gauge(cr.get(), gauge);
    }
  }
  placeholders_after(gauges.size());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    warnings.push_back("window " + std::to_string(window_ident) + ": " +
                       cairo_status_to_string(cairo_status(cr.get())));
  }
  return image_of(canvas.get());
}

Image compose_screen(int width, int height, const std::vector<ScreenWindow>& windows) {
  width = std::clamp(width, 1, MAX_CANVAS);
  height = std::clamp(height, 1, MAX_CANVAS);
  Surface screen(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                 cairo_surface_destroy);
  Context cr(cairo_create(screen.get()), cairo_destroy);
  draw_backdrop(cr.get(), width, height);
  for (const ScreenWindow& window : windows) {
    if (!drawable(window.image) || window.width <= 0 || window.height <= 0 ||
        !usable(window.x, window.y, window.width, window.height)) {
      continue;
    }
    draw_stretched(cr.get(), *window.image, window.x, window.y, window.width, window.height);
  }
  return image_of(screen.get());
}

}  // namespace host::render
