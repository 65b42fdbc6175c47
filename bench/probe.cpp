/*
 * Runs gauges on a bench host and learns from outside what they do: where they can be clicked,
 * which parameter keys they read, which pictures they accept and whether copies share state.
 * place_alone starts a run with the gauge on window 0 and updates it once. The probes then click
 * in the middle of its areas or read its elements, and compare what they find, often as text from
 * element_state and events. A probe that calls place_alone again takes what it needs from the
 * previous placement first.
 */
#include "bench/probe.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "host/numbers.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/resources.h"
#endif

namespace bench {
namespace {

// Depth first: an area's own rectangles come before those of the areas nested in it. children
// holds indexes into rects and runs parallel to child_boxes, which supplies the box while rects
// supplies cursor, flags and event.
void collect(const std::vector<host::MouseArea>& areas, const std::vector<gauge::MOUSERECT>& rects,
             std::vector<ClickArea>& out) {
  for (const host::MouseArea& area : areas) {
    for (std::size_t i = 0; i < area.children.size(); ++i) {
      const gauge::MOUSERECT& rect = rects[static_cast<std::size_t>(area.children[i])];
      out.push_back({area.child_boxes[i], rect.cursor, rect.click_flags, rect.event_id});
    }
    collect(area.areas, rects, out);
  }
}

// The bytes of a bitmap resource: its info header first, whose width and height are what a
// layout needs.
std::optional<Size> bitmap_size(const host::Module& module, std::int32_t id) {
  if (id < 0) return std::nullopt;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
#if defined(_WIN32)
  HMODULE handle = reinterpret_cast<HMODULE>(module.resource_handle());
  HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(handle, found);
  if (loaded == nullptr) return std::nullopt;
  data = static_cast<const unsigned char*>(LockResource(loaded));
  size = SizeofResource(handle, found);
#else
  const platform::ResourceBytes bytes =
      platform::find_resource(module.resource_handle(), "BITMAP", static_cast<std::uint32_t>(id));
  data = bytes.data;
  size = bytes.size;
#endif
  // The first 12 bytes are the header's size, width and height, four each. memcpy reads them
  // without needing aligned data.
  if (data == nullptr || size < 12) return std::nullopt;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::memcpy(&width, data + 4, 4);
  std::memcpy(&height, data + 8, 4);
  // A height of -48 means 48 rows stored from the top. Negating INT32_MIN would overflow, so it
  // becomes 0 and is refused on the next line.
  if (height < 0) height = height == INT32_MIN ? 0 : -height;  // top-down
  if (width <= 0 || height <= 0) return std::nullopt;
  return Size{width, height};
}

// Makes a text that behaviour and copies_share_state compare for equality and nothing here parses.
// A field added or left out therefore changes which differences the probes can see.
void element_state(host::Placement& placement, std::ostringstream& out) {
  for (const auto& element : placement.elements()) {
    const host::ElementRecord& r = element->record;
    out << static_cast<int>(r.header.kind) << " " << r.header.bitmap_id << " "
        << r.header.image_flags << " " << host::format_number(element->value) << " "
        << host::format_number(element->x) << " " << host::format_number(element->y) << " "
        << host::format_number(element->rotation) << " " << element->picture;
    if (r.header.kind == gauge::ElementKind::string) {
      out << " \"" << (element->text.empty() ? "" : element->text.data()) << "\" "
          << r.string.font_name << " " << r.string.text_colour;
    }
    out << "\n";
  }
  for (const gauge::MOUSERECT& rect : placement.mouse_rects())
    out << "help " << rect.help_id << "\n";
}

// Clearing makes the next call report just what came after this one. The newline is written even
// without events, so the lines of two runs stay in step.
void events(host::Host& host, std::ostringstream& out) {
  for (const host::Event& event : host.events()) out << host::to_string(event) << " ";
  out << "\n";
  host.clear_events();
}

// A letter has meaning only within its language: t and b stand both in this table and in
// PLATE_KEYS, with different meanings.
constexpr ParameterKey WINDOW_KEYS[] = {
    {'o', Argument::window, "on a click, opens the window", "oRADIO_STACK_PANEL", "o50"},
    {'c', Argument::window, "on a click, closes the window", "cGPS_PANEL", "c50"},
    {'t', Argument::window, "on a click, shows the window if it is hidden, hides it if shown",
     "t10001", "t50"},
    {'p', Argument::count,
     "on a click, the view: p0 (or p) back to the normal view, p2 two views on, p-1 one back", "p1",
     "p2"},
    {'a', Argument::window, "the first time the panel comes up, closes the window",
     "aRADIO_STACK_PANEL", "a50"},
    {'b', Argument::picture, "the button's picture: one of the module's button pictures", "b150",
     nullptr},
    {'h', Argument::help,
     "the button's help: a number from 40960 on, or TOGGLE_RADIO_WINDOW, TOGGLE_GPS_WINDOW, "
     "TOGGLE_THROTTLE_WINDOW, TOGGLE_COMPASS_WINDOW, TOGGLE_FUEL_WINDOW, "
     "TOGGLE_COLLECTIVE_WINDOW",
     "hTOGGLE_FUEL_WINDOW", "h45000"},
};

constexpr ParameterKey PLATE_KEYS[] = {
    {'t', Argument::text,
     "first in the string: the registration, up to the first space; an underscore shows as a "
     "space. Without it the plate shows its default, as its picture here does",
     "tN123_AB", "tQZX"},
    {'r', Argument::colour, "the text's red, 0 to 255", "tN123_AB r255 g200 b0", "tQZX r0"},
    {'g', Argument::colour, "the text's green, 0 to 255", "tN123_AB r255 g200 b0", "tQZX g0"},
    {'b', Argument::colour, "the text's blue, 0 to 255", "tN123_AB r255 g200 b0", "tQZX b0"},
    {'f', Argument::font, "the rest of the string is the font's name (31 characters at most)",
     "tN123_AB fTimes New Roman", "tQZX fCourier New"},
};

// Indexed by the value of Language in key_language, so the order has to follow the enumerators.
constexpr KeyLanguage LANGUAGES[] = {
    {"none", {}},
    {"window keys", WINDOW_KEYS},
    {"plate keys", PLATE_KEYS},
};

}  // namespace

std::vector<ClickArea> click_areas(host::Placement& placement) {
  std::vector<ClickArea> out;
  collect(placement.mouse_areas(), placement.mouse_rects(), out);
  return out;
}

std::vector<HiddenHelp> hidden_helps(host::Host& host, host::Placement& placement) {
  std::vector<HiddenHelp> out;
  const std::optional<Size> size = root_size(placement);
  auto walk = [&](auto& self, const std::vector<host::MouseArea>& areas) -> void {
    for (const host::MouseArea& area : areas) {
      self(self, area.areas);
      if (area.record < 0) continue;
      const std::uint32_t help = placement.mouse_rects()[area.record].help_id;
      if (help == 0) continue;
      // An area for the whole gauge is searched over the root's size when that is known; otherwise
      // its own box is used.
      const gauge::PIXRECT box =
          area.whole_gauge && size ? gauge::PIXRECT{0, 0, size->width, size->height} : area.box;
      bool seen = false;
      std::uint32_t shown = 0;
      // Every other pixel: a rectangle a pixel wide is no place for a help to show.
      for (int y = box.y; y < box.y + box.height && !seen; y += 2) {
        for (int x = box.x; x < box.x + box.width && !seen; x += 2) {
          // A box at x 10 with width 5 is probed at 10, 12 and 14. The search ends at the first
          // pixel that shows the area's own help; until then shown keeps the first other help met,
          // and stays 0 if there is none.
          const std::uint32_t here = host.help_id(placement, x, y);
          seen = here == help;
          if (shown == 0) shown = here;
        }
      }
      if (!seen && box.width > 0 && box.height > 0) out.push_back({help, shown});
    }
  };
  walk(walk, placement.mouse_areas());
  return out;
}

// Other flags add nothing. The order is fixed and behaviour clicks in it, so it is part of the
// text compared.
std::vector<host::Click> clicks_taken(const ClickArea& area) {
  std::vector<host::Click> out;
  if ((area.flags & gauge::CLICK_LEFT) != 0) out.push_back(host::Click::left);
  if ((area.flags & gauge::CLICK_RIGHT) != 0) out.push_back(host::Click::right);
  if ((area.flags & gauge::CLICK_LEFT_DRAG) != 0) out.push_back(host::Click::drag);
  return out;
}

const char* click_name(host::Click click) {
  switch (click) {
    case host::Click::left: return "left";
    case host::Click::right: return "right";
    case host::Click::drag: return "left drag";
  }
  return "";
}

std::string cursor_name(std::int32_t cursor) {
  switch (cursor) {
    case gauge::CURSOR_HAND: return "hand";
    case gauge::CURSOR_UP_ARROW: return "up arrow";
    case gauge::CURSOR_DOWN_ARROW: return "down arrow";
    case gauge::CURSOR_NONE: return "none";
    default: return std::to_string(cursor);
  }
}

// The first element is taken as the root. A string has no bitmap to measure, so its box gives the
// size.
std::optional<Size> root_size(const host::Placement& placement) {
  if (placement.elements().empty()) return std::nullopt;
  const host::ElementRecord& root = placement.elements().front()->record;
  if (root.header.kind == gauge::ElementKind::string) {
    return Size{root.string.box.width, root.string.box.height};
  }
  return bitmap_size(placement.module(), root.header.bitmap_id);
}

// Like root_size, but from the gauge's header, so no placement is needed. The kind is tested
// before the cast, which is right only for a string element.
std::optional<Size> picture_size(const host::Module& module, const gauge::GAUGEHDR& header) {
  if (header.elements == nullptr || header.elements[0] == nullptr) return std::nullopt;
  const gauge::ELEMENT_HEADER* root = header.elements[0];
  if (root->kind == gauge::ElementKind::string) {
    const auto* text = reinterpret_cast<const gauge::ELEMENT_STRING*>(root);
    return Size{text->box.width, text->box.height};
  }
  return bitmap_size(module, root->bitmap_id);
}

// prepare runs after begin and before the module is loaded, so it can set up what the gauge finds
// at its start. The update at the end gives callers a first frame to read.
host::Placement& place_alone(ScenarioRunner& runner, const std::string& module_path,
                             const std::string& gauge, const std::string* parameters,
                             const Prepare& prepare, const std::string& companion) {
  runner.begin();
  if (prepare) prepare(runner);
  host::Host& host = *runner.host();
  host::Module& module = host.load_module(module_path);
  // On a window of its own, opened first: it works on the module, and no picture shows it.
  if (!companion.empty()) {
    host.place("c", module, companion, 1);
    host.open_window(1);
  }
  host::Placement& placement = host.place("g", module, gauge, 0, parameters);
  host.open_window(0);
  host.update();
  return placement;
}

const KeyLanguage& key_language(Language language) { return LANGUAGES[static_cast<int>(language)]; }

Language parameter_language(ScenarioRunner& runner, const std::string& module_path,
                            const std::string& gauge) {
  const std::string toggle = "t50";
  // A window button given t50 and left-clicked in its middle raises the toggle event with value
  // 50. t is a key of both languages, so the event, not the letter, tells them apart.
  host::Placement& button = place_alone(runner, module_path, gauge, &toggle);
  for (const ClickArea& area : click_areas(button)) {
    if ((area.flags & gauge::CLICK_LEFT) == 0) continue;
    runner.host()->click(button, area.box.x + area.box.width / 2, area.box.y + area.box.height / 2,
                         host::Click::left);
    for (const host::Event& event : runner.host()->events()) {
      if (event.kind == host::Event::Kind::key && event.id == 66506 /* toggle window */ &&
          event.value == 50) {
        return Language::window_keys;
      }
    }
  }
  const std::string plate = "tQZX";
  host::Placement& placed = place_alone(runner, module_path, gauge, &plate);
  for (const auto& element : placed.elements()) {
    if (element->kind() == gauge::ElementKind::string && !element->text.empty() &&
        std::strcmp(element->text.data(), "QZX") == 0) {
      return Language::plate_keys;
    }
  }
  return Language::none;
}

// Writes events and elements once after the start and again after each click. The areas are
// collected once, so clicks land where they stood at the start. Integer halves give the middle: x
// 10 and width 21 click at 20.
std::string behaviour(ScenarioRunner& runner, const std::string& module_path,
                      const std::string& gauge, const std::string* parameters) {
  host::Placement& placement = place_alone(runner, module_path, gauge, parameters);
  host::Host& host = *runner.host();
  std::ostringstream out;
  events(host, out);
  element_state(placement, out);
  for (const ClickArea& area : click_areas(placement)) {
    for (host::Click click : clicks_taken(area)) {
      host.click(placement, area.box.x + area.box.width / 2, area.box.y + area.box.height / 2,
                 click);
      events(host, out);
      host.update();
      element_state(placement, out);
    }
  }
  return out.str();
}

// Without a comment mark find_first_of gives npos and the whole string is returned; "b150 // x"
// gives "b150 ".
std::string before_comment(const std::string& text) {
  return text.substr(0, text.find_first_of("/#'"));
}

// Runs the gauge twice, once with the key's letter in capitals, and takes a difference in
// behaviour as the sign that the key is read: "b150" is set against "B150". The letter changes
// wherever it stands before a comment, also inside other words, as r does in "fCourier". A string
// without the letter returns false with no run.
bool reads_key(ScenarioRunner& runner, const std::string& module_path, const std::string& gauge,
               const std::string& parameters, char key) {
  std::string capitals = parameters;
  const std::size_t end = before_comment(parameters).size();
  for (std::size_t i = 0; i < end; ++i) {
    if (capitals[i] == key) capitals[i] = static_cast<char>(std::toupper(key));
  }
  if (capitals == parameters) return false;
  return behaviour(runner, module_path, gauge, &parameters) !=
         behaviour(runner, module_path, gauge, &capitals);
}

std::vector<std::int32_t> accepted_pictures(ScenarioRunner& runner, const std::string& module_path,
                                            const std::string& gauge) {
  std::vector<std::int32_t> out;
  host::Placement& plain = place_alone(runner, module_path, gauge, nullptr);
  if (plain.elements().empty()) return out;
  const std::int32_t own = plain.elements().front()->record.header.bitmap_id;
  // Tries 0, 10, 20 and so on up to 1000, with a new placement for each. The gauge's own picture
  // is let in at once, since showing it proves nothing about the key.
  for (std::int32_t id = 0; id <= 1000; id += 10) {
    const std::string text = "b" + std::to_string(id);
    host::Placement& placed = place_alone(runner, module_path, gauge, &text);
    if (id == own || placed.elements().front()->record.header.bitmap_id == id) out.push_back(id);
  }
  // The gauge's own picture counts only when its neighbours show that the key works at all.
  if (out.size() == 1 && out.front() == own) out.clear();
  return out;
}

// Places two copies on one window, clicks the first and watches the second: if the second changes,
// the two share state.
bool copies_share_state(ScenarioRunner& runner, const std::string& module_path,
                        const std::string& gauge) {
  runner.begin();
  host::Host& host = *runner.host();
  host::Module& module = host.load_module(module_path);
  host::Placement& first = host.place("a", module, gauge, 0);
  host::Placement& second = host.place("b", module, gauge, 0);
  // On before the window opens, so that tokens_read covers what the first update reads.
  host.set_token_tracking(true);
  host.open_window(0);
  host.update();
  // A token at zero can hide a change of state: a clock at midnight shows what a stopwatch at
  // zero shows. What the gauge reads is moved off zero first, the same for both copies.
  for (std::uint32_t token : host.tokens_read()) {
    if (host.aircraft().token(token) == 0) host.aircraft().set_token(token, 1);
  }
  host.update();
  auto shown = [&] {
    std::ostringstream out;
    element_state(second, out);
    return out.str();
  };
  host.update();
  const std::string before = shown();
  host.update();
  if (shown() != before) return false;  // it moves by itself: a click proves nothing
  for (const ClickArea& area : click_areas(first)) {
    for (host::Click click : clicks_taken(area)) {
      host.click(first, area.box.x + area.box.width / 2, area.box.y + area.box.height / 2, click);
      host.update();
      // Measured against the state before the first click, so the effect of several clicks
      // together counts too.
      if (shown() != before) return true;
    }
  }
  return false;
}

}  // namespace bench
