// What the bench finds out about a gauge by running it: its click areas and what they send, the
// size of its picture, the parameter keys it reads, whether its copies share their state. The
// catalogue and `check` ask the module itself rather than a list written beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/scenario.h"
#include "host/host.h"

namespace bench {

// A child mouse rectangle: a place that takes clicks.
struct ClickArea {
  gauge::PIXRECT box{};  // gauge pixels
  std::int32_t cursor = 0;
  std::uint32_t flags = 0;
  std::uint32_t event_id = 0;  // the event the host sends for it, 0 when module code runs
};

std::vector<ClickArea> click_areas(host::Placement& placement);

// A parent area's help id that shows nowhere: the rectangle of an earlier area covers all of its
// own, and the host gives the earlier one's help.
struct HiddenHelp {
  std::uint32_t help = 0;
  std::uint32_t shown = 0;  // what the host shows there instead, 0 for none
};
std::vector<HiddenHelp> hidden_helps(host::Host& host, host::Placement& placement);

// The clicks a click area takes: left, right, left drag.
std::vector<host::Click> clicks_taken(const ClickArea& area);
const char* click_name(host::Click click);
// "hand", "up arrow", "down arrow", "none", or the cursor's number.
std::string cursor_name(std::int32_t cursor);

// The size in pixels of the gauge's root picture (a string root: its box); nothing when the
// module does not carry the picture.
struct Size {
  int width = 0;
  int height = 0;
};
std::optional<Size> root_size(const host::Placement& placement);
// The same from the module's gauge table, without placing the gauge.
std::optional<Size> picture_size(const host::Module& module, const gauge::GAUGEHDR& header);

// A gauge on a fresh host of the runner, alone on window 0, open and updated once. `prepare`
// runs on the fresh host first (a flight state). The placement is "g"; a `companion` gauge of
// the module that hands it its state is placed before it, as "c" on window 1.
using Prepare = std::function<void(ScenarioRunner&)>;
host::Placement& place_alone(ScenarioRunner& runner, const std::string& module_path,
                             const std::string& gauge, const std::string* parameters,
                             const Prepare& prepare = {}, const std::string& companion = {});

// The languages of the parameter strings, as panel authors write them: one-letter keys, each
// followed by its argument. What a key means is not something the bench can find by clicking,
// so it is written here; which gauges read which keys is found by running them (a key a gauge
// reads changes what it shows or sends).
enum class Argument { window, count, picture, help, text, colour, font };

struct ParameterKey {
  char key;
  Argument argument;
  const char* meaning;
  const char* example;  // a parameter string that uses the key
  const char* probe;    // one whose key, in capitals, changes what the gauge does
};

struct KeyLanguage {
  const char* name;
  std::span<const ParameterKey> keys;
};

enum class Language { none, window_keys, plate_keys };

const KeyLanguage& key_language(Language language);

// The language a gauge's parameter string is read in: the panel-toggle buttons' window keys
// (a "t50" sends the toggle event for window 50 on a click), the registration plates' keys (a
// "tQZX" shows "QZX"), or none.
Language parameter_language(ScenarioRunner& runner, const std::string& module_path,
                            const std::string& gauge);

// What a placed gauge shows and sends: its elements after an update, its help ids, the events of
// its install and of a click on each of its click areas. Two parameter strings that give the same
// behaviour mean the same to the gauge.
std::string behaviour(ScenarioRunner& runner, const std::string& module_path,
                      const std::string& gauge, const std::string* parameters);

// Whether `key` in `parameters` changes what the gauge does: the same string with that letter in
// capitals (outside comments) behaves differently.
bool reads_key(ScenarioRunner& runner, const std::string& module_path, const std::string& gauge,
               const std::string& parameters, char key);

// The pictures a button's "b" key accepts: every multiple of 10 up to 10000 that changes its
// picture; empty for a gauge that takes none.
std::vector<std::int32_t> accepted_pictures(ScenarioRunner& runner, const std::string& module_path,
                                            const std::string& gauge);

// Whether the copies of a gauge share their state: a click on one copy changes what the other
// shows.
bool copies_share_state(ScenarioRunner& runner, const std::string& module_path,
                        const std::string& gauge);

// `text` up to its first comment character ("/", "#" or "'").
std::string before_comment(const std::string& text);

}  // namespace bench
