/*
 * Turns a panel's description into the renderer's input and composes its pictures. picture_options
 * gathers size, colours, background and placeholders for one window, and draw_window renders the
 * host's gauges with them. For the screen, each window becomes a ScreenPlace at its index in
 * panel.windows; layout, drawing order and pictures are matched through that index, so the vectors
 * have to stay in the same order.
 */
#include "bench/panel_pictures.h"

namespace bench {
namespace {

host::render::Colour colour(const panel::Colour& c) { return {c.r, c.g, c.b}; }

// Placeholders where the window's gauges are that the bench does not run; each drawn after the
// live gauges that come before it in the file.
std::vector<host::render::Placeholder> placeholders(const panel::Window& window) {
  std::vector<host::render::Placeholder> out;
  std::size_t live = 0;
  for (const panel::Gauge& g : window.gauges) {
    if (g.status == panel::GaugeStatus::live) {
      ++live;
      continue;
    }
    const int width = g.width > 0 ? g.width : panel::PLACEHOLDER_SIZE;
    // A missing height takes the width chosen just before, so width 80 and height 0 give an 80x80
    // square.
    const int height = g.height > 0 ? g.height : width;
    out.push_back(
        {g.x, g.y, width, height, g.label(), g.status == panel::GaugeStatus::error, live});
  }
  return out;
}

// Shared by the three screen functions below, so that layout and order work from the same values.
ScreenPlace screen_place(const panel::Window& w) {
  ScreenPlace p;
  p.units_width = w.width;
  p.units_height = w.height;
  p.pos_x = w.pos_x;
  p.pos_y = w.pos_y;
  p.size_width = w.size_x;
  p.size_height = w.size_y;
  p.position = w.position;
  p.size_ratio = w.size_ratio.value_or(1);
  p.zorder = w.zorder.value_or(0);
  return p;
}

}  // namespace

host::render::Options picture_options(const panel::Panel& panel, const panel::Window& window,
                                      Backgrounds& backgrounds, const PictureOptions& options) {
  host::render::Options out;
  out.width = window.width;
  out.height = window.height;
  out.night = options.night;
  out.hotspots = options.hotspots;
  if (window.background_color) out.background_colour = colour(*window.background_color);
  if (panel.colours.night) out.night_colour = colour(*panel.colours.night);
  if (panel.colours.luminous) out.luminous_colour = colour(*panel.colours.luminous);
  out.placeholders = placeholders(window);
  if (window.kind == panel::Window::Kind::vcockpit) {
    // A texture: its pixels, its gauges placed in its size_mm units.
    if (window.pixel_width > 0 && window.pixel_height > 0 && window.width > 0 &&
        window.height > 0) {
      out.width = window.pixel_width;
      out.height = window.pixel_height;
      // 1024 pixels over 512 units give a scale of 2. The cast keeps the fraction that integer
      // division would lose, and the test above keeps zero out of the divisor; when that test
      // fails, the size in units and the default scale stay.
      out.scale_x = static_cast<double>(window.pixel_width) / window.width;
      out.scale_y = static_cast<double>(window.pixel_height) / window.height;
    }
    // Leaves before the background lookup: a texture gets a background colour at most, no bitmap.
    return out;
  }
  const Backgrounds::Picture picture = backgrounds.of(panel, window);
  out.background = picture.image;
  out.background_is_night = picture.night;
  return out;
}

host::render::Image draw_window(const host::Host& host, const panel::Panel& panel,
                                const panel::Window& window, host::render::BitmapSource& bitmaps,
                                Backgrounds& backgrounds, const PictureOptions& options,
                                std::vector<std::string>& warnings) {
  return host::render::render_window(
      host, window.ident, bitmaps, picture_options(panel, window, backgrounds, options), warnings);
}

std::vector<ScreenRect> screen_rects(const panel::Panel& panel, int screen_width,
                                     int screen_height) {
  std::vector<ScreenPlace> places;
  for (const panel::Window& w : panel.windows) places.push_back(screen_place(w));
  return lay_out_screen(places, screen_width, screen_height);
}

std::vector<std::size_t> screen_order(const panel::Panel& panel) {
  std::vector<ScreenPlace> places;
  for (const panel::Window& w : panel.windows) places.push_back(screen_place(w));
  // Calls the overload for places, not itself.
  return screen_order(places);
}

host::render::Image draw_screen(const panel::Panel& panel,
                                const std::vector<const host::render::Image*>& pictures,
                                int screen_width, int screen_height, bool night) {
  std::vector<ScreenPlace> places;
  // Windows that are not shown are laid out too, so one index fits places, rects and pictures.
  for (const panel::Window& w : panel.windows) places.push_back(screen_place(w));
  const std::vector<ScreenRect> rects = lay_out_screen(places, screen_width, screen_height);
  std::vector<host::render::ScreenWindow> shown;
  for (std::size_t i : screen_order(places)) {
    // pictures may be shorter than panel.windows; windows beyond its end count as not shown.
    if (i >= pictures.size() || pictures[i] == nullptr) continue;
    shown.push_back({pictures[i], rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  }
  return host::render::compose_screen(screen_width, screen_height, shown, night);
}

}  // namespace bench
