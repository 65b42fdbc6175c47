// Fonts and glyphs through stb_truetype. A glyph's outline is scaled as the earlier renderer's
// font engine scaled it (a size in 1/64 pixel, a scale in 16.16, points rounded to 1/64 pixel),
// then filled by area coverage; its origin falls on the nearest whole pixel.
#include "text.h"

// Outline points as ints: scaled outlines and paths are kept in 1/64 pixel, beyond a short's reach.
#define stbtt_vertex_type int
// The library declares its own vertex, with short coordinates, unless the name is already a macro.
// This struct replaces it and must keep the member names the library's code uses.
typedef struct {
  int x, y, cx, cy, cx1, cy1;
  unsigned char type, padding;
} stbtt_vertex;
// A macro that expands to itself changes no code, but it makes the library's #ifndef test skip its
// own declaration.
#define stbtt_vertex stbtt_vertex
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace host::render::text {

// A loaded face. `info` points into `bytes`, so the buffer must not be changed or reallocated
// after stbtt_InitFont, and a copied Font would still refer to the first one's bytes.
class Font {
 public:
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  int units_per_em = 0;
  int ascender = 0;
  int descender = 0;
  // The first 256 code points (Latin-1), at hand; the rest looked up as they come.
  std::array<int, 256> glyph_of{};
  std::array<int, 256> advance_of{};  // font units

  int glyph(char32_t c) const {
    return c < 256 ? glyph_of[c] : stbtt_FindGlyphIndex(&info, static_cast<int>(c));
  }
  int advance(char32_t c) const {
    if (c < 256) return advance_of[c];
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph(c), &advance, &bearing);
    return advance;
  }
};

namespace {

// How far a flattened curve may stray from the outline, in pixels: fine enough that curved
// edges cover their pixels as the earlier font engine's did.
constexpr float FLATNESS = 0.075f;

// The fonts the bench carries, and the family names that choose them: the metric-compatible
// Liberation faces for the Windows families panels name, DejaVu Sans for every other name, as
// the desktop's font matching chose when the bench drew through it.
struct Family {
  // Lower-case names, since the lookup lowers the wanted name before comparing; unused slots are
  // null and are skipped.
  const char* names[6];
  const char* regular;
  const char* bold;
};

constexpr Family FAMILIES[] = {
    {{"arial", "helvetica", "liberation sans", "arimo", "ms sans serif", nullptr},
     "LiberationSans-Regular.ttf",
     "LiberationSans-Bold.ttf"},
    {{"times new roman", "times", "liberation serif", "tinos", "ms serif", nullptr},
     "LiberationSerif-Regular.ttf",
     "LiberationSerif-Bold.ttf"},
    {{"courier new", "courier", "liberation mono", "cousine", nullptr},
     "LiberationMono-Regular.ttf",
     "LiberationMono-Bold.ttf"},
};
constexpr Family DEFAULT_FAMILY = {{nullptr}, "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

// Lowers the name and cuts spaces at both ends, so "  Arial " becomes "arial". Inner spaces stay,
// and a name of spaces alone gives an empty string.
std::string lower_trimmed(std::string_view name) {
  std::string out;
  for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string program_directory() {
#ifdef _WIN32
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result that fills the buffer means the path was cut short, so it counts as a failure just as
  // zero does.
  if (n == 0 || n >= MAX_PATH) return {};
  std::string p(path, n);
  const auto slash = p.find_last_of("\\/");
#else
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no terminating zero and cuts silently, so the length is taken from its result
  // and a full buffer is refused.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return {};
  std::string p(path, static_cast<std::size_t>(n));
  const auto slash = p.find_last_of('/');
#endif
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool readable(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

// FreeType's fixed-point products, rounded half away from zero.
std::int64_t mul_fix(std::int64_t a, std::int64_t b) {
  // The sign is set aside so that halves round away from zero on both sides: -3 times 0x8000 (one
  // half) gives -2, where shifting the negative sum directly would give -1.
  const bool negative = (a < 0) != (b < 0);
  const std::int64_t r = (std::llabs(a) * std::llabs(b) + 0x8000) >> 16;
  return negative ? -r : r;
}

// The quotient in 16.16, rounded to nearest for a non-negative `a` and a positive `b`. A 12 pixel
// size is 768 in 1/64 pixel; over 2048 units per em that gives 24576, or 0.375.
std::int64_t div_fix(std::int64_t a, std::int64_t b) { return (a * 65536 + b / 2) / b; }

// A glyph's outline in 1/64 device pixel for a size of `size_x` by `size_y` pixels.
struct Scaled {
  std::vector<stbtt_vertex> vertices;
};

Scaled scale_outline(const Font& font, int glyph_index, double size_x, double size_y) {
  Scaled out;
  stbtt_vertex* shape = nullptr;
  const int n = stbtt_GetGlyphShape(&font.info, glyph_index, &shape);
  const std::int64_t px_x = static_cast<std::int64_t>(size_x * 64.0 + .5);
  const std::int64_t px_y = static_cast<std::int64_t>(size_y * 64.0 + .5);
  const std::int64_t scale_x = div_fix(px_x, font.units_per_em);
  const std::int64_t scale_y = div_fix(px_y, font.units_per_em);
  // A glyph without an outline, such as a space, yields no vertices. The copy lets the library's
  // array be freed below.
  out.vertices.assign(shape, shape + std::max(n, 0));
  for (stbtt_vertex& v : out.vertices) {
    auto sx = [&](int& c) { c = static_cast<int>(mul_fix(c, scale_x)); };
    auto sy = [&](int& c) { c = static_cast<int>(mul_fix(c, scale_y)); };
    sx(v.x);
    sy(v.y);
    sx(v.cx);
    sy(v.cy);
    sx(v.cx1);
    sy(v.cy1);
  }
  stbtt_FreeShape(&font.info, shape);
  return out;
}

}  // namespace

std::string font_file_for(std::string_view family, bool bold) {
  const std::string name = lower_trimmed(family);
  const Family* chosen = &DEFAULT_FAMILY;
  for (const Family& f : FAMILIES) {
    for (const char* n : f.names) {
      // No name stands in two rows, so at most one row matches and the search needs no early exit.
      if (n != nullptr && name == n) chosen = &f;
    }
  }
  return bold ? chosen->bold : chosen->regular;
}

std::string font_directory() {
  // A variable that is set and not empty wins outright, without a check that the folder holds any
  // fonts.
  if (const char* env = std::getenv("GAUGE_BENCH_FONTS"); env != nullptr && *env != '\0') {
    return env;
  }
  const std::string beside = program_directory() + "/fonts";
  // The default face stands in for the whole folder: if it opens, the folder is taken.
  if (readable(beside + "/" + DEFAULT_FAMILY.regular)) return beside;
#ifdef GAUGE_FONT_DIR
  return GAUGE_FONT_DIR;
#else
  return beside;
#endif
}

namespace {

// Holds either a font or the reason there is none.
struct Loaded {
  std::unique_ptr<Font> font;  // null: unreadable
  std::string error;
};

Loaded load(const std::string& file) {
  Loaded out;
  const std::string path = font_directory() + "/" + file;
  std::ifstream in(path, std::ios::binary);
  auto font = std::make_unique<Font>();
  font->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that did not open and an empty file both leave no bytes, and both end in the same
  // error.
  const int offset = font->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(font->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->info, font->bytes.data(), offset)) {
    out.error = "font " + path + " unreadable";
    return out;
  }
  const stbtt_uint8* head = font->bytes.data() + font->info.head;
  // Units per em is a big-endian 16-bit number in the head table: bytes 08 00 read as 2048.
  font->units_per_em = head[18] << 8 | head[19];
  int line_gap = 0;
  stbtt_GetFontVMetrics(&font->info, &font->ascender, &font->descender, &line_gap);
  // Scaling, ascent, descent and advances all divide by this number, so a zero must not get past
  // here.
  if (font->units_per_em <= 0) {
    out.error = "font " + path + " has no units per em";
    return out;
  }
  for (int c = 0; c < 256; ++c) {
    font->glyph_of[c] = stbtt_FindGlyphIndex(&font->info, c);
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&font->info, font->glyph_of[c], &font->advance_of[c], &bearing);
  }
  // Only the pointer moves; the Font stays where it is, and `info` keeps pointing at valid bytes.
  out.font = std::move(font);
  return out;
}

// Every font of the table, read once, at the first text any thread draws.
const std::map<std::string, Loaded>& fonts() {
  // The language runs a local static's initializer once, with other threads waiting for it. The
  // map is not changed afterwards, so the pointers handed out stay good, and a file that failed is
  // not tried again.
  static const std::map<std::string, Loaded> all = [] {
    std::map<std::string, Loaded> loaded;
    auto add = [&](const char* file) {
      if (loaded.count(file) == 0) loaded.emplace(file, load(file));
    };
    for (const Family& f : FAMILIES) {
      add(f.regular);
      add(f.bold);
    }
    add(DEFAULT_FAMILY.regular);
    add(DEFAULT_FAMILY.bold);
    return loaded;
  }();
  return all;
}

}  // namespace

const Font* font_for(std::string_view family, bool bold, std::string& error) {
  // `at` finds an entry for whatever font_file_for returns, because fonts() adds the regular and
  // bold file of each row and of the default. A file name chosen anywhere else would make it
  // throw.
  const Loaded& loaded = fonts().at(font_file_for(family, bold));
  if (!loaded.font) error = loaded.error;
  return loaded.font.get();
}

double ascent(const Font& font) { return static_cast<double>(font.ascender) / font.units_per_em; }
// Font files normally store the descender as a negative number, so the sign is turned to give a
// distance below the baseline.
double descent(const Font& font) {
  return -static_cast<double>(font.descender) / font.units_per_em;
}

std::u32string latin1(std::string_view text) {
  std::u32string out;
  // Without the step through unsigned char, a byte such as 0xE9 would be sign-extended into a huge
  // code point where char is signed.
  for (char c : text) out += static_cast<char32_t>(static_cast<unsigned char>(c));
  return out;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The leading byte tells the length of the sequence; zero marks a byte that cannot start one.
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    // One malformed or cut sequence makes the whole text Latin-1, including the part already
    // decoded, so the two readings are not mixed in one string.
    if (length == 0 || i + length > text.size()) return latin1(text);
    // The mask keeps the payload bits of the leading byte. For C3 A9 it leaves 3, and 3 << 6 |
    // 0x29 gives 0xE9.
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) return latin1(text);
      code = code << 6 | (next & 0x3F);
    }
    out += code;
    i += length;
  }
  return out;
}

double advance(const Font& font, std::u32string_view text, double size) {
  double total = 0;
  // The same sum, without kerning, that moves the pen in `draw`; if the two differ, measured text
  // no longer matches drawn text.
  for (char32_t c : text) total += font.advance(c) / static_cast<double>(font.units_per_em) * size;
  return total;
}

// Works in three passes: place the glyph origins, find the pixel box of them all, then rasterize
// each glyph into one shared mask that is painted once.
void draw(Image& canvas, const Font& font, std::u32string_view text, double size,
          const raster::Transform& transform, double x, double y, std::uint32_t pixel,
          const raster::Clip& clip) {
  const raster::Affine& ctm = transform.to_device();
  const double size_x = size * std::fabs(ctm.xx);
  const double size_y = size * std::fabs(ctm.yy);
  // Written as a negated test so that a size that is not a number is refused too.
  if (!(size_x > 0 && size_y > 0) || size_x > 4096 || size_y > 4096) return;

  // The glyphs' coverage is summed into one mask, so that overlapping glyphs do not darken.
  struct Placed {
    int x, y;  // device pixel of the glyph's origin
    int glyph;
  };
  std::vector<Placed> placed;
  // The pen stays unrounded in user units and each origin is rounded by itself, so errors do not
  // add up: with an advance of 6.4 pixels from 0, the glyphs land at 0, 6, 13 and 19.
  double pen = x;
  for (char32_t code : text) {
    double dx = pen, dy = y;
    ctm.apply(dx, dy);
    // Bounds the values before the casts, since converting an out-of-range double to int is
    // undefined. A glyph left out here still moves the pen.
    if (std::isfinite(dx) && std::isfinite(dy) && std::fabs(dx) < 1e6 && std::fabs(dy) < 1e6) {
      placed.push_back({static_cast<int>(std::floor(dx + .5)),
                        static_cast<int>(std::floor(dy + .5)), font.glyph(code)});
    }
    pen += font.advance(code) / static_cast<double>(font.units_per_em) * size;
  }
  // A repeated letter is scaled once per call. The key is the glyph alone, because font and size
  // are fixed within the call.
  std::map<int, std::pair<Scaled, std::array<int, 4>>> outlines;  // glyph: outline, pixel box
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const Placed& p : placed) {
    auto found = outlines.find(p.glyph);
    if (found == outlines.end()) {
      Scaled s = scale_outline(font, p.glyph, size_x, size_y);
      // Left, top, right and bottom relative to the origin. An outline from -130 to 700 in 1/64
      // pixel above the baseline gets top -11 and bottom 3.
      std::array<int, 4> box = {0, 0, 0, 0};
      if (!s.vertices.empty()) {
        int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const stbtt_vertex& v : s.vertices) {
          // A quadratic curve stays within the hull of its end points and control point, so
          // including the control point bounds it without solving for its extremes.
          for (auto [vx, vy] : {std::pair{v.x, v.y}, std::pair{v.cx, v.cy}}) {
            x0 = std::min<int>(x0, vx);
            x1 = std::max<int>(x1, vx);
            y0 = std::min<int>(y0, vy);
            y1 = std::max<int>(y1, vy);
          }
        }
        // Whole pixels around the outline; rows count down from the baseline.
        box = {x0 >> 6, -((y1 + 63) >> 6), (x1 + 63) >> 6, -(y0 >> 6)};
      }
      found = outlines.emplace(p.glyph, std::pair{std::move(s), box}).first;
    }
    const auto& box = found->second.second;
    // Glyphs without area, such as spaces, must not widen the common box.
    if (box[2] <= box[0] || box[3] <= box[1]) continue;
    left = std::min(left, p.x + box[0]);
    top = std::min(top, p.y + box[1]);
    right = std::max(right, p.x + box[2]);
    bottom = std::max(bottom, p.y + box[3]);
  }
  // Also true when no glyph had area, as the limits then still hold their starting values.
  if (right <= left || bottom <= top) return;
  // Only what the clip and the canvas show is rasterized.
  const int clip_left = std::max({left, clip.x0 >> 8, 0});
  const int clip_top = std::max({top, clip.y0 >> 8, 0});
  // Clip edges carry eight fraction bits, so the near edges round down and the far edges round up:
  // x0 = 300 and x1 = 700 give pixels 1 up to, but not including, 3.
  const int clip_right = std::min({right, (clip.x1 + 255) >> 8, canvas.width});
  const int clip_bottom = std::min({bottom, (clip.y1 + 255) >> 8, canvas.height});
  if (clip_right <= clip_left || clip_bottom <= clip_top) return;

  raster::Mask mask;
  // The mask spans the whole text, not only its visible part, so the glyph offsets below need no
  // clipping of their own.
  mask.x = left;
  mask.y = top;
  mask.width = right - left;
  mask.height = bottom - top;
  // The area is computed in 64 bits, as the product of two ints could overflow before the
  // comparison. Larger text is not drawn.
  if (static_cast<std::int64_t>(mask.width) * mask.height > (std::int64_t{1} << 26)) return;
  mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  std::vector<unsigned char> glyph_pixels;
  for (const Placed& p : placed) {
    auto& [outline, box] = outlines.at(p.glyph);
    const int w = box[2] - box[0];
    const int h = box[3] - box[1];
    if (w <= 0 || h <= 0) continue;
    if (p.x + box[2] <= clip_left || p.x + box[0] >= clip_right || p.y + box[3] <= clip_top ||
        p.y + box[1] >= clip_bottom) {
      continue;
    }
    // Cleared for each glyph, since the buffer is reused and would otherwise carry the previous
    // shape.
    glyph_pixels.assign(static_cast<std::size_t>(w) * h, 0);
    stbtt__bitmap bitmap{w, h, w, glyph_pixels.data()};
    // The 1/64 scales turn the outline back into pixels, the box offsets bring its corner to the
    // buffer's first pixel, and the 1 flips the rows, because outlines count upwards.
    stbtt_Rasterize(&bitmap, FLATNESS, outline.vertices.data(),
                    static_cast<int>(outline.vertices.size()), 1.0f / 64, 1.0f / 64, 0, 0, box[0],
                    box[1], 1, nullptr);
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        std::uint8_t& m =
            mask.coverage[static_cast<std::size_t>(p.y + box[1] + j - top) * mask.width +
                          (p.x + box[0] + i - left)];
        // The sum stops at full coverage: 200 and 100 give 255 rather than wrapping to 44.
        m = static_cast<std::uint8_t>(std::min(255, m + glyph_pixels[j * w + i]));
      }
    }
  }
  raster::paint_mask(canvas, pixel, mask, clip);
}

}  // namespace host::render::text

namespace host::render::raster {

namespace {

// The part of a polygon inside a box (Sutherland and Hodgman, one side at a time).
std::vector<Point> clipped(std::vector<Point> polygon, double x0, double y0, double x1, double y1) {
  // One pass per side: it keeps the inside points and adds a point wherever an edge crosses. The
  // result replaces `polygon`, so the next pass cuts what this one left.
  auto side = [&](auto inside, auto cross) {
    std::vector<Point> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Point a = polygon[i];
      // The last point pairs with the first, which closes the polygon.
      const Point b = polygon[(i + 1) % polygon.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) out.push_back(cross(a, b));
    }
    polygon = std::move(out);
  };
  auto at_x = [](Point a, Point b, double x) {
    // Called only when a and b lie on different sides, so the divisor is not zero. From (0, 0) to
    // (10, 20), x = 4 gives y = 8.
    return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
  };
  auto at_y = [](Point a, Point b, double y) {
    return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
  };
  side([&](Point p) { return p.x >= x0; }, [&](Point a, Point b) { return at_x(a, b, x0); });
  side([&](Point p) { return p.x <= x1; }, [&](Point a, Point b) { return at_x(a, b, x1); });
  side([&](Point p) { return p.y >= y0; }, [&](Point a, Point b) { return at_y(a, b, y0); });
  side([&](Point p) { return p.y <= y1; }, [&](Point a, Point b) { return at_y(a, b, y1); });
  return polygon;
}

}  // namespace

// Paths go through the glyphs' scan converter, cut first to the pixels the clip can show.
void fill_polygons(Image& canvas, std::uint32_t pixel,
                   const std::vector<std::vector<Point>>& polygons, const Clip& clip) {
  if (clip.empty()) return;
  const int left = std::max(clip.x0 >> 8, 0);
  const int top = std::max(clip.y0 >> 8, 0);
  const int right = std::min((clip.x1 + 255) >> 8, canvas.width);
  const int bottom = std::min((clip.y1 + 255) >> 8, canvas.height);
  if (right <= left || bottom <= top) return;
  std::vector<stbtt_vertex> vertices;
  for (const std::vector<Point>& polygon : polygons) {
    for (const Point& p : polygon) {
      // One point that is not finite cancels the whole fill, before anything has been painted.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    }
    // Cutting comes before the conversion to 1/64 pixel, so far-off points cannot overflow the int
    // coordinates.
    const std::vector<Point> inside = clipped(polygon, left, top, right, bottom);
    for (std::size_t i = 0; i < inside.size(); ++i) {
      stbtt_vertex v{};
      // Each polygon starts its own contour; the scan converter joins the last point to the first,
      // so no closing line is added.
      v.type = i == 0 ? STBTT_vmove : STBTT_vline;
      v.x = static_cast<int>(std::lround(inside[i].x * 64));
      v.y = static_cast<int>(std::lround(inside[i].y * 64));
      vertices.push_back(v);
    }
  }
  if (vertices.empty()) return;
  Mask mask;
  mask.x = left;
  mask.y = top;
  mask.width = right - left;
  mask.height = bottom - top;
  mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  // The converter writes straight into the mask. All polygons go through in one pass, so one wound
  // against another that encloses it cuts a hole.
  stbtt__bitmap bitmap{mask.width, mask.height, mask.width, mask.coverage.data()};
  // Rows count down the canvas as they do in the mask: no flip.
  stbtt_Rasterize(&bitmap, 0.35f, vertices.data(), static_cast<int>(vertices.size()), 1.0f / 64,
                  1.0f / 64, 0, 0, left, top, 0, nullptr);
  paint_mask(canvas, pixel, mask, clip);
}

}  // namespace host::render::raster
