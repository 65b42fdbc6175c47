// The COM and NAV faceplates: one design, six members. Each shows the host's frequency on a row
// of drums behind a fixed leading one, turns a megahertz and a hundredths knob with it, steps the
// host's radio by key events when a knob half is clicked, and has a main switch with its lamp;
// the NAV faceplates add the ident switch that drives the host's station identifier audio. Two
// faceplates of one radio (Old_COM and Old_COM1, Old_NAV and Old_NAV1) share that radio's
// switches and readings; each faceplate has its own click.
#include <array>
#include <cmath>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "instruments/radio_frequency.h"
#include "zandrel_instr/gauges.h"
#include "zandrel_instr/radio_faceplate.h"
#include "zandrel_instr/radio_state.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace {

// A receiver as the host keeps it: the token of its frequency word, its band, and the events
// that step it. A set without an ident switch has no identifier events (both 0).
struct Receiver {
  FrequencyRadio* state;
  std::uint32_t frequency_token;
  bool com;            // the COM band table, else the NAV one
  double lowest_mhz;   // a megahertz step down is refused at this or below
  double highest_mhz;  // and one up at this or above
  std::uint32_t mhz_down;
  std::uint32_t mhz_up;
  std::uint32_t hundredths_down;
  std::uint32_t hundredths_up;
  radio::IdentAudio ident;
};

constexpr Receiver COM1 = {&com1, 23, true, 118, 135, 65636, 65637, 65638, 65639, {0, 0}};
// The second COM's hundredths-up event is 66440, not 66439: the host's numbering.
constexpr Receiver COM2 = {&com2, 870, true, 118, 135, 66436, 66437, 66438, 66440, {0, 0}};
constexpr Receiver NAV1 = {&nav1, 24, false, 108, 117, 65640, 65641, 65642, 65643, {65832, 65837}};
constexpr Receiver NAV2 = {&nav2, 27, false, 108, 117, 65644, 65645, 65646, 65647, {65833, 65838}};

// The word's integer member, which the host fills (0 for what is no number or past 32 bits).
double read_mhz(const Receiver& r) {
  const std::uint32_t word = looked_up_var(r.frequency_token).bits;
  return r.com ? instruments::bcd_megahertz(word, instruments::COM_BANDS)
               : instruments::bcd_megahertz(word, instruments::NAV_BANDS);
}
double read_hundredths(const Receiver& r) {
  return instruments::bcd_hundredths(looked_up_var(r.frequency_token).bits);
}

// One faceplate's pictures, help ids, and what switching it off does beyond the switch: send an
// event (0: none), and whether the ident switch falls off with it.
struct Drums {
  std::int32_t hundredths;
  std::int32_t tenths;
  std::int32_t units;
  std::int32_t tens;
  double tens_maximum;  // the tens strip's last cell: 3 (COM, 10 to 30) or 1 (NAV)
  std::int32_t leading_one;
};
struct Knobs {
  std::int32_t hundredths;
  std::int32_t mhz;
  const NONLINEARITY* mhz_table;  // two points
};
struct Switches {
  std::int32_t ident_or_plate;  // the ident switch (NAV), or a fixed plate (COM)
  std::int32_t main_switch;
  std::int32_t lamp;
};
struct HelpIds {
  std::uint32_t gauge;
  std::uint32_t display;
  std::uint32_t knobs;
};
struct SwitchingOff {
  std::uint32_t event = 0;
  bool clears_ident = false;
};
struct Faceplate {
  const char* name;
  const Receiver* receiver;
  std::int32_t face;
  Drums drums;
  Knobs knobs;
  Switches switches;
  HelpIds help;
  SwitchingOff switching_off;
};

// The knobs turn 45 degrees per megahertz, straight up at the band's bottom and straight down 4
// MHz on; the hundredths knob's table is the same on every faceplate.
constexpr NONLINEARITY COM_MHZ_TABLE[] = {{{98, 46}, 118}, {{98, 106}, 122}};
constexpr NONLINEARITY NAV_MHZ_TABLE[] = {{{98, 46}, 108}, {{98, 106}, 112}};
constexpr NONLINEARITY HUNDREDTHS_TABLE[] = {{{98, 46}, 0}, {{98, 106}, 50}};

template <const Faceplate& F>
struct RadioFaceplate {
  static constexpr const Receiver& receiver = *F.receiver;
  static constexpr bool has_ident = receiver.ident.on != 0;
  static inline radio::ClickSound sound;

  static FrequencyRadio& state() { return *receiver.state; }

  static double lit(ELEMENT_HEADER& element, double digit) {
    radio::light_with_power(element, state().main_switch);
    return digit;
  }
  static double FSAPI hundredths_digit(ELEMENT_MOVING_IMAGE* drum) {
    return lit(drum->header, instruments::hundredths_digit(state().hundredths));
  }
  static double FSAPI tenths_digit(ELEMENT_MOVING_IMAGE* drum) {
    return lit(drum->header, instruments::tenths_digit(state().hundredths));
  }
  static double FSAPI units_digit(ELEMENT_MOVING_IMAGE* drum) {
    return lit(drum->header, instruments::megahertz_units_digit(state().mhz));
  }
  static double FSAPI tens_digit(ELEMENT_MOVING_IMAGE* drum) {
    return lit(drum->header, instruments::megahertz_tens_digit(state().mhz));
  }
  static double FSAPI leading_one(ELEMENT_ICON* digit) { return lit(digit->header, 0); }
  static double FSAPI hundredths_knob(ELEMENT_NEEDLE*) { return state().hundredths; }
  static double FSAPI mhz_knob(ELEMENT_NEEDLE*) { return state().mhz; }

  static double FSAPI main_switch_picture(ELEMENT_ICON*) {
    if constexpr (has_ident) {
      return radio::main_switch_picture(state().main_switch, state().ident_switch, receiver.ident);
    }
    return state().main_switch ? 1 : 0;
  }
  static double FSAPI ident_switch_picture(ELEMENT_ICON*) {
    return radio::ident_switch_picture(state().main_switch, state().ident_switch, receiver.ident);
  }
  static double FSAPI power_lamp(ELEMENT_ICON*) { return radio::power_lamp(state().main_switch); }

  // The knobs read the host afresh and keep what they read, also while the set is off.
  static std::int32_t FSAPI mhz_down(MOUSE_CLICK*, std::uint32_t) {
    state().mhz = read_mhz(receiver);
    if (state().mhz > receiver.lowest_mhz && state().main_switch) {
      trigger_key_event(receiver.mhz_down);
    }
    return 0;
  }
  static std::int32_t FSAPI mhz_up(MOUSE_CLICK*, std::uint32_t) {
    state().mhz = read_mhz(receiver);
    if (state().mhz < receiver.highest_mhz && state().main_switch) {
      trigger_key_event(receiver.mhz_up);
    }
    return 0;
  }
  // The hundredths wrap in the host; the knob has no end stop.
  static std::int32_t FSAPI hundredths_down(MOUSE_CLICK*, std::uint32_t) {
    state().hundredths = read_hundredths(receiver);
    if (state().main_switch) trigger_key_event(receiver.hundredths_down);
    return 0;
  }
  static std::int32_t FSAPI hundredths_up(MOUSE_CLICK*, std::uint32_t) {
    state().hundredths = read_hundredths(receiver);
    if (state().main_switch) trigger_key_event(receiver.hundredths_up);
    return 0;
  }

  static constexpr auto main_switch_on =
      radio::switch_click<receiver.state->main_switch, sound, true>;
  static std::int32_t FSAPI main_switch_off(MOUSE_CLICK*, std::uint32_t) {
    if (!radio::throw_switch(state().main_switch, false, sound)) return 0;
    if (F.switching_off.clears_ident) state().ident_switch = false;
    if (F.switching_off.event != 0) trigger_key_event(F.switching_off.event);
    return 0;
  }
  static constexpr auto ident_switch_on =
      radio::switch_click<receiver.state->ident_switch, sound, true>;
  static constexpr auto ident_switch_off =
      radio::switch_click<receiver.state->ident_switch, sound, false>;

  // Installing any faceplate of a radio switches that radio off, whatever its other faceplate
  // shows; the pilot switches it on again.
  static void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
    if (service == SERVICE_PRE_INSTALL) {
      state().main_switch = false;
      if constexpr (has_ident) {
        state().ident_switch = false;
        trigger_key_event(receiver.ident.off);
      }
    } else if (service == SERVICE_PRE_UPDATE) {
      state().mhz = read_mhz(receiver);
      state().hundredths = read_hundredths(receiver);
    }
    sound.on_service(service, extra, radio::WAVE_CLICK);
  }

  static constexpr ELEMENT_ICON leading_one_icon(const ELEMENT_HEADER* const* above) {
    ELEMENT_ICON digit = icon(F.drums.leading_one, {106, 18}, FLAGS_MOVING, no_token, leading_one,
                              1, above, failure<21, 3>);
    digit.scale = 0;
    return digit;
  }
  static constexpr ELEMENT_ICON layer_9(const ELEMENT_HEADER* const* above) {
    if constexpr (has_ident) {
      return icon(F.switches.ident_or_plate, {190, 105}, FLAGS_PLAIN, no_token,
                  ident_switch_picture, 2, above, failure<21, 3>);
    }
    return icon(F.switches.ident_or_plate, {190, 105}, FLAGS_PLAIN, no_token, nullptr, 2, above);
  }

  // The layers, each the only child of the one below it; declared from the top layer down.
  static constexpr ELEMENT_ICON lamp = icon(F.switches.lamp, {119, 123}, FLAGS_BRIGHT, no_token,
                                            power_lamp, 1, nullptr, failure<21, 3>);
  static constexpr ELEMENT_ICON main_switch =
      icon(F.switches.main_switch, {30, 105}, FLAGS_PLAIN, no_token, main_switch_picture, 2,
           elements<lamp>);
  static constexpr ELEMENT_ICON ident_or_plate = layer_9(elements<main_switch>);
  static constexpr ELEMENT_NEEDLE megahertz = radio::tuning_knob(
      F.knobs.mhz, {98, 76}, no_token, mhz_knob, F.knobs.mhz_table, elements<ident_or_plate>);
  static constexpr ELEMENT_NEEDLE hundredths =
      radio::tuning_knob(F.knobs.hundredths, {202, 76}, no_token, hundredths_knob, HUNDREDTHS_TABLE,
                         elements<megahertz>);
  static constexpr ELEMENT_ICON one = leading_one_icon(elements<hundredths>);
  static constexpr ELEMENT_MOVING_IMAGE tens =
      radio::digit_drum(F.drums.tens, {124, 18}, no_token, F.drums.tens_maximum, tens_digit,
                        failure<21, 3>, elements<one>);
  static constexpr ELEMENT_MOVING_IMAGE units = radio::digit_drum(
      F.drums.units, {142, 18}, no_token, 10, units_digit, failure<21, 3>, elements<tens>);
  static constexpr ELEMENT_MOVING_IMAGE tenths = radio::digit_drum(
      F.drums.tenths, {160, 18}, no_token, 10, tenths_digit, failure<21, 3>, elements<units>);
  static constexpr ELEMENT_MOVING_IMAGE hundredths_drum =
      radio::digit_drum(F.drums.hundredths, {178, 18}, no_token, 10, hundredths_digit,
                        failure<21, 3>, elements<tenths>);
  static constexpr ELEMENT_STATIC_IMAGE face =
      static_image(F.face, {0, 0}, FLAGS_PLAIN, elements<hundredths_drum>);

  // The knobs keep their halves inside their help areas; the switches' areas are the gauge's.
  static constexpr std::array<MOUSERECT, 17> mouse_list() {
    std::array<MOUSERECT, 17> list = {
        gauge_area(F.help.gauge),
        area({106, 18, 90, 28}, F.help.display),
        end_area(),
        area({83, 61, 30, 30}, F.help.knobs),
        click_callback({0, 0, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, mhz_down),
        click_callback({15, 0, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, mhz_up),
        end_area(),
        area({187, 61, 30, 30}, F.help.knobs),
        click_callback({0, 0, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, hundredths_down),
        click_callback({15, 0, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, hundredths_up),
        end_area(),
        click_callback({10, 126, 20, 20}, CURSOR_HAND, LEFT, main_switch_off),
        click_callback({10, 95, 20, 20}, CURSOR_HAND, LEFT, main_switch_on),
    };
    std::size_t next = 13;
    if (has_ident) {
      list[next++] = click_callback({170, 113, 20, 10}, CURSOR_HAND, LEFT, ident_switch_off);
      list[next++] = click_callback({195, 95, 20, 10}, CURSOR_HAND, LEFT, ident_switch_on);
    }
    list[next++] = end_area();
    while (next < list.size()) list[next++] = end_list();
    return list;
  }
  static constexpr std::array<MOUSERECT, 17> mouse = mouse_list();

  static constexpr GAUGEHDR header() {
    return gauge_header(F.name, 100, elements<face>, mouse.data(), callback);
  }
};

constexpr Drums COM_DRUMS = {450, 420, 420, 430, 3, 440};
constexpr Drums NAV_DRUMS = {1100, 1100, 1100, 1110, 1, 1120};
constexpr Knobs COM_KNOBS = {410, 400, COM_MHZ_TABLE};
constexpr Knobs NAV_KNOBS = {1090, 1080, NAV_MHZ_TABLE};
constexpr Switches COM_SWITCHES = {490, 460, 470};
constexpr Switches NAV_SWITCHES = {1140, 1130, 1150};

// The members. Old_COM1 is the first COM under another title; switching it off also silences
// the first NAV's identifier. The first NAV keeps its ident setting when switched off, the
// second forgets it.
constexpr Faceplate OLD_COM = {
    "Old_COM", &COM1, 380, COM_DRUMS, COM_KNOBS, COM_SWITCHES, {42753, 42769, 42768}, {}};
constexpr Faceplate OLD_COM1 = {
    "Old_COM1", &COM1, 390, COM_DRUMS, COM_KNOBS, COM_SWITCHES, {42753, 42769, 42768}, {65832}};
constexpr Faceplate OLD_COM2 = {
    "Old_COM2", &COM2, 480, COM_DRUMS, COM_KNOBS, COM_SWITCHES, {42753, 42769, 42768}, {}};
constexpr Faceplate OLD_NAV = {
    "Old_NAV", &NAV1, 1060, NAV_DRUMS, NAV_KNOBS, NAV_SWITCHES, {42752, 42773, 42772}, {65832}};
constexpr Faceplate OLD_NAV1 = {
    "Old_NAV1", &NAV1, 1070, NAV_DRUMS, NAV_KNOBS, NAV_SWITCHES, {42752, 42773, 42772}, {65832}};
constexpr Faceplate OLD_NAV2 = {
    "Old_NAV2",   &NAV2, 1160, NAV_DRUMS, NAV_KNOBS, NAV_SWITCHES, {42754, 42775, 42774},
    {65833, true}};

}  // namespace

constinit const GAUGEHDR old_com = RadioFaceplate<OLD_COM>::header();
constinit const GAUGEHDR old_com1 = RadioFaceplate<OLD_COM1>::header();
constinit const GAUGEHDR old_com2 = RadioFaceplate<OLD_COM2>::header();
constinit const GAUGEHDR old_nav = RadioFaceplate<OLD_NAV>::header();
constinit const GAUGEHDR old_nav1 = RadioFaceplate<OLD_NAV1>::header();
constinit const GAUGEHDR old_nav2 = RadioFaceplate<OLD_NAV2>::header();

}  // namespace zandrel
