// The COM and NAV radios. The host owns the frequencies: the radios read them as radio BCD
// (tokens 23 and 24) and step them with key events. Power and the NAV identifier tone are the
// module's own switches: they gate the displays and the knobs and drive the identifier audio,
// but never switch the host's radios off.
#include <cmath>

#include "frame/declare.h"
#include "frame/fixed_text.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "instruments/radio_frequency.h"
#include "orvalen_instr/click_sound.h"
#include "orvalen_instr/gauges.h"
#include "orvalen_instr/radio_controls.h"
#include "orvalen_instr/radio_state.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

namespace {

// What the COM and NAV show, decoded from the host at every update, and the COM's own knob
// picture and readout light.
double com_mhz = 0;
double com_hundredths = 0;
double com_frequency = 0;
double com_knob_angle = 0;
int com_display_timer = 0;
double nav_mhz = 0;
double nav_hundredths = 0;

constexpr std::uint32_t COM_FREQUENCY = 23;
constexpr std::uint32_t NAV_FREQUENCY = 24;

constexpr std::uint32_t COM_FRACTION_DOWN = 66434;
constexpr std::uint32_t COM_FRACTION_UP = 66435;
constexpr std::uint32_t COM_MHZ_DOWN = 65636;
constexpr std::uint32_t COM_MHZ_UP = 65637;
constexpr std::uint32_t NAV_MHZ_DOWN = 65640;
constexpr std::uint32_t NAV_MHZ_UP = 65641;
constexpr std::uint32_t NAV_FRACTION_DOWN = 65642;
constexpr std::uint32_t NAV_FRACTION_UP = 65643;
constexpr std::uint32_t NAV_IDENT_ON = 65837;
constexpr std::uint32_t NAV_IDENT_OFF = 65832;

constexpr std::uint32_t WAVE_COM = 30;
constexpr std::uint32_t WAVE_NAV = 10;

using instruments::COM_BANDS;
using instruments::NAV_BANDS;

template <std::size_t N>
void decode(std::uint32_t word, const instruments::FrequencyBand (&bands)[N], double* megahertz,
            double* hundredths) {
  if (megahertz != nullptr) *megahertz = instruments::bcd_megahertz(word, bands);
  if (hundredths != nullptr) *hundredths = instruments::bcd_hundredths(word);
}

// The frequency's last digit: the hundredths of a 25 kHz channel end in 2 or 7 and stand for
// .x25 and .x75.
double last_digit(double hundredths) { return instruments::hundredths_digit(hundredths); }

}  // namespace

// COM: a text readout that lights for 60 updates after a click on it, a knob whose halves step
// the fraction (left click) or the megahertz (right click), the main switch and its lamp.
namespace com_parts {
ClickSound sound;

// The frequency as the pilot reads it: 118.02 is 118.025. Counted in whole kilohertz and divided
// once: the double nearest the frequency.
double shown_frequency() {
  const double digit = last_digit(com_hundredths);
  const double quarter = digit == 2 || digit == 7 ? 5 : 0;
  com_frequency = (com_mhz * 1000 + com_hundredths * 10 + quarter) / 1000;
  return com_frequency;
}

double FSAPI knob_angle(ELEMENT_SPRITE*) { return com_knob_angle; }

double FSAPI switch_position(ELEMENT_ICON*) { return com_power ? 1 : 0; }

double FSAPI readout(ELEMENT_STRING* text) {
  const double frequency = shown_frequency();
  if (text->text != nullptr && text->text_capacity > 0) {
    gauge::format_fixed(text->text, text->text_capacity, frequency, 7, 3);
  }
  radio::light_readout(text->header, com_power, com_display_timer);
  return 0;
}

double FSAPI power_lamp(ELEMENT_ICON*) { return radio::lamp(com_power); }

double FSAPI frequency_argument(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return shown_frequency();
}
const char* FSAPI power_word(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return radio::on_off(com_power);
}

// The knob stays inside 118.000 to 135.975; the picture turns only with a step sent.
std::int32_t FSAPI knob_left(MOUSE_CLICK*, std::uint32_t flags) {
  if (!com_power) return 0;
  if ((flags & CLICK_LEFT) != 0) {
    if (com_frequency > 118.0) {
      trigger_key_event(COM_FRACTION_DOWN);
      com_knob_angle -= 30;
    }
  } else if ((flags & CLICK_RIGHT) != 0) {
    if (com_mhz > 118) {
      trigger_key_event(COM_MHZ_DOWN);
      com_knob_angle -= 90;
    }
  }
  return 0;
}

std::int32_t FSAPI knob_right(MOUSE_CLICK*, std::uint32_t flags) {
  if (!com_power) return 0;
  if ((flags & CLICK_LEFT) != 0) {
    if (com_frequency < 135.97) {
      trigger_key_event(COM_FRACTION_UP);
      com_knob_angle += 30;
    }
  } else if ((flags & CLICK_RIGHT) != 0) {
    if (com_mhz <= 134) {
      trigger_key_event(COM_MHZ_UP);
      com_knob_angle += 90;
    }
  }
  return 0;
}

std::int32_t FSAPI readout_button(MOUSE_CLICK*, std::uint32_t) {
  if (!com_power) return 0;
  com_display_timer = radio::READOUT_LIT_UPDATES;
  sound.play();
  return 0;
}

// The main switch works whether the set is on or off: it is how the set comes on.
std::int32_t FSAPI main_switch(MOUSE_CLICK*, std::uint32_t) {
  radio::throw_main_switch(com_power, radio::bus_voltage(), sound);
  return 0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  if (service == SERVICE_PRE_UPDATE) {
    decode(looked_up_var(COM_FREQUENCY).bits, COM_BANDS, &com_mhz, &com_hundredths);
    com_frequency = (com_mhz * 100 + com_hundredths) / 100;
  }
  sound.on_service(service, extra, WAVE_COM);
}

constinit const ELEMENT_SPRITE knob = {
    .header = layer(ElementKind::sprite, 1120, {132, 14}, FLAGS_MOVING),
    .x = {no_token, 1},
    .x_callback = nullptr,
    .y = {no_token, 1},
    .y_callback = nullptr,
    .rotation = {no_token, -1},
    .rotation_callback = knob_angle,
    .texture_center = {181, 63},
    .texture_scale_x = 1.0f,
    .texture_scale_y = 1.0f,
    .window = {0, 0},
};
constinit const ELEMENT_ICON power_switch =
    icon(1110, {46, 58}, FLAGS_PLAIN, no_token, switch_position, 2);
constinit const ELEMENT_STRING frequency_readout = {
    .header = layer(ElementKind::string, -1, {240, 12}, FLAGS_BRIGHT),
    .sources = {token(COM_FREQUENCY), no_token, no_token},
    .callback = readout,
    .box = {0, 0, 84, 25},
    .text_colour = 0x00F0F0,
    .background_colour = 0x00FFFF,
    .highlight_colour = 0,
    .font_name = "Arial",
    .font_weight = 700,
    .character_set = 1,
    .font_size = 37,
    .text_flags = 0x7,
    .text = nullptr,
    .text_capacity = 0,
};
constinit const ELEMENT_ICON lamp =
    icon(1100, {243, 90}, FLAGS_BRIGHT, no_token, power_lamp, 1, nullptr, failure<21, 3>);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1090, {0, 0}, FLAGS_PLAIN, elements<knob, power_switch, frequency_readout, lamp>);

constexpr MOUSE_TOOLTIP_ARG arguments[] = {{frequency_argument, nullptr}, {nullptr, power_word}};
constexpr const char* FREQUENCY_TIP = "Communications Radio COM1 - %1!07.3f! MHz";
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({0, 0, 350, 58}),
    tooltip(FREQUENCY_TIP, arguments),
    end_area(),
    area({113, 58, 237, 72}),
    tooltip(FREQUENCY_TIP, arguments),
    end_area(),
    area({46, 58, 67, 58}),
    tooltip("COM1 main switch (%2!s!)", arguments),
    end_area(),
    click_callback({132, 14, 49, 98}, CURSOR_DOWN_ARROW, LEFT | RIGHT | CLICK_REPEAT, knob_left),
    click_callback({181, 14, 49, 98}, CURSOR_UP_ARROW, LEFT | RIGHT | CLICK_REPEAT, knob_right),
    click_callback({256, 0, 44, 44}, CURSOR_HAND, LEFT_REPEAT, readout_button),
    click_callback({46, 58, 67, 58}, CURSOR_HAND, LEFT, main_switch),
    end_area(),
    end_list(),
};
}  // namespace com_parts

constinit const GAUGEHDR radio_com = gauge_header("Radio_COM", 100, elements<com_parts::face>,
                                                  com_parts::mouse, com_parts::callback);

// NAV: five drums behind the leading 1, a megahertz and a fraction knob, the main switch and
// its lamp, and the identifier tone switch.
namespace nav_parts {
ClickSound sound;

void decode_megahertz() { decode(looked_up_var(NAV_FREQUENCY).bits, NAV_BANDS, &nav_mhz, nullptr); }
void decode_hundredths() {
  decode(looked_up_var(NAV_FREQUENCY).bits, NAV_BANDS, nullptr, &nav_hundredths);
}

template <double (*Digit)()>
double FSAPI drum(ELEMENT_MOVING_IMAGE* drum) {
  radio::light_with_power(drum->header, nav_power);
  return Digit();
}
double hundredths_digit() { return last_digit(nav_hundredths); }
double tenths_digit() { return instruments::tenths_digit(nav_hundredths); }
double units_digit() { return instruments::megahertz_units_digit(nav_mhz); }
double tens_digit() { return instruments::megahertz_tens_digit(nav_mhz); }

double FSAPI leading_one(ELEMENT_ICON* digit) {
  radio::light_with_power(digit->header, nav_power);
  return 0;
}

double FSAPI fraction_knob(ELEMENT_NEEDLE*) { return nav_hundredths; }
double FSAPI megahertz_knob(ELEMENT_NEEDLE*) { return nav_mhz; }

// The host's identifier audio is held on, every update, only while the set and its tone switch
// are both on.
double FSAPI tone_switch_position(ELEMENT_ICON*) {
  if (nav_tone) {
    if (nav_power) trigger_key_event(NAV_IDENT_ON);
    return 1;
  }
  trigger_key_event(NAV_IDENT_OFF);
  return 0;
}
double FSAPI power_switch_position(ELEMENT_ICON*) {
  if (!nav_power) {
    trigger_key_event(NAV_IDENT_OFF);
    return 0;
  }
  if (nav_tone) trigger_key_event(NAV_IDENT_ON);
  return 1;
}

double FSAPI power_lamp(ELEMENT_ICON*) { return radio::lamp(nav_power); }

double FSAPI frequency_argument(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return (nav_mhz * 100 + nav_hundredths) / 100;
}
const char* FSAPI tone_word(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return radio::on_off(nav_tone);
}
const char* FSAPI power_word(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return radio::on_off(nav_power);
}

// The knobs read the host afresh, so a click between updates steps from where the host is.
std::int32_t FSAPI megahertz_down(MOUSE_CLICK*, std::uint32_t) {
  decode_megahertz();
  if (nav_power && nav_mhz > 108) trigger_key_event(NAV_MHZ_DOWN);
  return 0;
}
std::int32_t FSAPI megahertz_up(MOUSE_CLICK*, std::uint32_t) {
  decode_megahertz();
  if (nav_power && nav_mhz < 117) trigger_key_event(NAV_MHZ_UP);
  return 0;
}
std::int32_t FSAPI fraction_down(MOUSE_CLICK*, std::uint32_t) {
  decode_hundredths();
  if (nav_power) trigger_key_event(NAV_FRACTION_DOWN);
  return 0;
}
std::int32_t FSAPI fraction_up(MOUSE_CLICK*, std::uint32_t) {
  decode_hundredths();
  if (nav_power) trigger_key_event(NAV_FRACTION_UP);
  return 0;
}

// Switching off silences the identifier at once; the tone switch keeps its position.
std::int32_t FSAPI main_switch(MOUSE_CLICK*, std::uint32_t) {
  const double volts = radio::bus_voltage();
  if (nav_power) trigger_key_event(NAV_IDENT_OFF);
  radio::throw_main_switch(nav_power, volts, sound);
  return 0;
}

std::int32_t FSAPI tone_switch(MOUSE_CLICK*, std::uint32_t) {
  if (!nav_power) return 0;
  trigger_key_event(nav_tone ? NAV_IDENT_OFF : NAV_IDENT_ON);
  nav_tone = !nav_tone;
  sound.play();
  return 0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  if (service == SERVICE_PRE_INSTALL) trigger_key_event(NAV_IDENT_OFF);
  if (service == SERVICE_PRE_UPDATE) {
    decode(looked_up_var(NAV_FREQUENCY).bits, NAV_BANDS, &nav_mhz, &nav_hundredths);
  }
  sound.on_service(service, extra, WAVE_NAV);
}

// A drum turns one cell (18 pixels) per digit behind its window; drum 1230 has the digits 0 to 9
// and a 0 again below them, drum 1240 only 0 and 1.
constexpr ELEMENT_MOVING_IMAGE drum_at(std::int32_t bitmap, std::int32_t x, double last,
                                       MovingImageCallback digit) {
  return {
      .header =
          layer(ElementKind::moving_image, bitmap, {x, 36}, FLAGS_MOVING, nullptr, failure<21, 3>),
      .x = {no_token, 0, 0},
      .x_callback = nullptr,
      .y = {no_token, 0, last},
      .y_callback = digit,
      .window = {13, 18},
  };
}

// The fraction knob's two points lie left of its pivot: between 50 and 100 hundredths it swings
// through a third of a right angle about pointing left. The megahertz knob turns half a turn
// per 4 MHz.
constexpr NONLINEARITY fraction_table[] = {{{79, 79}, 50}, {{79, 11}, 100}};
constexpr NONLINEARITY megahertz_table[] = {{{79, 11}, 108}, {{79, 79}, 112}};

constexpr ELEMENT_NEEDLE knob_at(PIXPOINT position, NeedleCallback value,
                                 const NONLINEARITY (&table)[2]) {
  return {
      .header = layer(ElementKind::needle, 1220, position, FLAGS_MOVING),
      .source = no_token,
      .callback = value,
      .pivot = {17, 17},
      .table = table,
      .table_size = table_size(table),
  };
}

constexpr ELEMENT_ICON leading_digit_icon() {
  ELEMENT_ICON digit =
      icon(1250, {102, 36}, FLAGS_MOVING, no_token, leading_one, 1, nullptr, failure<21, 3>);
  digit.scale = 0;
  return digit;
}

constinit const ELEMENT_MOVING_IMAGE hundredths_drum =
    drum_at(1230, 159, 10, drum<hundredths_digit>);
constinit const ELEMENT_MOVING_IMAGE tenths_drum = drum_at(1230, 146, 10, drum<tenths_digit>);
constinit const ELEMENT_MOVING_IMAGE units_drum = drum_at(1230, 128, 10, drum<units_digit>);
constinit const ELEMENT_MOVING_IMAGE tens_drum = drum_at(1240, 115, 1, drum<tens_digit>);
constinit const ELEMENT_ICON leading_digit = leading_digit_icon();
constinit const ELEMENT_NEEDLE fraction = knob_at({195, 45}, fraction_knob, fraction_table);
constinit const ELEMENT_NEEDLE megahertz = knob_at({79, 45}, megahertz_knob, megahertz_table);
constinit const ELEMENT_ICON tone =
    icon(1270, {225, 47}, FLAGS_PLAIN, no_token, tone_switch_position, 2, nullptr, failure<21, 3>);
constinit const ELEMENT_ICON power_switch =
    icon(1260, {25, 32}, FLAGS_PLAIN, no_token, power_switch_position, 2);
constinit const ELEMENT_ICON lamp =
    icon(1280, {272, 44}, FLAGS_BRIGHT, no_token, power_lamp, 1, nullptr, failure<21, 3>);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1210, {0, 0}, FLAGS_PLAIN,
                 elements<hundredths_drum, tenths_drum, units_drum, tens_drum, leading_digit,
                          fraction, megahertz, tone, power_switch, lamp>);

constexpr MOUSE_TOOLTIP_ARG arguments[] = {
    {frequency_argument, nullptr}, {nullptr, tone_word}, {nullptr, power_word}};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({55, 0, 168, 95}),
    tooltip("Navigation Radio NAV1 - %1!07.3f! MHz", arguments),
    end_area(),
    area({225, 47, 34, 34}),
    tooltip("Tone switch (%2!s!)", arguments),
    end_area(),
    area({25, 32, 28, 52}),
    tooltip("NAV1 main switch (%3!s!)", arguments),
    end_area(),
    click_callback({62, 28, 17, 34}, CURSOR_DOWN_ARROW, LEFT_REPEAT, megahertz_down),
    click_callback({79, 28, 17, 34}, CURSOR_UP_ARROW, LEFT_REPEAT, megahertz_up),
    click_callback({178, 28, 17, 34}, CURSOR_DOWN_ARROW, LEFT_REPEAT, fraction_down),
    click_callback({195, 28, 17, 34}, CURSOR_UP_ARROW, LEFT_REPEAT, fraction_up),
    click_callback({25, 32, 28, 52}, CURSOR_HAND, LEFT, main_switch),
    click_callback({225, 47, 34, 34}, CURSOR_HAND, LEFT, tone_switch),
    end_area(),
    end_list(),
};
}  // namespace nav_parts

constinit const GAUGEHDR radio_nav = gauge_header("Radio_NAV", 100, elements<nav_parts::face>,
                                                  nav_parts::mouse, nav_parts::callback);

}  // namespace orvalen
