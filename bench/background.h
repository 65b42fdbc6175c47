// A window's background bitmap as the simulator picks it: file=, file_1024= and their night
// variants, named relative to the panel's folder by authors on a case-insensitive file system.
// Read on every bench: the Windows bench checks them and sizes windows by them too.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/panel/panel.h"
#include "host/bitmap.h"

namespace bench {

// The screen width from which the 1024 variants are preferred, and the screen the bench shows
// by default.
constexpr int WIDE_SCREEN = 1024;
constexpr int DEFAULT_SCREEN_WIDTH = 1024;
constexpr int DEFAULT_SCREEN_HEIGHT = 768;

struct BackgroundChoice {
  std::string file;    // as written; empty when the window has no bitmap
  std::string key;     // "file_1024_night"
  bool night = false;  // a night picture, shown as it is at night
};

// The bitmap the window shows at a screen width, by night or by day: at night a night variant
// first; on a screen 1024 or more wide the 1024 variant before the other.
BackgroundChoice choose_background(const panel::Bitmaps& files, int screen_width, bool night);

// The background bitmaps of a panel's windows for one screen and hour, each file read once.
class Backgrounds {
 public:
  Backgrounds(int screen_width, bool night) : screen_width_(screen_width), night_(night) {}

  struct Picture {
    const host::render::Image* image = nullptr;  // null: the window shows its colour
    bool night = false;                          // a night picture, shown as it is
  };
  // The window's picture; none when it names no bitmap or the one it names cannot be read.
  Picture of(const panel::Panel& panel, const panel::Window& window);

  // For the panel reader, which sizes windows by their bitmaps.
  std::optional<panel::PixelSize> size_of(const panel::Panel& panel, const panel::Window& window);

  // A bitmap named `written` in a panel's folder, read once; the reason when it is unreadable.
  struct File {
    std::optional<host::render::Image> image;
    std::string error;  // "not found in FOLDER", "not a readable BMP (truncated pixel data)"
  };
  const File& read(const std::string& folder, const std::string& written);

 private:
  int screen_width_;
  bool night_;
  std::map<std::pair<std::string, std::string>, File> files_;  // (folder, name as written)
};

// A warning for every bitmap a window names that is missing or not a readable BMP, whichever
// the screen would show, at the line that names it:
// "FILE:LINE: warning: background bitmap "x.bmp" (file_1024) not found in DIR; ...".
std::vector<panel::Message> background_messages(const panel::Panel& panel);
// The same, among the panel's messages in their order.
void add_background_messages(panel::Panel& panel);

}  // namespace bench
