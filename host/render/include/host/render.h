// Panel windows drawn as the simulator draws them: every placed gauge of a window, its elements
// in depth-first order from the host's copies and what they showed at the last cycle, into an
// image that the bench writes as PNG.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/bitmap.h"
#include "host/host.h"

namespace host::render {

namespace raster {
struct SampledPictures;
}

// What the gauges' pictures sample to where they are drawn scaled or turned, kept between
// drawings by a caller that draws the same windows again and again (the live panel): a gauge
// drawn again where it stands copies what its pictures sampled to before, the same pixels. Day
// pictures of the caller's BitmapSource only, which must outlive it; one thread at a time.
class SampleCache {
 public:
  SampleCache();
  ~SampleCache();
  SampleCache(const SampleCache&) = delete;
  SampleCache& operator=(const SampleCache&) = delete;
  raster::SampledPictures& pictures() { return *pictures_; }

 private:
  std::unique_ptr<raster::SampledPictures> pictures_;
};

// Where the pictures of a module come from, by the ids its elements name.
class BitmapSource {
 public:
  virtual ~BitmapSource() = default;

  // The decoded picture, with pure black made transparent; null when the module has none by
  // that id. The image lives as long as the source.
  virtual const Image* bitmap(const host::Module& module, std::int32_t id) = 0;

  // Moves to `out` why pictures that exist could not be used (an unreadable file, a broken
  // header) since the last call. A picture that simply is not there is the caller's to report.
  virtual void take_warnings(std::vector<std::string>& out) { (void)out; }
};

// Pictures read from `<directory>/<id>.bmp`, one directory per module name, each file decoded
// once. A file that cannot be decoded is a missing picture, with a warning.
class DirectoryBitmaps : public BitmapSource {
 public:
  explicit DirectoryBitmaps(std::map<std::string, std::string> directories = {});

  void set_directory(const std::string& module_name, std::string directory);

  const Image* bitmap(const host::Module& module, std::int32_t id) override;
  void take_warnings(std::vector<std::string>& out) override;

 private:
  std::map<std::string, std::string> directories_;
  std::map<std::pair<std::string, std::int32_t>, std::unique_ptr<Image>> cache_;  // null: none
  std::vector<std::string> warnings_;
  std::set<std::string> undirected_;  // modules without a directory, reported once
};

// Pictures from the module's own BITMAP resources, as the simulator finds them.
class ResourceBitmaps : public BitmapSource {
 public:
  const Image* bitmap(const host::Module& module, std::int32_t id) override;
  void take_warnings(std::vector<std::string>& out) override;

 private:
  std::map<std::pair<const host::Module*, std::int32_t>, std::unique_ptr<Image>> cache_;
  std::vector<std::string> warnings_;
};

// A colour as a panel.cfg writes it: red, green, blue, 0 to 255.
struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Colour&) const = default;
};

// Where a gauge stands that the bench cannot draw: one of a module it does not have, or one of
// ours that could not be placed (an error). Drawn as a hatched, outlined box with its label.
struct Placeholder {
  int x = 0;  // window units, as the gauge line places it
  int y = 0;
  int width = 0;
  int height = 0;
  std::string label{};  // "Module!Gauge"
  bool error = false;
  // Drawn over the first `after` gauges placed on the window and under the rest: the panel's
  // gauges draw in the file's order, whichever the bench can run.
  std::size_t after = 0;
};

struct Options {
  // The canvas in pixels; 0 reaches from the window's origin to the far edge of its farthest
  // gauge (or placeholder).
  int width = 0;
  int height = 0;
  // Canvas pixels per window unit, along each axis: gauges are placed in the window's units
  // (its size_mm), and a texture or a screen may have more or fewer pixels.
  double scale_x = 1;
  double scale_y = 1;
  // The window's background bitmap, stretched over the whole canvas; its transparent pixels
  // (pure black in the file) stay transparent. Without one the canvas is filled with
  // `background_colour`, or the bench's panel grey.
  const Image* background = nullptr;
  std::optional<Colour> background_colour{};
  // At night: the background is a night picture already, shown as it is.
  bool background_is_night = false;
  // Elements neither lit by the panel light (image flag 0x4000) nor bright (0x4) dimmed: night.
  bool night = false;
  // The panel's own night colours: what the panel light does not reach is multiplied by
  // `night_colour`, what it lights by `luminous_colour`.
  std::optional<Colour> night_colour{};
  std::optional<Colour> luminous_colour{};
  // Mouse rectangles outlined: parent areas in amber, click boxes in cyan.
  bool hotspots = false;
  std::vector<Placeholder> placeholders{};
  // Only a part of the canvas, `part_width` by `part_height` pixels from (part_x, part_y): the
  // same pixels as that part of the whole canvas, for a caller that draws again only what
  // changed. 0 wide or high: the whole canvas.
  int part_x = 0;
  int part_y = 0;
  int part_width = 0;
  int part_height = 0;
  // Kept samples of the pictures drawn (see SampleCache); none: every picture sampled afresh.
  SampleCache* samples = nullptr;
};

// Draws the gauges placed on panel window `window_ident` in placement order, each at its placed
// position and width, over the window's background. Missing pictures draw as a red-and-white
// chequerboard and are reported in `warnings` once per module and id.
Image render_window(const host::Host& host, std::uint32_t window_ident, BitmapSource& bitmaps,
                    const Options& options, std::vector<std::string>& warnings);

// A window on a screen: its picture stretched over the rectangle, in screen pixels.
struct ScreenWindow {
  const Image* image = nullptr;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The screen the simulator shows: a plain sky over ground (dark at night), and the windows drawn
// over it in the order given, each stretched to its rectangle and cut at the screen's edges;
// where a window is transparent the backdrop shows.
Image compose_screen(int width, int height, const std::vector<ScreenWindow>& windows,
                     bool night = false);

// An RGB PNG when every pixel is opaque, RGBA otherwise. The same image gives the same bytes.
bool write_png(const Image& image, const std::string& path, std::string& error);
// The same PNG, into `bytes`.
bool png_bytes(const Image& image, std::string& bytes, std::string& error);

// A gauge as laid on its window: its root picture's size, and its placed size in window pixels.
// A window pixel (wx, wy) inside it is gauge pixel ((wx - x) / scale_x, (wy - y) / scale_y).
struct GaugeLayout {
  int natural_width;
  int natural_height;
  int width;
  int height;
  double scale_x;
  double scale_y;
};
GaugeLayout gauge_layout(const Placement& placement, BitmapSource& bitmaps);

}  // namespace host::render
