// The window renderer. Every gauge is drawn in its root picture's pixels, scaled to its placed
// width; every element from the host's copy of its record and what it showed at the last cycle.
#include "host/render.h"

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

#include "frame/maths.h"
#include "raster.h"
#include "text.h"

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
// Coordinates beyond this are a callback gone wrong, and would overflow the fixed point of clips.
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
// The same at night: a dark sky, lighter towards the horizon, over darker ground.
constexpr Rgb NIGHT_SKY_HIGH = {0.02, 0.03, 0.08};
constexpr Rgb NIGHT_SKY_LOW = {0.1, 0.12, 0.22};
constexpr Rgb NIGHT_GROUND_NEAR = {0.03, 0.03, 0.02};
constexpr Rgb NIGHT_GROUND_FAR = {0.07, 0.07, 0.05};
constexpr double HORIZON = 0.5;
// A placeholder's label: the desktop's sans-serif face, as the table names it.
constexpr const char* LABEL_FAMILY = "sans-serif";

Rgb host_colour(std::uint32_t colour) {
  return {(colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0, (colour >> 16 & 0xFF) / 255.0};
}

bool usable(double v) { return std::isfinite(v) && std::fabs(v) < MAX_COORDINATE; }

template <typename... Values>
bool usable(double v, Values... rest) {
  return usable(v) && usable(rest...);
}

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

// The source's pictures for one render, and their copies under the night's light.
class Pictures {
 public:
  explicit Pictures(const Lighting& lighting) : lighting_(lighting) {}

  const Image& get(const Image& image, Light light) {
    const std::optional<Rgb> factor = lighting_.factor(light);
    if (!factor) return image;
    auto& cache = light == Light::unlit ? unlit_ : lit_;
    auto found = cache.find(&image);
    if (found != cache.end()) return found->second;
    Image copy = image;
    // Premultiplied colour scaled down stays within its alpha.
    for (std::uint32_t& p : copy.pixels) {
      p = (p & 0xFF000000u) | scaled(p >> 16, factor->r) << 16 | scaled(p >> 8, factor->g) << 8 |
          scaled(p, factor->b);
    }
    return cache.emplace(&image, std::move(copy)).first->second;
  }

 private:
  static std::uint32_t scaled(std::uint32_t channel, double factor) {
    return static_cast<std::uint32_t>(std::lround((channel & 0xFF) * std::clamp(factor, 0.0, 1.0)));
  }

  const Lighting& lighting_;
  std::map<const Image*, Image> unlit_;
  std::map<const Image*, Image> lit_;
};

// Where drawing goes: the map from user space to the canvas and the clip, saved and restored by
// value.
struct Pen {
  raster::Transform transform;
  raster::Clip clip;
};

// At night the panel light reaches what is lit by it, and what is bright gives its own light (a
// lamp, a lit legend): both keep their day colours. Everything else dims.
bool keeps_light_at_night(std::uint32_t image_flags) {
  return (image_flags & (gauge::IMAGE_LIT | gauge::IMAGE_BRIGHT)) != 0;
}

// A whole image, every pixel of its size there to read: any other is passed over.
bool drawable(const Image* image) {
  return image != nullptr && image->width > 0 && image->height > 0 && image->width <= MAX_CANVAS &&
         image->height <= MAX_CANVAS &&
         image->pixels.size() == static_cast<std::size_t>(image->width) * image->height;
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
        pictures_(lighting_) {}

  Layout layout(const Placement& placement) {
    const ElementRecord* root = root_record(placement);
    const Image* picture = root != nullptr && root->header.kind != gauge::ElementKind::string
                               ? bitmap(placement, root->header.bitmap_id)
                               : nullptr;
    return {lay_out(placement, picture), &placement};
  }

  // The window's bitmap over the whole canvas, else its colour. A day picture at night is out
  // of the panel light's reach; a night picture is shown as it is.
  // Over the whole canvas, `width` by `height`, of which `canvas` is the part from (x, y).
  void draw_background(Image& canvas, int width, int height, int x, int y) {
    const Light light = options_.night && !options_.background_is_night ? Light::unlit : Light::day;
    const Image* picture = options_.background;
    const raster::Clip whole = raster::Clip::pixels(0, 0, canvas.width, canvas.height);
    if (drawable(picture)) {
      raster::Transform t;
      t.translate(-x, -y);
      t.scale(static_cast<double>(width) / picture->width,
              static_cast<double>(height) / picture->height);
      // Stretched, its edges stay sharp rather than fading into the transparent outside. Drawn
      // on the empty canvas, its transparent pixels stay transparent.
      raster::paint_picture(canvas, pictures_.get(*picture, light), t.to_user(),
                            raster::Extend::pad, raster::Filter::good, whole);
      return;
    }
    raster::paint_solid(
        canvas,
        pixel_of(options_.background_colour ? colour_of(*options_.background_colour) : PANEL,
                 options_.night ? Light::unlit : Light::day),
        whole);
  }

  // A hatched card with an outline and its label, cut at its own box; left as by day at night,
  // since it stands for what the bench could not draw.
  void draw_placeholder(Image& canvas, const Pen& window, const Placeholder& p) {
    const double w = std::max(p.width, 1);
    const double h = std::max(p.height, 1);
    if (!usable(p.x, p.y, w, h)) return;
    const Rgb face = p.error ? ERROR_FACE : PLACEHOLDER_FACE;
    const Rgb hatch = p.error ? ERROR_HATCH : PLACEHOLDER_HATCH;
    const Rgb ink = p.error ? ERROR_INK : PLACEHOLDER_INK;
    Pen pen = window;
    pen.transform.translate(p.x, p.y);
    pen.clip = pen.clip.intersect(raster::Clip::rectangle(pen.transform, 0, 0, w, h));
    raster::paint_solid(canvas, pixel_of(face, Light::day), pen.clip);

    // Line widths in canvas pixels, whatever the window's scale.
    double pixel = 1;
    double unused = 0;
    pen.transform.to_user().apply_distance(pixel, unused);
    pixel = std::fabs(pixel) > 0 ? std::fabs(pixel) : 1;
    const double step = PLACEHOLDER_HATCH_STEP * pixel;
    std::vector<std::vector<raster::Point>> lines;
    for (double d = -h; d < w; d += step) {
      lines.push_back(stroke(pen, d, h, d + h, 0, pixel));
    }
    raster::fill_polygons(canvas, pixel_of(hatch, Light::day), lines, pen.clip);
    // The outline: a band two pixels wide along the inside of the card, its inner edge wound
    // the other way round.
    std::vector<std::vector<raster::Point>> band = {corners(pen, 0, 0, w, h)};
    if (w > 4 * pixel && h > 4 * pixel) {
      const double in = 2 * pixel;
      band.push_back({device(pen, in, in), device(pen, in, h - in), device(pen, w - in, h - in),
                      device(pen, w - in, in)});
    }
    raster::fill_polygons(canvas, pixel_of(ink, Light::day), band, pen.clip);

    // On one line, or module and gauge on two where that reads larger.
    const std::u32string label = text::decode(p.label);
    const std::size_t bang = label.find(U'!');
    std::vector<std::vector<std::u32string>> layouts = {{label}};
    if (bang != std::u32string::npos) {
      layouts.push_back({label.substr(0, bang + 1), label.substr(bang + 1)});
    }
    std::string error;
    const text::Font* font = text::font_for(LABEL_FAMILY, true, error);
    if (font == nullptr) return font_warning(error);
    const std::vector<std::u32string>* best = nullptr;
    double largest = 0;
    for (std::vector<std::u32string>& lines_of_text : layouts) {
      if (p.error) lines_of_text.push_back(U"error");
      const double size = label_size(*font, lines_of_text, w, h);
      if (size > largest) {
        largest = size;
        best = &lines_of_text;
      }
    }
    if (best == nullptr) return;
    const double line_height = (text::ascent(*font) + text::descent(*font)) * largest;
    double baseline =
        (h - static_cast<double>(best->size()) * line_height) / 2 + text::ascent(*font) * largest;
    for (const std::u32string& line : *best) {
      const double advance = text::advance(*font, line, largest);
      text::draw(canvas, *font, line, largest, pen.transform, (w - advance) / 2, baseline,
                 pixel_of(ink, Light::day), pen.clip);
      baseline += line_height;
    }
  }

  void draw_gauge(Image& canvas, const Pen& window, const Layout& gauge) {
    const Placement& placement = *gauge.placement;
    Pen pen = window;
    // The clip is taken in window units so that the gauge's edges fall on whole pixels (in
    // whole window pixels when the window is not scaled).
    pen.clip = pen.clip.intersect(raster::Clip::rectangle(pen.transform, placement.x, placement.y,
                                                          gauge.width, gauge.height));
    pen.transform.translate(placement.x, placement.y);
    pen.transform.scale(gauge.scale_x, gauge.scale_y);
    for (std::size_t i = 0; i < placement.elements().size(); ++i) {
      if (!host_.drawn(placement, i)) continue;
      Pen element = pen;
      draw_element(canvas, element, gauge, i);
    }
    if (options_.hotspots) draw_hotspots(canvas, window, gauge);
  }

 private:
  // A picture of the module, reporting once per id what is missing.
  const Image* bitmap(const Placement& placement, std::int32_t id) {
    const Image* image = id < 0 ? nullptr : bitmaps_.bitmap(placement.module(), id);
    bitmaps_.take_warnings(warnings_);
    // Only whole images are drawn from: the compositor reads every pixel of a picture's size.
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

  void font_warning(const std::string& error) {
    if (font_errors_.insert(error).second) warnings_.push_back(error);
  }

  std::uint32_t pixel_of(Rgb colour, Light light) const {
    if (const std::optional<Rgb> factor = lighting_.factor(light)) {
      colour = {colour.r * factor->r, colour.g * factor->g, colour.b * factor->b};
    }
    return raster::solid_pixel(colour.r, colour.g, colour.b);
  }

  // The light an element shows in at night: in the panel light or its own, or in neither.
  Light light_of(std::uint32_t image_flags) const {
    if (!options_.night) return Light::day;
    // The panel's luminous colour is its light's: a bright element's own light stays as it is.
    if ((image_flags & gauge::IMAGE_LIT) != 0) return Light::lit;
    return keeps_light_at_night(image_flags) ? Light::day : Light::unlit;
  }

  static raster::Point device(const Pen& pen, double x, double y) {
    pen.transform.to_device().apply(x, y);
    return {x, y};
  }

  static std::vector<raster::Point> corners(const Pen& pen, double x, double y, double w,
                                            double h) {
    return {device(pen, x, y), device(pen, x + w, y), device(pen, x + w, y + h),
            device(pen, x, y + h)};
  }

  // A straight line of the given width with square-cut ends, as a polygon.
  static std::vector<raster::Point> stroke(const Pen& pen, double x0, double y0, double x1,
                                           double y1, double width) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0)) return {};
    const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
    return {device(pen, x0 + nx, y0 + ny), device(pen, x1 + nx, y1 + ny),
            device(pen, x1 - nx, y1 - ny), device(pen, x0 - nx, y0 - ny)};
  }

  // The font size at which lines of text fit a w x h box; 0 when nothing would show.
  static double label_size(const text::Font& font, const std::vector<std::u32string>& lines,
                           double w, double h) {
    double widest = 0;
    for (const std::u32string& line : lines)
      widest = std::max(widest, text::advance(font, line, 1));
    const double line_height = text::ascent(font) + text::descent(font);
    if (!(widest > 0) || !(line_height > 0)) return 0;
    const double count = static_cast<double>(lines.size());
    const double size = std::min(0.9 * w / widest, 0.7 * h / (count * line_height));
    return usable(size) && size > 0 ? size : 0;
  }

  // The picture with its top left corner at user point (x, y).
  void paint(Image& canvas, const Pen& pen, const Image& image, double x, double y, Light light) {
    const raster::Affine to_picture =
        raster::then(pen.transform.to_user(), raster::Affine::translation(-x, -y));
    // A picture lit otherwise is a copy of this drawing's own: only the source's are kept.
    raster::SampledPictures* sampled = options_.samples != nullptr && !lighting_.factor(light)
                                           ? &options_.samples->pictures()
                                           : nullptr;
    raster::paint_picture(canvas, pictures_.get(image, light), to_picture, raster::Extend::none,
                          raster::Filter::good, pen.clip, sampled);
  }

  // Where a picture is missing: red and white squares over the space it would take, as a
  // repeating tile sampled at the nearest pixel.
  void checker(Image& canvas, const Pen& pen, double x, double y, double w, double h, Light light) {
    Image& tile = tiles_[static_cast<int>(light)];
    if (tile.width == 0) {
      tile = Image(2 * CHECKER_CELL, 2 * CHECKER_CELL, pixel_of(CHECKER_WHITE, light));
      const std::uint32_t red = pixel_of(CHECKER_RED, light);
      for (int ty = 0; ty < tile.height; ++ty) {
        for (int tx = 0; tx < tile.width; ++tx) {
          if ((tx < CHECKER_CELL) == (ty < CHECKER_CELL)) {
            tile.pixels[static_cast<std::size_t>(ty) * tile.width + tx] = red;
          }
        }
      }
    }
    const raster::Affine to_tile =
        raster::then(pen.transform.to_user(), raster::Affine::translation(-x, -y));
    raster::paint_picture(canvas, tile, to_tile, raster::Extend::repeat, raster::Filter::nearest,
                          pen.clip.intersect(raster::Clip::rectangle(pen.transform, x, y, w, h)));
  }

  void draw_element(Image& canvas, Pen& pen, const Layout& gauge, std::size_t index) {
    const Placement& placement = *gauge.placement;
    const ElementState& state = *placement.elements()[index];
    const ElementRecord& r = state.record;
    const gauge::PIXPOINT at = r.header.position;
    const Light light = light_of(r.header.image_flags);

    if (r.header.kind == gauge::ElementKind::string) {
      draw_string(canvas, pen, state, light);
      return;
    }
    const Image* image = bitmap(placement, host_.shown_bitmap(placement, index));
    auto missing = [&](double x, double y, double w, double h) {
      if (index == 0) {
        checker(canvas, pen, 0, 0, gauge.natural_width, gauge.natural_height, light);
      } else if (w > 0 && h > 0) {
        checker(canvas, pen, x, y, w, h, light);
      } else {
        checker(canvas, pen, x, y, CHECKER_SIZE, CHECKER_SIZE, light);
      }
    };

    switch (r.header.kind) {
      case gauge::ElementKind::static_image:
      case gauge::ElementKind::icon:
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        paint(canvas, pen, *image, at.x, at.y, light);
        return;

      case gauge::ElementKind::needle: {
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        if (!usable(state.pose.angle)) return warn(placement, index, "needle angle not a number");
        pen.transform.translate(at.x, at.y);
        rotate(pen, state.pose.angle);
        paint(canvas, pen, *image, -r.needle.pivot.x, -r.needle.pivot.y, light);
        return;
      }

      case gauge::ElementKind::slider: {
        if (image == nullptr) return missing(at.x, at.y, 0, 0);
        const double x = at.x + state.x * r.slider.x.scale;
        const double y = at.y + state.y * r.slider.y.scale;
        if (!usable(x, y)) return warn(placement, index, "slider position out of reach");
        paint(canvas, pen, *image, x, y, light);
        return;
      }

      case gauge::ElementKind::moving_image: {
        const gauge::ELEMENT_MOVING_IMAGE& m = r.moving_image;
        if (image == nullptr) return missing(at.x, at.y, m.window.x, m.window.y);
        pen.clip = pen.clip.intersect(
            raster::Clip::rectangle(pen.transform, at.x, at.y, m.window.x, m.window.y));
        const double x = at.x - travel(state.x, m.x) * (image->width - m.window.x);
        const double y = at.y - travel(state.y, m.y) * (image->height - m.window.y);
        paint(canvas, pen, *image, x, y, light);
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
          pen.clip = pen.clip.intersect(
              raster::Clip::rectangle(pen.transform, at.x, at.y, s.window.x, s.window.y));
        }
        pen.transform.translate(s.texture_center.x, s.texture_center.y);
        // A sprite's rotation counts anticlockwise, a needle's angle clockwise: a gyro horizon's
        // card and its bank pointer turn together.
        rotate(pen, -turn);
        pen.transform.translate(dx, dy);
        pen.transform.scale(s.texture_scale_x, s.texture_scale_y);
        paint(canvas, pen, *image, -image->width / 2.0, -image->height / 2.0, light);
        return;
      }

      case gauge::ElementKind::string: return;
    }
  }

  // Clockwise on the screen, in degrees; through the portable sine and cosine, so that a needle
  // turns to the same pixels in both benches.
  static void rotate(Pen& pen, double degrees) {
    const double radians = degrees * PI / 180;
    pen.transform.rotate(gauge::maths::sin(radians), gauge::maths::cos(radians));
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

  void draw_string(Image& canvas, Pen& pen, const ElementState& state, Light light) {
    const gauge::ELEMENT_STRING& s = state.record.string;
    const gauge::PIXPOINT at = s.header.position;
    const double w = s.box.width;
    const double h = s.box.height;
    if (!(w > 0 && h > 0)) return;
    pen.clip = pen.clip.intersect(raster::Clip::rectangle(pen.transform, at.x, at.y, w, h));
    // An element drawn without the transparent flag paints its box.
    if ((s.header.image_flags & gauge::IMAGE_TRANSPARENT) == 0) {
      raster::paint_solid(canvas, pixel_of(host_colour(s.background_colour), light), pen.clip);
    }
    // Record strings may lack their terminator; the host's text is Windows Latin-1.
    const std::u32string text = text::latin1(std::string_view(
        state.text.data(),
        static_cast<std::size_t>(std::find(state.text.begin(), state.text.end(), '\0') -
                                 state.text.begin())));
    if (text.empty()) return;

    const std::string_view family(
        s.font_name,
        static_cast<std::size_t>(std::find(s.font_name, s.font_name + gauge::FONT_NAME_SIZE, '\0') -
                                 s.font_name));
    std::string error;
    const text::Font* font = text::font_for(family, s.font_weight >= BOLD_WEIGHT, error);
    if (font == nullptr) return font_warning(error);
    const double units = s.font_size > 0 ? s.font_size : FULL_BOX_FONT_SIZE;
    const double unit_ascent = text::ascent(*font);
    const double unit_descent = text::descent(*font);
    const double cell = unit_ascent + unit_descent;
    if (!(cell > 0)) return;
    const double size = h * (units / FULL_BOX_FONT_SIZE) / cell;
    if (!usable(size)) return;
    const double ascent = unit_ascent * size;
    const double descent = unit_descent * size;
    const double advance = text::advance(*font, text, size);

    const std::uint32_t flags = s.text_flags;
    const double x = (flags & TEXT_CENTRE) != 0  ? (w - advance) / 2
                     : (flags & TEXT_RIGHT) != 0 ? w - advance
                                                 : 0;
    const double baseline = (flags & TEXT_MIDDLE) != 0   ? (h - ascent - descent) / 2 + ascent
                            : (flags & TEXT_BOTTOM) != 0 ? h - descent
                                                         : ascent;
    text::draw(canvas, *font, text, size, pen.transform, at.x + x, at.y + baseline,
               pixel_of(host_colour(s.text_colour), light), pen.clip);
  }

  // Outlines one window unit wide (one pixel on an unscaled window), on top of the gauge.
  void draw_hotspots(Image& canvas, const Pen& window, const Layout& gauge) {
    const Placement& placement = *gauge.placement;
    const raster::Clip clip = window.clip.intersect(raster::Clip::rectangle(
        window.transform, placement.x, placement.y, gauge.width, gauge.height));
    auto outline = [&](const gauge::PIXRECT& box, Rgb colour) {
      const double x0 = std::round(placement.x + box.x * gauge.scale_x);
      const double y0 = std::round(placement.y + box.y * gauge.scale_y);
      const double x1 = std::round(placement.x + (box.x + box.width) * gauge.scale_x);
      const double y1 = std::round(placement.y + (box.y + box.height) * gauge.scale_y);
      if (!usable(x0, y0, x1, y1) || x1 - x0 < 1 || y1 - y0 < 1) return;
      const std::uint32_t pixel = pixel_of(colour, Light::day);
      // Each pixel of the outline once, corners included.
      const double sides[4][4] = {{x0, y0, x1 - x0, 1},
                                  {x0, y1 - 1, x1 - x0, 1},
                                  {x0, y0 + 1, 1, y1 - y0 - 2},
                                  {x1 - 1, y0 + 1, 1, y1 - y0 - 2}};
      for (const auto& side : sides) {
        if (side[2] <= 0 || side[3] <= 0) continue;
        raster::paint_solid(canvas, pixel,
                            clip.intersect(raster::Clip::rectangle(window.transform, side[0],
                                                                   side[1], side[2], side[3])));
      }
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
  }

  const Host& host_;
  BitmapSource& bitmaps_;
  const Options& options_;
  std::vector<std::string>& warnings_;
  Lighting lighting_;
  Pictures pictures_;
  Image tiles_[3];
  std::set<std::pair<std::string, std::int32_t>> reported_;
  std::set<std::string> font_errors_;
};

// The outside as the screen shows it through a panel: sky fading to the horizon, ground below.
void draw_backdrop(Image& canvas, bool night) {
  const double horizon = canvas.height * HORIZON;
  const Rgb high = night ? NIGHT_SKY_HIGH : SKY_HIGH;
  const Rgb low = night ? NIGHT_SKY_LOW : SKY_LOW;
  const Rgb far = night ? NIGHT_GROUND_FAR : GROUND_FAR;
  const Rgb near = night ? NIGHT_GROUND_NEAR : GROUND_NEAR;
  const double sky_high[3] = {high.r, high.g, high.b};
  const double sky_low[3] = {low.r, low.g, low.b};
  const double ground_far[3] = {far.r, far.g, far.b};
  const double ground_near[3] = {near.r, near.g, near.b};
  const raster::Transform identity;
  raster::paint_vertical_gradient(canvas, sky_high, sky_low, 0, horizon,
                                  raster::Clip::rectangle(identity, 0, 0, canvas.width, horizon));
  raster::paint_vertical_gradient(
      canvas, ground_far, ground_near, horizon, canvas.height,
      raster::Clip::rectangle(identity, 0, horizon, canvas.width, canvas.height - horizon));
}

// A picture over the rectangle (x, y, w, h), stretched to it, over what is drawn already.
void draw_stretched(Image& canvas, const Image& image, double x, double y, double w, double h) {
  raster::Transform t;
  const raster::Clip clip = raster::Clip::rectangle(t, x, y, w, h);
  t.translate(x, y);
  t.scale(w / image.width, h / image.height);
  raster::paint_picture(canvas, image, t.to_user(), raster::Extend::pad, raster::Filter::good,
                        clip);
}

}  // namespace

SampleCache::SampleCache() : pictures_(std::make_unique<raster::SampledPictures>()) {}
SampleCache::~SampleCache() = default;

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

  // The part drawn, within the canvas.
  const bool part = options.part_width > 0 && options.part_height > 0;
  const int part_x = part ? std::clamp(options.part_x, 0, width - 1) : 0;
  const int part_y = part ? std::clamp(options.part_y, 0, height - 1) : 0;
  const int part_width = part ? std::min(options.part_width, width - part_x) : width;
  const int part_height = part ? std::min(options.part_height, height - part_y) : height;

  Image canvas(part_width, part_height);
  painter.draw_background(canvas, width, height, part_x, part_y);
  Pen window;
  window.clip = raster::Clip::pixels(0, 0, part_width, part_height);
  window.transform.translate(-part_x, -part_y);
  window.transform.scale(scale_x, scale_y);
  // The part in window units: off it a gauge shows nothing, and its coordinates may be beyond
  // the reach of fixed point.
  const double units_left = part_x / scale_x;
  const double units_top = part_y / scale_y;
  const double units_right = (part_x + part_width) / scale_x;
  const double units_bottom = (part_y + part_height) / scale_y;
  const auto on_canvas = [&](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return static_cast<double>(
               x)<units_right&& static_cast<double>(y) < units_bottom&& static_cast<double>(x + w)>
               units_left && static_cast<double>(y + h) > units_top;
  };
  std::size_t drawn = 0;
  const auto placeholders_after = [&](std::size_t count) {
    for (const Placeholder& p : options.placeholders) {
      if (std::min(p.after, gauges.size()) != count) continue;
      if (on_canvas(p.x, p.y, std::max(p.width, 1), std::max(p.height, 1))) {
        painter.draw_placeholder(canvas, window, p);
      }
    }
  };
  for (const Layout& gauge : gauges) {
    placeholders_after(drawn++);
    const Placement& placement = *gauge.placement;
    if (on_canvas(placement.x, placement.y, gauge.width, gauge.height)) {
      painter.draw_gauge(canvas, window, gauge);
    }
  }
  placeholders_after(gauges.size());
  return canvas;
}

Image compose_screen(int width, int height, const std::vector<ScreenWindow>& windows, bool night) {
  width = std::clamp(width, 1, MAX_CANVAS);
  height = std::clamp(height, 1, MAX_CANVAS);
  Image screen(width, height);
  draw_backdrop(screen, night);
  for (const ScreenWindow& window : windows) {
    if (!drawable(window.image) || window.width <= 0 || window.height <= 0 ||
        !usable(window.x, window.y, window.width, window.height)) {
      continue;
    }
    draw_stretched(screen, *window.image, window.x, window.y, window.width, window.height);
  }
  return screen;
}

}  // namespace host::render
