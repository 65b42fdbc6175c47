// The ADF receiver and the transponder, on the faceplate design of the COM and NAV sets: digit
// drums of the host's value, a knob per digit whose halves send the host's digit steps, a main
// switch and lamp, and the click. The ADF adds the ident switch of its identifier audio; the
// transponder's IDENT button only clicks.
#include <cmath>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "frame/maths.h"
#include "zandrel_instr/gauges.h"
#include "zandrel_instr/radio_faceplate.h"
#include "zandrel_instr/radio_state.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace {

// A number's digit at a place (1, 10, 100, 1000); the highest place keeps what lies above it.
double digit_at(double number, double place) {
  const double below = number - 10 * place * gauge::maths::floor(number / (10 * place));
  return gauge::maths::floor(below / place);
}
double from_place(double number, double place) { return gauge::maths::floor(number / place); }

}  // namespace

// Old_ADF: whole kilohertz from 0 to 1999 on three drums and a thousands digit.
namespace adf_parts {

constexpr std::uint32_t FREQUENCY = 16;  // hundreds, tens and units of kHz as BCD
constexpr std::uint32_t EXTENSION = 18;  // 256 or more: a thousands digit of 1
constexpr std::uint32_t IDENT_STATE = 880;
constexpr radio::IdentAudio IDENT = {65836, 65841};
constexpr std::uint32_t HUNDREDS_DOWN = 65666, HUNDREDS_UP = 65648;
constexpr std::uint32_t TENS_DOWN = 65667, TENS_UP = 65649;
constexpr std::uint32_t UNITS_DOWN = 65668, UNITS_UP = 65650;

radio::ClickSound sound;
extern const ELEMENT_MOVING_IMAGE units_drum_layer;
extern const ELEMENT_MOVING_IMAGE tens_drum_layer;
extern const ELEMENT_MOVING_IMAGE hundreds_drum_layer;
extern const ELEMENT_ICON thousands;
extern const ELEMENT_NEEDLE hundreds;
extern const ELEMENT_NEEDLE tens;
extern const ELEMENT_NEEDLE units;
extern const ELEMENT_ICON ident_switch;
extern const ELEMENT_ICON power_lamp;
extern const ELEMENT_ICON main_switch;

// Read from the words' integer members, which the host fills (0 for what is no number or past
// 32 bits). A word past 0xFFF adds its upper digits to the hundreds.
double read_frequency() {
  const std::uint32_t v = looked_up_var(FREQUENCY).bits;
  const std::uint32_t e = looked_up_var(EXTENSION).bits;
  return 1000.0 * (e >= 256 ? 1 : 0) + 100.0 * (v / 256) + 10.0 * ((v % 256) / 16) + (v % 16);
}

// Every digit reads the host afresh and keeps what it read; the drums light with the set.
double refreshed() { return adf.frequency = read_frequency(); }
double lit(ELEMENT_HEADER& element, double digit) {
  radio::light_with_power(element, adf.main_switch);
  return digit;
}

double FSAPI units_drum(ELEMENT_MOVING_IMAGE* drum) {
  return lit(drum->header, digit_at(refreshed(), 1));
}
double FSAPI tens_drum(ELEMENT_MOVING_IMAGE* drum) {
  return lit(drum->header, digit_at(refreshed(), 10));
}
double FSAPI hundreds_drum(ELEMENT_MOVING_IMAGE* drum) {
  return lit(drum->header, digit_at(refreshed(), 100));
}
double FSAPI thousands_digit(ELEMENT_ICON* digit) {
  return lit(digit->header, from_place(refreshed(), 1000));
}
// The hundreds knob counts the hundreds from 0 to 19, thousands included.
double FSAPI hundreds_knob(ELEMENT_NEEDLE*) { return from_place(refreshed(), 100); }
double FSAPI tens_knob(ELEMENT_NEEDLE*) { return digit_at(refreshed(), 10); }
double FSAPI units_knob(ELEMENT_NEEDLE*) { return digit_at(refreshed(), 1); }

double FSAPI ident_switch_picture(ELEMENT_ICON*) {
  return radio::ident_switch_picture(adf.main_switch, adf.ident_switch, IDENT);
}
double FSAPI main_switch_picture(ELEMENT_ICON*) {
  return radio::main_switch_picture(adf.main_switch, adf.ident_switch, IDENT);
}
double FSAPI lamp(ELEMENT_ICON*) { return adf.main_switch ? 1 : 0; }

// Switching off sends nothing of itself: the main switch's picture silences the identifier.
constexpr auto main_switch_off = radio::switch_click<adf.main_switch, sound, false>;
constexpr auto main_switch_on = radio::switch_click<adf.main_switch, sound, true>;
constexpr auto ident_switch_off = radio::switch_click<adf.ident_switch, sound, false>;
constexpr auto ident_switch_on = radio::switch_click<adf.ident_switch, sound, true>;

// The tens and units turn round in the host without limit.
template <std::uint32_t Event>
std::int32_t FSAPI step(MOUSE_CLICK*, std::uint32_t) {
  if (adf.main_switch) trigger_key_event(Event);
  return 0;
}

// The hundreds stop at the receiver's band, 200 to 1699 kHz: judged on the frequency as last
// shown, without reading the host.
std::int32_t FSAPI hundreds_up(MOUSE_CLICK*, std::uint32_t) {
  if (!adf.main_switch) return 0;
  const double t = from_place(adf.frequency, 1000);
  const double h = digit_at(adf.frequency, 100);
  if (t == 0) trigger_key_event(HUNDREDS_UP);
  if (t == 1 && h < 6) trigger_key_event(HUNDREDS_UP);
  return 0;
}
std::int32_t FSAPI hundreds_down(MOUSE_CLICK*, std::uint32_t) {
  if (!adf.main_switch) return 0;
  const double t = from_place(adf.frequency, 1000);
  const double h = digit_at(adf.frequency, 100);
  if (t == 1) trigger_key_event(HUNDREDS_DOWN);
  if (t == 0 && h > 1) trigger_key_event(HUNDREDS_DOWN);
  return 0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  if (service == SERVICE_PRE_INSTALL) {
    adf.main_switch = false;
    adf.ident_switch = false;
    trigger_key_event(IDENT.off);
  } else if (service == SERVICE_PRE_UPDATE) {
    adf.frequency = read_frequency();
  }
  sound.on_service(service, extra, radio::WAVE_CLICK);
}

// The knobs turn 36 degrees a step: straight up at 0, straight down at 5.
constexpr NONLINEARITY hundreds_table[] = {{{98, 60}, 0}, {{98, 90}, 5}};
constexpr NONLINEARITY tens_table[] = {{{150, 60}, 0}, {{150, 90}, 5}};
constexpr NONLINEARITY units_table[] = {{{202, 60}, 0}, {{202, 90}, 5}};

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(280, {0, 0}, FLAGS_PLAIN, elements<units_drum_layer>);
constinit const ELEMENT_MOVING_IMAGE units_drum_layer = radio::digit_drum(
    320, {168, 21}, token(FREQUENCY), 10, units_drum, failure<20, 3>, elements<tens_drum_layer>);
constinit const ELEMENT_MOVING_IMAGE tens_drum_layer = radio::digit_drum(
    320, {150, 21}, no_token, 10, tens_drum, failure<20, 3>, elements<hundreds_drum_layer>);
constinit const ELEMENT_MOVING_IMAGE hundreds_drum_layer = radio::digit_drum(
    320, {132, 21}, token(FREQUENCY), 10, hundreds_drum, failure<20, 3>, elements<thousands>);
constinit const ELEMENT_ICON thousands = icon(
    360, {114, 21}, FLAGS_MOVING, no_token, thousands_digit, 2, elements<hundreds>, failure<20, 3>);
constinit const ELEMENT_NEEDLE hundreds = radio::tuning_knob(
    310, {98, 75}, token(FREQUENCY), hundreds_knob, hundreds_table, elements<tens>);
constinit const ELEMENT_NEEDLE tens =
    radio::tuning_knob(300, {150, 75}, token(FREQUENCY), tens_knob, tens_table, elements<units>);
constinit const ELEMENT_NEEDLE units = radio::tuning_knob(
    290, {202, 75}, token(FREQUENCY), units_knob, units_table, elements<ident_switch>);
constinit const ELEMENT_ICON ident_switch = icon(350, {190, 105}, FLAGS_PLAIN, token(IDENT_STATE),
                                                 ident_switch_picture, 2, elements<power_lamp>);
constinit const ELEMENT_ICON power_lamp =
    icon(340, {119, 123}, FLAGS_BRIGHT, no_token, lamp, 2, elements<main_switch>, failure<20, 3>);
constinit const ELEMENT_ICON main_switch =
    icon(330, {30, 105}, FLAGS_PLAIN, no_token, main_switch_picture, 2);

// The knobs' halves stand under the gauge-wide parent, in faceplate pixels.
constexpr MOUSERECT mouse[] = {
    gauge_area(42761),
    host_tooltip(12656),
    click_callback({10, 126, 20, 10}, CURSOR_HAND, LEFT, main_switch_off),
    click_callback({10, 95, 20, 10}, CURSOR_HAND, LEFT, main_switch_on),
    area({114, 21, 72, 28}, 43606),  // the display
    end_area(),
    area({83, 60, 90, 30}, 43605),  // the knobs
    end_area(),
    click_callback({187, 60, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, step<UNITS_DOWN>),
    click_callback({202, 60, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, step<UNITS_UP>),
    click_callback({135, 60, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, step<TENS_DOWN>),
    click_callback({150, 60, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, step<TENS_UP>),
    click_callback({83, 60, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, hundreds_down),
    click_callback({98, 60, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, hundreds_up),
    area({190, 105, 30, 30}, 43607),  // the ident switch
    end_area(),
    click_callback({170, 101, 20, 10}, CURSOR_HAND, LEFT, ident_switch_off),
    click_callback({195, 95, 20, 10}, CURSOR_HAND, LEFT, ident_switch_on),
    end_area(),
    end_list(),
};

}  // namespace adf_parts

constinit const GAUGEHDR old_adf =
    gauge_header("Old_ADF", 100, elements<adf_parts::face>, adf_parts::mouse, adf_parts::callback);

// Old_XPDR: a four-digit code, each digit 0 to 7 in the host, on four drums with a knob each.
namespace xpdr_parts {

constexpr std::uint32_t CODE = 38;  // four BCD digits

radio::ClickSound sound;
extern const ELEMENT_NEEDLE units_knob;
extern const ELEMENT_NEEDLE tens_knob;
extern const ELEMENT_NEEDLE hundreds_knob;
extern const ELEMENT_NEEDLE thousands_knob;
extern const ELEMENT_MOVING_IMAGE units_drum;
extern const ELEMENT_MOVING_IMAGE tens_drum;
extern const ELEMENT_MOVING_IMAGE hundreds_drum;
extern const ELEMENT_MOVING_IMAGE thousands_drum;
extern const ELEMENT_ICON ident;
extern const ELEMENT_ICON power_lamp;
extern const ELEMENT_ICON main_switch;

double read_code() {
  const std::uint32_t v = looked_up_var(CODE).bits;
  return 1000.0 * (v / 4096) + 100.0 * ((v % 4096) / 256) + 10.0 * ((v % 256) / 16) + (v % 16);
}
double refreshed() { return transponder.code = read_code(); }

// A drum and the knob of its digit show the same; only the drum lights with the set.
template <int Place>
double FSAPI drum(ELEMENT_MOVING_IMAGE* drum) {
  radio::light_with_power(drum->header, transponder.main_switch);
  return Place == 1000 ? from_place(refreshed(), 1000) : digit_at(refreshed(), Place);
}
template <int Place>
double FSAPI knob(ELEMENT_NEEDLE*) {
  return Place == 1000 ? from_place(refreshed(), 1000) : digit_at(refreshed(), Place);
}

double FSAPI ident_button(ELEMENT_ICON*) { return 0; }
double FSAPI lamp(ELEMENT_ICON*) { return radio::power_lamp(transponder.main_switch); }
double FSAPI main_switch_picture(ELEMENT_ICON*) { return transponder.main_switch ? 1 : 0; }

// The host turns each digit round 0 to 7; the knobs send without a limit and read nothing.
template <std::uint32_t Event>
std::int32_t FSAPI step(MOUSE_CLICK*, std::uint32_t) {
  if (transponder.main_switch) trigger_key_event(Event);
  return 0;
}

constexpr auto main_switch_off = radio::switch_click<transponder.main_switch, sound, false>;
constexpr auto main_switch_on = radio::switch_click<transponder.main_switch, sound, true>;
// The IDENT button clicks, on or off; the host is told nothing.
std::int32_t FSAPI ident_click(MOUSE_CLICK*, std::uint32_t) {
  sound.play();
  return 0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  if (service == SERVICE_PRE_INSTALL) {
    transponder.main_switch = false;
  } else if (service == SERVICE_PRE_UPDATE) {
    transponder.code = read_code();
  }
  sound.on_service(service, extra, radio::WAVE_CLICK);
}

// One table for the four knobs.
constexpr NONLINEARITY knob_table[] = {{{88, 60}, 0}, {{88, 90}, 8}};

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1000, {0, 0}, FLAGS_PLAIN, elements<units_knob>);
constinit const ELEMENT_NEEDLE units_knob =
    radio::tuning_knob(1050, {211, 75}, no_token, knob<1>, knob_table, elements<tens_knob>);
constinit const ELEMENT_NEEDLE tens_knob =
    radio::tuning_knob(1050, {170, 75}, no_token, knob<10>, knob_table, elements<hundreds_knob>);
constinit const ELEMENT_NEEDLE hundreds_knob =
    radio::tuning_knob(1050, {129, 75}, no_token, knob<100>, knob_table, elements<thousands_knob>);
constinit const ELEMENT_NEEDLE thousands_knob =
    radio::tuning_knob(1050, {88, 75}, no_token, knob<1000>, knob_table, elements<units_drum>);
constinit const ELEMENT_MOVING_IMAGE units_drum = radio::digit_drum(
    1010, {168, 21}, token(CODE), 10, drum<1>, failure<20, 3>, elements<tens_drum>);
constinit const ELEMENT_MOVING_IMAGE tens_drum = radio::digit_drum(
    1010, {150, 21}, no_token, 10, drum<10>, failure<20, 3>, elements<hundreds_drum>);
constinit const ELEMENT_MOVING_IMAGE hundreds_drum = radio::digit_drum(
    1010, {132, 21}, token(CODE), 10, drum<100>, failure<20, 3>, elements<thousands_drum>);
constinit const ELEMENT_MOVING_IMAGE thousands_drum = radio::digit_drum(
    1010, {114, 21}, token(CODE), 10, drum<1000>, failure<20, 3>, elements<ident>);
constinit const ELEMENT_ICON ident = icon(1040, {190, 105}, FLAGS_PLAIN, no_token, ident_button, 2,
                                          elements<power_lamp>, failure<20, 3>);
constinit const ELEMENT_ICON power_lamp =
    icon(1030, {119, 123}, FLAGS_BRIGHT, no_token, lamp, 1, elements<main_switch>, failure<20, 3>);
constinit const ELEMENT_ICON main_switch =
    icon(1020, {30, 105}, FLAGS_PLAIN, no_token, main_switch_picture, 2, nullptr, failure<20, 3>);

constexpr MOUSERECT mouse[] = {
    gauge_area(42762),
    click_callback({10, 126, 20, 10}, CURSOR_HAND, LEFT, main_switch_off),
    click_callback({10, 95, 20, 10}, CURSOR_HAND, LEFT, main_switch_on),
    area({114, 21, 72, 28}, 43618),  // the display
    end_area(),
    area({114, 21, 72, 28}, 43618),  // and again
    end_area(),
    click_callback({73, 60, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, step<66455>),
    click_callback({88, 60, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, step<65651>),
    click_callback({114, 60, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, step<66456>),
    click_callback({129, 60, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, step<65652>),
    click_callback({155, 60, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, step<66457>),
    click_callback({170, 60, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, step<65653>),
    click_callback({196, 60, 15, 30}, CURSOR_DOWN_ARROW, LEFT_REPEAT, step<66458>),
    click_callback({211, 60, 15, 30}, CURSOR_UP_ARROW, LEFT_REPEAT, step<65654>),
    area({190, 105, 20, 10}),  // the IDENT button
    click_callback({0, 0, 20, 10}, CURSOR_HAND, LEFT, ident_click),
    end_area(),
    end_area(),
    end_list(),
};

}  // namespace xpdr_parts

constinit const GAUGEHDR old_xpdr = gauge_header("Old_XPDR", 100, elements<xpdr_parts::face>,
                                                 xpdr_parts::mouse, xpdr_parts::callback);

}  // namespace zandrel
