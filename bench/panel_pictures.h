// A panel's pictures as the simulator would show them: each window over its background bitmap
// or colour, with placeholders where gauges stand that the bench cannot run, each
// virtual-cockpit texture at its pixel size, and the screen with the windows laid out on it.
#pragma once

#include <string>
#include <vector>

#include "bench/background.h"
#include "bench/panel/panel.h"
#include "bench/screen_layout.h"
#include "host/host.h"
#include "host/render.h"

namespace bench {

struct PictureOptions {
  int screen_width = DEFAULT_SCREEN_WIDTH;
  int screen_height = DEFAULT_SCREEN_HEIGHT;
  bool night = false;
  bool hotspots = false;
};

// How the renderer draws a window or texture of the panel: its size in pixels, its units'
// scale, its background, the panel's night colours and its placeholders.
host::render::Options picture_options(const panel::Panel& panel, const panel::Window& window,
                                      Backgrounds& backgrounds, const PictureOptions& options);

// The window (or texture) with the host's gauges on it as they stand.
host::render::Image draw_window(const host::Host& host, const panel::Panel& panel,
                                const panel::Window& window, host::render::BitmapSource& bitmaps,
                                Backgrounds& backgrounds, const PictureOptions& options,
                                std::vector<std::string>& warnings);

// Where each of the panel's windows lands on the screen, in the order of panel.windows.
std::vector<ScreenRect> screen_rects(const panel::Panel& panel, int screen_width,
                                     int screen_height);

// The order the windows are drawn on the screen in, as indexes into panel.windows.
std::vector<std::size_t> screen_order(const panel::Panel& panel);

// The screen: `pictures[i]` is the picture of panel.windows[i], null for a window not shown.
host::render::Image draw_screen(const panel::Panel& panel,
                                const std::vector<const host::render::Image*>& pictures,
                                int screen_width, int screen_height, bool night = false);

}  // namespace bench
