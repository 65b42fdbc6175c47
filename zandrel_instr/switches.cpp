// The electrical and engine switches: the three-position master switch, the lighting and pitot
// heat switches, the NAV/GPS selector, starter, primer, magnetos and the fuel tank selector. A
// switch shows the simulator's state of what it works; only the master keeps a position of its
// own and brings the simulator in line with it.
#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "sound/click.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;
using sound::ClickSound;

namespace {
constexpr std::uint32_t WAVE_CLICK = 10;
}  // namespace

// Master switch: up for battery and generator, centre off, down for battery alone. The
// position is the module's; each update toggles the battery and generator masters until they
// match it.
namespace master_parts {

enum Position : int { OFF = 0, BATTERY = 1, BATTERY_AND_GENERATOR = 2 };

int position = OFF;
ClickSound sound;

constexpr std::uint32_t BATTERY_MASTER = 759;
constexpr std::uint32_t GENERATOR_MASTER = 761;
constexpr std::uint32_t TOGGLE_BATTERY = 66241;
constexpr std::uint32_t TOGGLE_GENERATOR = 66242;

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  const double battery = looked_up(BATTERY_MASTER);
  const double generator = looked_up(GENERATOR_MASTER);
  // Each install takes the position the simulator is in.
  if (service == SERVICE_PRE_INSTALL) {
    position = OFF;
    if (battery > 0) position = BATTERY;
    if (generator > 0) position = BATTERY_AND_GENERATOR;
  }
  sound.on_service(service, extra, WAVE_CLICK);
}

double FSAPI lever(ELEMENT_ICON*) {
  const double battery = looked_up(BATTERY_MASTER);
  const double generator = looked_up(GENERATOR_MASTER);
  if (position == OFF ? battery > 0 : battery == 0) trigger_key_event(TOGGLE_BATTERY);
  if (position == BATTERY_AND_GENERATOR ? generator == 0 : generator > 0) {
    trigger_key_event(TOGGLE_GENERATOR);
  }
  return position;
}

template <Position Selected>
std::int32_t FSAPI select(MOUSE_CLICK*, std::uint32_t) {
  if (position == Selected) return 0;
  sound.play();
  position = Selected;
  return 0;
}

constinit const ELEMENT_ICON lever_icon = icon(3070, {0, 0}, FLAGS_PLAIN, no_token, lever, 3);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3070, {0, 0}, FLAGS_PLAIN, elements<lever_icon>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43851),
    click_callback({0, 0, 20, 16}, CURSOR_HAND, LEFT, select<BATTERY_AND_GENERATOR>),
    click_callback({0, 16, 20, 16}, CURSOR_HAND, LEFT, select<OFF>),
    click_callback({0, 32, 20, 16}, CURSOR_HAND, LEFT, select<BATTERY>),
    end_area(),
    end_list(),
};

}  // namespace master_parts

constinit const GAUGEHDR master_switch = gauge_header(
    "Master_Switch", 40, elements<master_parts::face>, master_parts::mouse, master_parts::callback);

// The lighting and pitot heat switches: one design, each with its own token, event, help id
// and click sound. The lever shows the token as it stands.
struct ClickingSwitch {
  const char* name;
  std::uint32_t token;
  std::uint32_t event;
  std::uint32_t help_id;
};

template <const ClickingSwitch& Switch>
struct clicking_switch {
  static inline ClickSound sound{};

  static std::int32_t FSAPI click(MOUSE_CLICK*, std::uint32_t) {
    trigger_key_event(Switch.event);
    sound.play();
    return 0;
  }
  static void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
    sound.on_service(service, extra, WAVE_CLICK);
  }

  static constexpr ELEMENT_ICON lever_icon =
      icon(2490, {0, 0}, FLAGS_PLAIN, token(Switch.token), nullptr, 2);
  static constexpr ELEMENT_STATIC_IMAGE face =
      static_image(2480, {0, 0}, FLAGS_PLAIN, elements<lever_icon>);
  static constexpr MOUSERECT mouse[] = {
      gauge_area(Switch.help_id),
      click_callback({5, 7, 40, 50}, CURSOR_HAND, LEFT, click),
      end_area(),
      end_list(),
  };
  static constexpr GAUGEHDR header = gauge_header(Switch.name, 40, elements<face>, mouse, callback);
};

namespace {
constexpr ClickingSwitch NAV_LIGHTS = {"Nav_Lights_Switch", 619, 66379, 43839};
constexpr ClickingSwitch PANEL_LIGHTS = {"Panel_Lights_Switch", 10, 65750, 43840};
constexpr ClickingSwitch PITOT_HEAT = {"Pitot_Heat_Switch", 13, 65858, 43863};
}  // namespace

constinit const GAUGEHDR nav_lights_switch = clicking_switch<NAV_LIGHTS>::header;
constinit const GAUGEHDR panel_lights_switch = clicking_switch<PANEL_LIGHTS>::header;
constinit const GAUGEHDR pitot_heat_switch = clicking_switch<PITOT_HEAT>::header;

// NAV/GPS selector: up for NAV, down for GPS.
namespace nav_gps_parts {
constinit const ELEMENT_ICON lever = icon(3150, {0, 9}, FLAGS_PLAIN, token(848), nullptr, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3140, {0, 0}, FLAGS_PLAIN, elements<lever>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43853),
    click_event({0, 0, 30, 54}, CURSOR_HAND, LEFT, 66375),
    end_area(),
    end_list(),
};
}  // namespace nav_gps_parts

constinit const GAUGEHDR nav_gps_switch =
    gauge_header("NAV_GPS_Switch", 30, elements<nav_gps_parts::face>, nav_gps_parts::mouse);

// Starter and primer: the same push button, held in while the mouse button is held.
namespace push_button_parts {
double FSAPI primed(ELEMENT_ICON* button) { return button->source.value != 0 ? 1 : 0; }

constinit const ELEMENT_ICON starter_button =
    icon(3410, {0, 0}, FLAGS_PLAIN, token(401), nullptr, 2);
constinit const ELEMENT_STATIC_IMAGE starter_face =
    static_image(3400, {0, 0}, FLAGS_PLAIN, elements<starter_button>);
constexpr MOUSERECT starter_mouse[] = {
    gauge_area(43877),
    click_event({0, 0, 40, 52}, CURSOR_HAND, LEFT_REPEAT, 66300),
    end_area(),
    end_list(),
};

constinit const ELEMENT_ICON primer_button = icon(3410, {0, 0}, FLAGS_PLAIN, token(361), primed, 2);
constinit const ELEMENT_STATIC_IMAGE primer_face =
    static_image(3400, {0, 0}, FLAGS_PLAIN, elements<primer_button>);
constexpr MOUSERECT primer_mouse[] = {
    gauge_area(41021),
    click_event({0, 0, 40, 52}, CURSOR_HAND, LEFT_REPEAT, 66344),
    end_area(),
    end_list(),
};
}  // namespace push_button_parts

constinit const GAUGEHDR starter = gauge_header(
    "Starter", 40, elements<push_button_parts::starter_face>, push_button_parts::starter_mouse);
constinit const GAUGEHDR fuel_primer = gauge_header(
    "Fuel_Primer", 36, elements<push_button_parts::primer_face>, push_button_parts::primer_mouse);

// Magneto key: off, right, left, both. The left half turns it towards both, the right half
// towards off; the simulator stops it at its ends.
namespace magneto_parts {
double FSAPI key(ELEMENT_ICON* icon) { return 2 * looked_up(399) + icon->source.value; }

constinit const ELEMENT_ICON key_icon = icon(3280, {0, 0}, FLAGS_PLAIN, token(400), key, 4);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3270, {0, 0}, FLAGS_PLAIN, elements<key_icon>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43845),
    host_tooltip(12928),
    click_event({0, 0, 31, 62}, CURSOR_UP_ARROW, LEFT_REPEAT, 65635),
    click_event({31, 0, 31, 62}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65634),
    end_area(),
    end_list(),
};
}  // namespace magneto_parts

constinit const GAUGEHDR magnetos_switch =
    gauge_header("Magnetos_Switch", 36, elements<magneto_parts::face>, magneto_parts::mouse);

// Fuel tank selector: a handle pointing down at OFF, up at BOTH, left and right at the wing
// tanks; a click on a position selects it.
namespace fuel_selector_parts {
constexpr std::uint32_t SELECT_BOTH = 65956;

// The simulator's selection is a small whole number. One this handle has no position for (past
// 3, below 0, or no number at all) is put to both tanks, and the handle shows off until the
// simulator follows.
double FSAPI handle(ELEMENT_ICON* icon) {
  const double selection = icon->source.value;
  if (selection > -1 && selection < 4) return truncated_unsigned(selection);
  trigger_key_event(SELECT_BOTH);
  return 0;
}

constinit const ELEMENT_ICON handle_icon = icon(3430, {10, 10}, FLAGS_PLAIN, token(307), handle, 4);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3420, {0, 0}, FLAGS_PLAIN, elements<handle_icon>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43821),
    click_event({27, 47, 26, 33}, CURSOR_HAND, LEFT, 65955),
    click_event({27, 0, 26, 33}, CURSOR_HAND, LEFT, SELECT_BOTH),
    click_event({0, 24, 26, 33}, CURSOR_HAND, LEFT, 65957),
    click_event({54, 24, 26, 33}, CURSOR_HAND, LEFT, 65958),
    end_area(),
    end_list(),
};
}  // namespace fuel_selector_parts

constinit const GAUGEHDR fuel_selector = gauge_header(
    "Fuel_Selector", 100, elements<fuel_selector_parts::face>, fuel_selector_parts::mouse);

}  // namespace zandrel
