// Panel windows drawn as the simulator draws them: every placed gauge of a window, its elements
// in depth-first order from the host's copies and what they showed at the last cycle, into an
// image that the bench writes as PNG.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace host::render {

// Pixels as cairo keeps them: one 32-bit word per pixel, 0xAARRGGBB with the colour
// premultiplied by alpha, rows top to bottom without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Image() = default;
  Image(int width, int height, std::uint32_t fill = 0);

  // The pixel at (x, y); transparent outside the image.
  std::uint32_t at(int x, int y) const;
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

// The two forms Windows keeps a bitmap in: a .bmp file, and a DIB (the info header, colour
// table and pixels of a BITMAP resource). 24-bit BI_RGB and 8-bit palettized, bottom-up or
// top-down. Pure black becomes transparent. False, with the reason in `error`, for anything
// else or anything cut short; nothing is read outside `bytes`.
// Pictures from the module's own BITMAP resources, as the simulator finds them.
class ResourceBitmaps : public BitmapSource {
 public:
  const Image* bitmap(const host::Module& module, std::int32_t id) override;
  void take_warnings(std::vector<std::string>& out) override;

 private:
  std::map<std::pair<const host::Module*, std::int32_t>, std::unique_ptr<Image>> cache_;
  std::vector<std::string> warnings_;
};

bool decode_bmp(std::span<const std::uint8_t> bytes, Image& image, std::string& error);
bool decode_dib(std::span<const std::uint8_t> bytes, Image& image, std::string& error);

struct Options {
  // The canvas; 0 reaches from the window's origin to the far edge of its farthest gauge.
  int width = 0;
  int height = 0;
  // Elements neither lit by the panel light (image flag 0x4000) nor bright (0x4) dimmed: night.
  bool night = false;
  // Mouse rectangles outlined: parent areas in amber, click boxes in cyan.
  bool hotspots = false;
};

// Draws the gauges placed on panel window `window_ident` in placement order, each at its placed
// position and width. Missing pictures draw as a red-and-white chequerboard and are reported in
// `warnings` once per module and id.
Image render_window(const host::Host& host, std::uint32_t window_ident, BitmapSource& bitmaps,
                    const Options& options, std::vector<std::string>& warnings);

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
