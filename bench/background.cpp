/*
 * Picks, reads and checks the background bitmaps that a panel's windows name. choose_background
 * decides from the names alone, without touching a file; Backgrounds::of then loads the chosen
 * file through read, which keeps every result, good or bad, for the life of the object. The
 * messages take another path: they read each name a window gives, whichever one a screen would
 * show. Both paths work from the KEYS table.
 */
#include "bench/background.h"

#include <array>
#include <utility>

#include "bench/panel/text.h"

namespace bench {
namespace {

// Pointers to members, so that one loop can go through the four names and the lines they stand on.
struct Key {
  const char* name;
  std::string panel::Bitmaps::*file;
  int panel::Bitmaps::*line;
};

// choose_background takes the entries by position, so their order must not change.
constexpr std::array<Key, 4> KEYS = {
    {{"file", &panel::Bitmaps::file, &panel::Bitmaps::file_line},
     {"file_1024", &panel::Bitmaps::file_1024, &panel::Bitmaps::file_1024_line},
     {"file_night", &panel::Bitmaps::file_night, &panel::Bitmaps::file_night_line},
     {"file_1024_night", &panel::Bitmaps::file_1024_night, &panel::Bitmaps::file_1024_night_line}}};

}  // namespace

BackgroundChoice choose_background(const panel::Bitmaps& files, int screen_width, bool night) {
  const bool wide = screen_width >= WIDE_SCREEN;
  const Key& day = KEYS[0];
  const Key& day_1024 = KEYS[1];
  const Key& night_small = KEYS[2];
  const Key& night_1024 = KEYS[3];
  // Both sizes stand in each list, so a window with nothing but file_1024 still shows it on a
  // narrow screen. A wide screen at night tries file_1024_night, file_night, file_1024, then file.
  const Key* const night_order[] = {wide ? &night_1024 : &night_small,
                                    wide ? &night_small : &night_1024};
  const Key* const day_order[] = {wide ? &day_1024 : &day, wide ? &day : &day_1024};
  if (night) {
    for (const Key* key : night_order) {
      if (!(files.*key->file).empty()) return {files.*key->file, key->name, true};
    }
  }
  for (const Key* key : day_order) {
    if (!(files.*key->file).empty()) return {files.*key->file, key->name, false};
  }
  return {};
}

const Backgrounds::File& Backgrounds::read(const std::string& folder, const std::string& written) {
  const auto key = std::make_pair(folder, written);
  if (auto found = files_.find(key); found != files_.end()) return found->second;
  // The entry is made before the file is tried, so a failure is remembered as well. Entries of a
  // std::map stay where they are when others are added, which keeps the references and image
  // pointers handed out valid.
  File& file = files_[key];
  const std::string path = panel::find_file(folder, written);
  host::render::Image image;
  std::string error;
  if (path.empty()) {
    file.error = "not found in " + (folder.empty() ? std::string(".") : folder);
  } else if (host::render::read_bmp_file(path, image, error)) {
    file.image = std::move(image);
  } else {
    file.error = "not a readable BMP (" + error + ")";
  }
  return file;
}

Backgrounds::Picture Backgrounds::of(const panel::Panel& panel, const panel::Window& window) {
  if (window.kind != panel::Window::Kind::window) return {};
  const BackgroundChoice choice = choose_background(window.bitmaps, screen_width_, night_);
  if (choice.file.empty()) return {};
  const File& file = read(panel.folder, choice.file);
  if (!file.image) return {};
  // The pointer leads into files_, so a Picture must not outlive this object.
  return {&*file.image, choice.night};
}

std::optional<panel::PixelSize> Backgrounds::size_of(const panel::Panel& panel,
                                                     const panel::Window& window) {
  const Picture picture = of(panel, window);
  if (picture.image == nullptr) return std::nullopt;
  return panel::PixelSize{picture.image->width, picture.image->height};
}

std::vector<panel::Message> background_messages(const panel::Panel& panel) {
  std::vector<panel::Message> messages;
  // The width and the hour have no effect here: read is called directly and nothing is chosen.
  Backgrounds backgrounds(DEFAULT_SCREEN_WIDTH, false);
  for (const panel::Window& window : panel.windows) {
    for (const Key& key : KEYS) {
      const std::string& written = window.bitmaps.*key.file;
      if (written.empty()) continue;
      const Backgrounds::File& file = backgrounds.read(panel.folder, written);
      if (file.image) continue;
      // Zero stands for a name without a line of its own; the warning then points at the window.
      const int line = window.bitmaps.*key.line;
      messages.push_back({panel::Severity::warning, panel.file, line != 0 ? line : window.line,
                          "background bitmap " + panel::quote(written) + " (" + key.name + ") " +
                              file.error + "; the window is drawn with its colour"});
    }
  }
  return messages;
}

void add_background_messages(panel::Panel& panel) {
  if (panel.unreadable) return;
  std::vector<panel::Message> more = background_messages(panel);
  if (more.empty()) return;
  // A second call on the same panel would add the same warnings again.
  panel.messages.insert(panel.messages.end(), more.begin(), more.end());
  panel::sort_messages(panel.messages);
}

}  // namespace bench
