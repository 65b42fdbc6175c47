// The cockpit switches and the warning lights. A switch shows its host variable and changes it
// only through key events; a light shows a host condition. Switches that click own their sound
// from install to kill.
#include <cmath>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "frame/maths.h"
#include "orvalen_instr/click_sound.h"
#include "orvalen_instr/gauges.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

namespace {

// An event's value from a reading: its whole part, 0 for what is no number.
std::uint32_t whole(double value) { return static_cast<std::uint32_t>(truncated(value)); }

constexpr std::uint32_t WAVE_SWITCH = 10;
constexpr std::uint32_t WAVE_SELECTOR = 30;

}  // namespace

// The two-position family: one design, each gauge with its own token, event, tooltip, shown-on
// flag and click sound.
struct TwoPositionSwitch {
  const char* name;
  // Host variable the lever shows. It must belong to the same switch as the event: with a
  // mismatched pair the click would sound but the lever would not follow.
  std::uint32_t token;
  // Sent on each click whichever way the lever stands, and with no value, so it has to be an event
  // that toggles.
  std::uint32_t event;
  const char* tooltip;
};

// The parameter is a reference to a constant, so each switch gets its own set of the statics
// below; sharing them would let the battery lever change the beacon's tooltip. Several placements
// of the same switch do share one set.
template <const TwoPositionSwitch& Switch>
struct two_position {
  // Written when the lever is updated and read by the tooltip, so that the word agrees with the
  // picture; false until the first update.
  static inline bool shown_on = false;
  static inline ClickSound sound{};

  // Only exactly 1 is on: a lever between positions shows off.
  static double FSAPI lever(ELEMENT_ICON* icon) {
    // A value of 1 gives picture 1; 0, 0.5 or 2 gives picture 0.
    shown_on = icon->source.value == 1;
    return shown_on ? 1 : 0;
  }
  static const char* FSAPI state_word(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
    return shown_on ? "On" : "Off";
  }
  // Leaves shown_on alone: the lever moves only once the host's variable has changed and the icon
  // callback runs again. The sound does not wait for that, so it plays even if the host ignores
  // the event.
  static std::int32_t FSAPI click(MOUSE_CLICK*, std::uint32_t) {
    trigger_key_event(Switch.event);
    sound.play();
    return 0;
  }
  static void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
    sound.on_service(service, extra, WAVE_SWITCH);
  }

  // Two pictures, matching the 0 or 1 that the callback returns. The members are declared from the
  // inside out, icon, face, mouse records, header, since the later initializers use the earlier
  // members.
  static constexpr ELEMENT_ICON lever_icon =
      icon(2380, {0, 0}, FLAGS_PLAIN, token(Switch.token), lever, 2);
  static constexpr ELEMENT_STATIC_IMAGE face =
      static_image(2370, {0, 0}, FLAGS_PLAIN, elements<lever_icon>);
  static constexpr MOUSE_TOOLTIP_ARG argument[] = {{nullptr, state_word}};
  static constexpr MOUSERECT mouse[] = {
      gauge_area(),
      tooltip(Switch.tooltip, argument),
      click_callback({0, 0, 30, 44}, CURSOR_HAND, LEFT, click),
      end_area(),
      end_list(),
  };
  static constexpr GAUGEHDR header = gauge_header(Switch.name, 30, elements<face>, mouse, callback);
};

namespace {
constexpr TwoPositionSwitch AVIONICS = {"Avionics_Switch", 740, 66293, "Avionics switch (%1!s!)"};
constexpr TwoPositionSwitch BATTERY = {"Battery_Switch", 364, 66241, "Battery switch (%1!s!)"};
constexpr TwoPositionSwitch BEACON = {"Beacon_Lights_Switch", 368, 66239,
                                      "Beacon lights switch (%1!s!)"};
constexpr TwoPositionSwitch LANDING = {"Landing_Lights_Switch", 14, 65751,
                                       "Landing lights switch (%1!s!)"};
constexpr TwoPositionSwitch NAVIGATION = {"Navigation_Lights_Switch", 619, 66379,
                                          "Navigation lights switch (%1!s!)"};
constexpr TwoPositionSwitch PANEL = {"Panel_Lights_Switch", 10, 65750,
                                     "Panel lights switch (%1!s!)"};
constexpr TwoPositionSwitch PITOT = {"Pitot_Heat_Switch", 13, 65858, "Pitot heat switch (%1!s!)"};
constexpr TwoPositionSwitch STROBE = {"Strobe_Lights_Switch", 11, 65560,
                                      "Strobe lights switch (%1!s!)"};
}  // namespace

// The exported headers are copies made at compile time. They still point to the template's own
// icons, mouse records and callback, so the copy and the switch's state stay connected.
constinit const GAUGEHDR avionics_switch = two_position<AVIONICS>::header;
constinit const GAUGEHDR battery_switch = two_position<BATTERY>::header;
constinit const GAUGEHDR beacon_lights_switch = two_position<BEACON>::header;
constinit const GAUGEHDR landing_lights_switch = two_position<LANDING>::header;
constinit const GAUGEHDR navigation_lights_switch = two_position<NAVIGATION>::header;
constinit const GAUGEHDR panel_lights_switch = two_position<PANEL>::header;
constinit const GAUGEHDR pitot_heat_switch = two_position<PITOT>::header;
constinit const GAUGEHDR strobe_lights_switch = two_position<STROBE>::header;

// Autopilot: engaging it holds the heading and altitude the instruments show.
namespace autopilot_parts {
ClickSound sound;

// Any value but 0 shows engaged, where the two-position levers want exactly 1.
double FSAPI engaged(ELEMENT_ICON* icon) { return icon->source.value != 0 ? 1 : 0; }

const char* FSAPI state_word(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return looked_up(103) != 0 ? "on" : "off";
}

// The host's variable decides the direction, so a click reverses the autopilot's present state,
// even one reached by another control. Engaging sends the autopilot's own event first, then for
// heading and for altitude a hold event followed by its target; releasing sends the autopilot's
// event and then the counterparts of the two holds, without values.
std::int32_t FSAPI click(MOUSE_CLICK*, std::uint32_t) {
  if (looked_up(103) == 0) {
    trigger_key_event(65792);
    // Read before the hold event goes out, so the target is the heading at the click. The fraction
    // is dropped when it is sent: 123.7 goes out as 123.
    const double heading = looked_up(84);
    trigger_key_event(66106);
    trigger_key_event(66042, whole(heading));
    // The nearest hundred feet, halves upward.
    const double altitude = gauge::maths::trunc((looked_up(74) + 50) / 100) * 100;
    // With 50 added before the cut, 4349 gives 43.99 and so 4300, while 4350 gives 44 and so 4400.
    trigger_key_event(66103);
    trigger_key_event(66124, whole(altitude));
  } else {
    trigger_key_event(65791);
    trigger_key_event(66107);
    trigger_key_event(66104);
  }
  sound.play();
  return 0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  sound.on_service(service, extra, WAVE_SELECTOR);
}

constinit const ELEMENT_ICON lever = icon(3220, {0, 0}, FLAGS_PLAIN, token(103), engaged, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3210, {0, 0}, FLAGS_PLAIN, elements<lever>);
constexpr MOUSE_TOOLTIP_ARG argument[] = {{nullptr, state_word}};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    tooltip("Autopilot switch (%1!s!)", argument),
    click_callback({0, 0, 72, 72}, CURSOR_HAND, LEFT_REPEAT, click),
    end_area(),
    end_list(),
};
}  // namespace autopilot_parts

constinit const GAUGEHDR autopilot_switch =
    gauge_header("Autopilot_Switch", 60, elements<autopilot_parts::face>, autopilot_parts::mouse,
                 autopilot_parts::callback);

namespace nav_gps_parts {
ClickSound sound;

std::int32_t FSAPI click(MOUSE_CLICK*, std::uint32_t) {
  trigger_key_event(66375);
  sound.play();
  return 0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  sound.on_service(service, extra, WAVE_SELECTOR);
}

// With no callback the variable's own value picks the picture, so it has to be 0 or 1.
constinit const ELEMENT_ICON lever = icon(2360, {0, 0}, FLAGS_PLAIN, token(848), nullptr, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(2350, {0, 0}, FLAGS_PLAIN, elements<lever>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43853),
    click_callback({0, 10, 30, 40}, CURSOR_HAND, LEFT, click),
    end_area(),
    end_list(),
};
}  // namespace nav_gps_parts

constinit const GAUGEHDR nav_gps_switch =
    gauge_header("NAV_GPS_Switch", 30, elements<nav_gps_parts::face>, nav_gps_parts::mouse,
                 nav_gps_parts::callback);

// Magneto key: off, right, left, both; the left half turns it up, the right half down.
namespace magneto_parts {
// Set when the key icon is updated, and used by the tooltip and by the upward click; 0 until the
// first update.
double magneto_position = 0;

double FSAPI key(ELEMENT_ICON* icon) {
  // Variable 399 stands for the left magneto and weighs 2, the icon's own 400 for the right and
  // weighs 1. Left on and right off gives 2 * 1 + 0 = 2, which is picture 2 and the word "Left";
  // both on give 3.
  magneto_position = 2 * looked_up(399) + icon->source.value;
  return magneto_position;
}

const char* FSAPI position_word(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  if (magneto_position == 0) return "None";
  if (magneto_position == 1) return "Right";
  if (magneto_position == 2) return "Left";
  if (magneto_position == 3) return "Both";
  return "Off";
}

// Stops at "Both": at 3 no event is sent. The test uses the position last shown, since the click
// itself does not change it. The downward area sends its event unchecked and leaves the lower end
// to the host.
std::int32_t FSAPI up(MOUSE_CLICK*, std::uint32_t) {
  if (magneto_position < 3) trigger_key_event(65635);
  return 0;
}

constinit const ELEMENT_ICON key_icon = icon(2310, {9, 23}, FLAGS_PLAIN, token(400), key, 4);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(2300, {0, 0}, FLAGS_PLAIN, elements<key_icon>);
constexpr MOUSE_TOOLTIP_ARG argument[] = {{nullptr, position_word}};
// The upward half covers columns 0 to 48 and the downward half 50 to 98, so column 49 belongs to
// neither. Both repeat while the button is held, so the key can be run through its positions.
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    tooltip("Magnetos switch (%1!s!)", argument),
    click_callback({0, 20, 49, 75}, CURSOR_UP_ARROW, LEFT_REPEAT, up),
    click_event({50, 20, 49, 75}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65634),
    end_area(),
    end_list(),
};
}  // namespace magneto_parts

constinit const GAUGEHDR magnetos_switch =
    gauge_header("Magnetos_Switch", 36, elements<magneto_parts::face>, magneto_parts::mouse);

// Switches under a protective cover: a right click lifts or closes the cover, a left click works
// the switch only while the cover is open. The cover is the module's alone.
struct CoveredSwitch {
  const char* name;
  std::uint32_t token;
  std::uint32_t event;
  const char* tooltip;
};

template <const CoveredSwitch& Switch>
struct covered {
  // Starts closed each time the module is loaded, as nothing here stores it.
  static inline bool cover_closed = true;
  static inline ClickSound sound{};

  static double FSAPI lever(ELEMENT_ICON* icon) { return icon->source.value != 0 ? 1 : 0; }
  // Picture 0 puts the cover over the lever; -1 draws nothing, so the lever shows.
  static double FSAPI cover(ELEMENT_ICON*) { return cover_closed ? 0 : -1; }
  // Joins the host's switch state, looked up at the moment of asking, with the module's cover
  // state. A fuel valve at 1 under a lifted cover reads "on and accessible".
  static const char* FSAPI state_words(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
    if (looked_up(Switch.token) > 0) return cover_closed ? "on and protected" : "on and accessible";
    return cover_closed ? "off and protected" : "off and accessible";
  }
  static std::int32_t FSAPI click(MOUSE_CLICK*, std::uint32_t flags) {
    // The cover is tested inside the branch, not beside the flag: otherwise a click carrying both
    // flags would, with the cover closed, fall through to the right-click branch and open it. As
    // it stands the left button takes precedence, and under a closed cover it does nothing and
    // makes no sound.
    if ((flags & CLICK_LEFT) != 0) {
      if (!cover_closed) {
        trigger_key_event(Switch.event);
        sound.play();
      }
    } else if ((flags & CLICK_RIGHT) != 0) {
      // Moves the cover alone; the switch keeps its state under it and no event is sent.
      cover_closed = !cover_closed;
      sound.play();
    }
    return 0;
  }
  static void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
    sound.on_service(service, extra, WAVE_SWITCH);
  }

  // Takes no host variable, as only cover_closed decides. It hangs on the lever icon, which puts
  // it on top of the lever.
  static constexpr ELEMENT_ICON cover_icon = icon(2430, {0, 0}, FLAGS_PLAIN, no_token, cover, 1);
  static constexpr ELEMENT_ICON lever_icon =
      icon(2440, {0, 0}, FLAGS_PLAIN, token(Switch.token), lever, 2, elements<cover_icon>);
  static constexpr ELEMENT_STATIC_IMAGE face =
      static_image(2420, {0, 0}, FLAGS_PLAIN, elements<lever_icon>);
  static constexpr MOUSE_TOOLTIP_ARG argument[] = {{nullptr, state_words}};
  static constexpr MOUSERECT mouse[] = {
      gauge_area(),
      tooltip(Switch.tooltip, argument),
      click_callback({0, 5, 54, 110}, CURSOR_HAND, LEFT | RIGHT, click),
      end_area(),
      end_list(),
  };
  static constexpr GAUGEHDR header = gauge_header(Switch.name, 30, elements<face>, mouse, callback);
};

namespace {
constexpr CoveredSwitch FUEL_VALVE = {"Fuel_Valve", 895, 66494, "Fuel valve (%1!s!)"};
constexpr CoveredSwitch GENERATOR = {"Generator_Switch", 565, 66363, "Generator switch (%1!s!)"};
}  // namespace

constinit const GAUGEHDR fuel_valve = covered<FUEL_VALVE>::header;
constinit const GAUGEHDR generator_switch = covered<GENERATOR>::header;

// The silent switches: a face and a two-picture icon, with the click area's own event.
namespace starter_parts {
constinit const ELEMENT_ICON lever = icon(3090, {0, 0}, FLAGS_PLAIN, token(401), nullptr, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3080, {0, 0}, FLAGS_PLAIN, elements<lever>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43877),
    click_event({0, 0, 28, 28}, CURSOR_HAND, LEFT_REPEAT, 66300),
    end_area(),
    end_list(),
};
}  // namespace starter_parts

constinit const GAUGEHDR starter_switch =
    gauge_header("Starter_Switch", 40, elements<starter_parts::face>, starter_parts::mouse);

namespace carburetor_heat_parts {
// Any value above 0 shows the knob pulled: 0.2 gives picture 1 just as 1 does.
double FSAPI pulled(ELEMENT_ICON* icon) { return icon->source.value > 0 ? 1 : 0; }

constinit const ELEMENT_ICON knob = icon(3180, {0, 0}, FLAGS_PLAIN, token(365), pulled, 2);
constinit const ELEMENT_STATIC_IMAGE face = static_image(3170, {0, 0}, FLAGS_PLAIN, elements<knob>);
// The tooltip comes from the host by its id, so it takes no argument and this list adds no state
// word.
constexpr MOUSERECT mouse[] = {
    gauge_area(), host_tooltip(13123), click_event({0, 0, 60, 60}, CURSOR_HAND, LEFT, 66484),
    end_area(),   end_list(),
};
}  // namespace carburetor_heat_parts

constinit const GAUGEHDR carburetor_heat = gauge_header(
    "Carburetor_Heat", 38, elements<carburetor_heat_parts::face>, carburetor_heat_parts::mouse);

namespace primer_parts {
double FSAPI pushed(ELEMENT_ICON* icon) { return icon->source.value != 0 ? 1 : 0; }

const char* FSAPI state_word(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return looked_up(361) > 0 ? "on" : "off";
}

constinit const ELEMENT_ICON plunger = icon(3200, {0, 0}, FLAGS_PLAIN, token(361), pushed, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3190, {0, 0}, FLAGS_PLAIN, elements<plunger>);
constexpr MOUSE_TOOLTIP_ARG argument[] = {{nullptr, state_word}};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    tooltip("Engine primer switch (%1!s!)", argument),
    click_event({0, 0, 70, 70}, CURSOR_HAND, LEFT_REPEAT, 66238),
    end_area(),
    end_list(),
};
}  // namespace primer_parts

constinit const GAUGEHDR engine_primer =
    gauge_header("Engine_Primer", 60, elements<primer_parts::face>, primer_parts::mouse);

// Warning lights: a face with its lamp over it, lit (picture 0) or not drawn (-1). A failed
// lamp is not drawn either.
namespace lamp_parts {
// Lit while the generator is off and the battery on, that is, 565 at 0 and 364 above 0. With the
// battery off it stays dark whatever the generator does.
double FSAPI generator(ELEMENT_ICON*) { return looked_up(565) == 0 && looked_up(364) > 0 ? 0 : -1; }
// Both readings must have reached 16300, so the lamp stays dark while either lags: 16384 and 16299
// do not light it.
double FSAPI gear(ELEMENT_ICON*) {
  return looked_up(333) >= 16300 && looked_up(334) >= 16300 ? 0 : -1;
}
double FSAPI dive_brake(ELEMENT_ICON* lamp) { return lamp->source.value > 10000 ? 0 : -1; }
double FSAPI tail_hook(ELEMENT_ICON* lamp) { return lamp->source.value > 0.5 ? 0 : -1; }
// Here the limit itself lights the lamp: 1000 is lit, 999 is not. The dive brake and tail hook
// lamps need a value above theirs.
double FSAPI flaps(ELEMENT_ICON* lamp) { return lamp->source.value >= 1000 ? 0 : -1; }

constexpr ELEMENT_ICON lamp(std::int32_t bitmap, std::uint32_t flags, std::uint32_t own_token,
                            const FAILURE_RECORD* failures, IconCallback lit) {
  return icon(bitmap, {0, 0}, flags, token(own_token), lit, 1, nullptr, failures);
}

constinit const ELEMENT_ICON generator_lamp =
    lamp(2460, FLAGS_PLAIN, 566, failure<21, 3>, generator);
constinit const ELEMENT_ICON gear_lamp = lamp(2480, FLAGS_BRIGHT, 332, failure<20, 3>, gear);
// This callback, like those of the tail hook and flaps lamps, judges the lamp's own variable, so a
// change of token needs a matching limit in the callback.
constinit const ELEMENT_ICON dive_brake_lamp =
    lamp(3010, FLAGS_BRIGHT, 327, failure<20, 3>, dive_brake);
constinit const ELEMENT_ICON tail_hook_lamp =
    lamp(3030, FLAGS_BRIGHT, 869, failure<20, 3>, tail_hook);
constinit const ELEMENT_ICON flaps_lamp = lamp(3050, FLAGS_BRIGHT, 329, failure<21, 3>, flaps);

constinit const ELEMENT_STATIC_IMAGE generator_face =
    static_image(2450, {0, 0}, FLAGS_PLAIN, elements<generator_lamp>);
constinit const ELEMENT_STATIC_IMAGE gear_face =
    static_image(2470, {0, 0}, FLAGS_PLAIN, elements<gear_lamp>);
constinit const ELEMENT_STATIC_IMAGE dive_brake_face =
    static_image(3000, {0, 0}, FLAGS_PLAIN, elements<dive_brake_lamp>);
constinit const ELEMENT_STATIC_IMAGE tail_hook_face =
    static_image(3020, {0, 0}, FLAGS_PLAIN, elements<tail_hook_lamp>);
constinit const ELEMENT_STATIC_IMAGE flaps_face =
    static_image(3040, {0, 0}, FLAGS_PLAIN, elements<flaps_lamp>);

constexpr MOUSERECT generator_mouse[] = {gauge_area(), host_tooltip(12338), end_area(), end_list()};
constexpr MOUSERECT gear_mouse[] = {gauge_area(), tooltip("Gear down light"), end_area(),
                                    end_list()};
constexpr MOUSERECT dive_brake_mouse[] = {
    gauge_area(), tooltip("Dive brake deployed warning light"), end_area(), end_list()};
constexpr MOUSERECT tail_hook_mouse[] = {gauge_area(), tooltip("Tail hook extended warning light"),
                                         end_area(), end_list()};
constexpr MOUSERECT flaps_mouse[] = {gauge_area(), tooltip("Flaps extended warning light"),
                                     end_area(), end_list()};
}  // namespace lamp_parts

constinit const GAUGEHDR generator_light = gauge_header(
    "Generator_Light", 30, elements<lamp_parts::generator_face>, lamp_parts::generator_mouse);
constinit const GAUGEHDR gear_warning_light =
    gauge_header("Gear_Warning_Light", 40, elements<lamp_parts::gear_face>, lamp_parts::gear_mouse);
constinit const GAUGEHDR dive_brake_warning_light =
    gauge_header("Dive_Brake_Warning_Light", 40, elements<lamp_parts::dive_brake_face>,
                 lamp_parts::dive_brake_mouse);
constinit const GAUGEHDR tail_hook_warning_light =
    gauge_header("Tail_Hook_Warning_Light", 40, elements<lamp_parts::tail_hook_face>,
                 lamp_parts::tail_hook_mouse);
// Only the face is listed, as it brings its lamp along; no service callback is given, since the
// lamps keep no state and make no sound.
constinit const GAUGEHDR flaps_warning_light = gauge_header(
    "Flaps_Warning_Light", 80, elements<lamp_parts::flaps_face>, lamp_parts::flaps_mouse);

}  // namespace orvalen
