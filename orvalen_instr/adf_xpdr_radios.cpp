// The ADF receiver and the transponder. The host owns the ADF frequency and the squawk code:
// both gauges read them from their tokens and step them with key events, within the limits of
// the selected band. Power and the ADF's identifier tone are the module's (radio_state.h).
#include <cmath>

#include "frame/conversions.h"
#include "frame/declare.h"
#include "frame/fixed_text.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "frame/maths.h"
#include "orvalen_instr/click_sound.h"
#include "orvalen_instr/gauges.h"
#include "orvalen_instr/radio_controls.h"
#include "orvalen_instr/radio_state.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

namespace {
constexpr std::uint32_t WAVE_RADIO = 30;
}  // namespace

// Radio_ADF: three bands on one printed card, which the band knob turns under the pointer.
namespace adf_parts {

constexpr std::uint32_t FREQUENCY = 16;  // whole kHz below 1000, three BCD digits
constexpr std::uint32_t EXTENSION = 18;  // 256 for a thousands digit of 1, plus the tenths
constexpr std::uint32_t IDENT_STATE = 880;

constexpr std::uint32_t SET_FREQUENCY = 66122;  // BCD of tenths of a kHz
constexpr std::uint32_t FINE_UP = 66462, FINE_DOWN = 66461;
constexpr std::uint32_t COARSE_UP = 66542, COARSE_DOWN = 66543;
constexpr std::uint32_t IDENT_ON = 65841, IDENT_OFF = 65836;

// The host steps the frequency 0.1 kHz per fine event and 1 kHz per coarse one; a click sends
// five, so a band's tuning stops half a kilohertz, or five, short of its edges.
constexpr int EVENTS_PER_CLICK = 5;
constexpr double FINE_CLICK_KHZ = 0.5;
constexpr double COARSE_CLICK_KHZ = 5;

// A band: its edges in kHz, and the pointer's degrees per ten kHz above the bottom edge.
struct Band {
  double bottom;
  double top;
  double pointer_per_10_khz;
};
constexpr Band BANDS[] = {{200, 410, 5}, {410, 850, 4}, {850, 1750, 3}};
constexpr int LOWEST_BAND = 1, HIGHEST_BAND = 3;

int adf_band = 1;
double adf_frequency = 0;
double adf_pointer = 0;
double adf_knob_angle = 60;  // the knob picture pointing down
int adf_display_timer = 0;
ClickSound sound;

const Band& band() { return BANDS[adf_band - 1]; }

// Worked in whole tenths of a kilohertz and rounded once: a frequency the knob has stepped to
// gives the pointer of the tenth it stands for.
double pointer_at(double frequency) {
  const double tenths_above = gauge::maths::round(frequency * 10) - band().bottom * 10;
  return tenths_above * band().pointer_per_10_khz / 100;
}

// The frequency from the two tokens' integer members; the host leaves those 0 for a value that
// is no number or lies past 32 bits.
void decode_frequency() {
  const std::uint32_t a = looked_up_var(FREQUENCY).bits;
  const std::uint32_t e = looked_up_var(EXTENSION).bits;
  const std::uint32_t thousands = e >= 256 ? 1 : 0;
  const std::uint32_t hundreds = a / 256;
  const std::uint32_t rest = a - 256 * hundreds;
  const std::uint32_t tens = rest / 16;
  const std::uint32_t units = rest - 16 * tens;
  const double whole = 1000.0 * thousands + 100.0 * hundreds + 10.0 * tens + units;
  const std::uint32_t tenths = e >= 256 ? e - 256 : e;
  adf_frequency = whole + tenths / 10.0;
}

// An installed set finds its band from the host's frequency; afterwards only the knob moves it.
void derive_band() {
  adf_band = adf_frequency <= BANDS[0].top ? 1 : adf_frequency <= BANDS[1].top ? 2 : 3;
  adf_pointer = pointer_at(adf_frequency);
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  if (service == SERVICE_PRE_INSTALL) {
    trigger_key_event(IDENT_OFF);
    decode_frequency();
    derive_band();
  } else if (service == SERVICE_PRE_UPDATE) {
    decode_frequency();
  }
  sound.on_service(service, extra, WAVE_RADIO);
}

// A switched-off set leaves its pointer where it stood.
double FSAPI pointer(ELEMENT_NEEDLE* needle) {
  if (adf_power) adf_pointer = pointer_at(adf_frequency);
  radio::light_with_power(needle->header, adf_power);
  return adf_pointer;
}

double FSAPI card(ELEMENT_SPRITE* sprite) {
  radio::light_with_power(sprite->header, adf_power);
  return (1 - adf_band) * 90.0;
}

double FSAPI readout(ELEMENT_STRING* text) {
  if (text->text != nullptr && text->text_capacity > 0) {
    gauge::format_fixed(text->text, text->text_capacity, adf_frequency, 7, 2);
  }
  radio::light_readout(text->header, adf_power, adf_display_timer);
  return 0;
}

double FSAPI tuning_knob(ELEMENT_NEEDLE*) { return adf_knob_angle; }
double FSAPI band_knob(ELEMENT_NEEDLE*) { return adf_band; }
double FSAPI tone_switch(ELEMENT_ICON*) { return adf_tone ? 1 : 0; }
double FSAPI lamp(ELEMENT_ICON*) { return radio::lamp(adf_power); }

// The host's identifier audio is held on, every update, only while the set and its tone are on.
double FSAPI main_switch(ELEMENT_ICON*) {
  if (!adf_power) {
    trigger_key_event(IDENT_OFF);
    return 0;
  }
  if (adf_tone) trigger_key_event(IDENT_ON);
  return 1;
}

double FSAPI frequency_argument(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return adf_frequency;
}
// What the host reports, not the switch: a set switched off with its tone on reads "off".
const char* FSAPI tone_argument(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return radio::on_off(looked_up(IDENT_STATE) == 1.0);
}
const char* FSAPI power_argument(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return radio::on_off(adf_power);
}

std::int32_t FSAPI main_switch_click(MOUSE_CLICK*, std::uint32_t) {
  radio::throw_main_switch(adf_power, radio::bus_voltage(), sound);
  return 0;
}

std::int32_t FSAPI tone_click(MOUSE_CLICK*, std::uint32_t) {
  if (!adf_power) return 0;
  trigger_key_event(adf_tone ? IDENT_OFF : IDENT_ON);
  adf_tone = !adf_tone;
  sound.play();
  return 0;
}

// A new band puts the host's frequency on the edge the knob came from.
std::int32_t FSAPI band_up(MOUSE_CLICK*, std::uint32_t) {
  if (!adf_power || adf_band >= HIGHEST_BAND) return 0;
  ++adf_band;
  sound.play();
  adf_pointer = 0;
  trigger_key_event(SET_FREQUENCY, radix_convert(adf_band == 2 ? 4100 : 8500, 10, 16));
  return 0;
}

std::int32_t FSAPI band_down(MOUSE_CLICK*, std::uint32_t) {
  if (!adf_power || adf_band <= LOWEST_BAND) return 0;
  --adf_band;
  sound.play();
  adf_pointer = pointer_at(band().top);
  trigger_key_event(SET_FREQUENCY, radix_convert(adf_band == 1 ? 4100 : 8500, 10, 16));
  return 0;
}

void step(std::uint32_t event, double knob_turn) {
  for (int i = 0; i < EVENTS_PER_CLICK; ++i) trigger_key_event(event);
  adf_knob_angle += knob_turn;
}

// Left click: fine; right click: coarse. Tuning is silent.
std::int32_t FSAPI tune_up(MOUSE_CLICK*, std::uint32_t flags) {
  if (!adf_power) return 0;
  if ((flags & CLICK_RIGHT) != 0) {
    if (adf_frequency <= band().top - COARSE_CLICK_KHZ) step(COARSE_UP, 5);
  } else if (adf_frequency <= band().top - FINE_CLICK_KHZ) {
    step(FINE_UP, 1);
  }
  return 0;
}

std::int32_t FSAPI tune_down(MOUSE_CLICK*, std::uint32_t flags) {
  if (!adf_power) return 0;
  if ((flags & CLICK_RIGHT) != 0) {
    if (adf_frequency >= band().bottom + COARSE_CLICK_KHZ) step(COARSE_DOWN, -5);
  } else if (adf_frequency >= band().bottom + FINE_CLICK_KHZ) {
    step(FINE_DOWN, -1);
  }
  return 0;
}

std::int32_t FSAPI readout_click(MOUSE_CLICK*, std::uint32_t) {
  if (!adf_power) return 0;
  adf_display_timer = radio::READOUT_LIT_UPDATES;
  sound.play();
  return 0;
}

extern const ELEMENT_NEEDLE dial_pointer;
extern const ELEMENT_SPRITE band_card;
extern const ELEMENT_STATIC_IMAGE overlay;
extern const ELEMENT_STRING frequency_readout;
extern const ELEMENT_NEEDLE tuning_knob_needle;
extern const ELEMENT_NEEDLE band_knob_needle;
extern const ELEMENT_ICON tone_switch_icon;
extern const ELEMENT_ICON power_lamp;
extern const ELEMENT_ICON main_switch_icon;

// The pointer reads a degree per unit, clockwise from twelve o'clock.
constexpr NONLINEARITY pointer_table[] = {{{178, 29}, 0}, {{178, 225}, 180}};
// Three degrees of knob picture per unit: a fine click turns it 3 degrees, a coarse one 15.
constexpr NONLINEARITY tuning_table[] = {{{275, 13}, 0}, {{275, 73}, 60}};
// Band 1 up, 2 to the right, 3 down.
constexpr NONLINEARITY band_table[] = {{{178, 114}, 1}, {{178, 178}, 3}};

constinit const ELEMENT_STATIC_IMAGE background =
    static_image(1000, {0, 0}, FLAGS_PLAIN, elements<dial_pointer>);
constinit const ELEMENT_NEEDLE dial_pointer = {
    .header = layer(ElementKind::needle, 1070, {178, 127}, FLAGS_LIT_MOVING, elements<band_card>),
    .source = no_token,
    .callback = pointer,
    .pivot = {98, 98},
    .table = pointer_table,
    .table_size = table_size(pointer_table),
};
constinit const ELEMENT_SPRITE band_card = {
    .header = layer(ElementKind::sprite, 1060, {130, 30}, FLAGS_LIT_MOVING, elements<overlay>),
    .x = {no_token, 1},
    .x_callback = nullptr,
    .y = {no_token, 1},
    .y_callback = nullptr,
    .rotation = {no_token, 1},
    .rotation_callback = card,
    .texture_center = {178, 127},
    .texture_scale_x = 1.0f,
    .texture_scale_y = 1.0f,
    .window = {0, 0},  // the overlay masks it
};
constinit const ELEMENT_STATIC_IMAGE overlay =
    static_image(1080, {0, 0}, FLAGS_PLAIN, elements<frequency_readout>);
constinit const ELEMENT_STRING frequency_readout = {
    .header = layer(ElementKind::string, -1, {135, 195}, FLAGS_BRIGHT, elements<tuning_knob_needle>,
                    failure<20, 3>),
    .sources = {token(FREQUENCY), no_token, no_token},
    .callback = readout,
    .box = {0, 0, 84, 25},
    .text_colour = 0x00FAFA,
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
constinit const ELEMENT_NEEDLE tuning_knob_needle = {
    .header = layer(ElementKind::needle, 1020, {275, 43}, FLAGS_MOVING, elements<band_knob_needle>),
    .source = no_token,
    .callback = tuning_knob,
    .pivot = {21, 21},
    .table = tuning_table,
    .table_size = table_size(tuning_table),
};
constinit const ELEMENT_NEEDLE band_knob_needle = {
    .header =
        layer(ElementKind::needle, 1010, {178, 146}, FLAGS_MOVING, elements<tone_switch_icon>),
    .source = no_token,
    .callback = band_knob,
    .pivot = {32, 32},
    .table = band_table,
    .table_size = table_size(band_table),
};
constinit const ELEMENT_ICON tone_switch_icon =
    icon(1050, {48, 174}, FLAGS_PLAIN, token(IDENT_STATE), tone_switch, 2, elements<power_lamp>);
constinit const ELEMENT_ICON power_lamp = icon(1040, {169, 229}, FLAGS_BRIGHT, no_token, lamp, 1,
                                               elements<main_switch_icon>, failure<20, 3>);
constinit const ELEMENT_ICON main_switch_icon =
    icon(1030, {243, 177}, FLAGS_PLAIN, no_token, main_switch, 2);

constexpr MOUSE_TOOLTIP_ARG arguments[] = {
    {frequency_argument, nullptr}, {nullptr, tone_argument}, {nullptr, power_argument}};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({0, 0, 350, 170}),
    tooltip("Navigation Radio ADF - %1!07.2f! kHz", arguments),
    end_area(),
    area({48, 174, 64, 64}),
    tooltip("Tone switch (%2!s!)", arguments),
    end_area(),
    area({243, 177, 64, 64}),
    tooltip("ADF main switch (%3!s!)", arguments),
    end_area(),
    click_callback({243, 177, 64, 64}, CURSOR_HAND, LEFT, main_switch_click),
    click_callback({48, 174, 64, 64}, CURSOR_HAND, LEFT, tone_click),
    click_callback({146, 114, 30, 60}, CURSOR_DOWN_ARROW, LEFT_REPEAT, band_down),
    click_callback({178, 114, 30, 60}, CURSOR_UP_ARROW, LEFT_REPEAT, band_up),
    click_callback({245, 13, 30, 60}, CURSOR_DOWN_ARROW, LEFT_REPEAT | RIGHT, tune_down),
    click_callback({275, 13, 30, 60}, CURSOR_UP_ARROW, LEFT_REPEAT | RIGHT, tune_up),
    click_callback({78, 0, 49, 49}, CURSOR_HAND, LEFT_REPEAT, readout_click),
    end_area(),
    end_list(),
};
}  // namespace adf_parts

constinit const GAUGEHDR radio_adf = gauge_header("Radio_ADF", 100, elements<adf_parts::background>,
                                                  adf_parts::mouse, adf_parts::callback);

// Radio_IFF_XPDR: four drums show the code; the areas above and below each drum step its digit,
// and the host does the arithmetic.
namespace xpdr_parts {

constexpr std::uint32_t CODE = 38;  // four BCD digits

double xpdr_code = 0;
ClickSound sound;

void decode_code() {
  std::uint32_t v = looked_up_var(CODE).bits;
  const std::uint32_t d3 = v / 4096;
  v -= 4096 * d3;
  const std::uint32_t d2 = v / 256;
  v -= 256 * d2;
  const std::uint32_t d1 = v / 16;
  const std::uint32_t d0 = v - 16 * d1;
  xpdr_code = 1000.0 * d3 + 100.0 * d2 + 10.0 * d1 + d0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
  if (service == SERVICE_PRE_UPDATE) decode_code();
  sound.on_service(service, extra, WAVE_RADIO);
}

// The digit of `Place` (1000, 100, 10 or 1) of the code the host holds now; the thousands drum
// takes whatever lies above the hundreds.
template <int Place>
double FSAPI drum(ELEMENT_MOVING_IMAGE* strip) {
  decode_code();
  radio::light_with_power(strip->header, xpdr_power);
  const double c = xpdr_code;
  if constexpr (Place == 1000) {
    return gauge::maths::floor(c / 1000);
  } else {
    return gauge::maths::floor((c - 10.0 * Place * gauge::maths::floor(c / (10.0 * Place))) /
                               Place);
  }
}

template <std::uint32_t Event>
std::int32_t FSAPI digit_step(MOUSE_CLICK*, std::uint32_t) {
  if (xpdr_power) trigger_key_event(Event);
  return 0;
}

double FSAPI lamp(ELEMENT_ICON*) { return radio::lamp(xpdr_power); }
double FSAPI main_switch(ELEMENT_ICON*) { return xpdr_power ? 1 : 0; }

const char* FSAPI power_argument(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return radio::on_off(xpdr_power);
}

std::int32_t FSAPI main_switch_click(MOUSE_CLICK*, std::uint32_t) {
  radio::throw_main_switch(xpdr_power, radio::bus_voltage(), sound);
  return 0;
}

// A drum is seen through a window one digit high: at value d, digit d stands in it.
constexpr ELEMENT_MOVING_IMAGE digit_drum(std::int32_t x, MovingImageCallback digit,
                                          const ELEMENT_HEADER* const* children) {
  return {
      .header =
          layer(ElementKind::moving_image, 1140, {x, 57}, FLAGS_MOVING, children, failure<20, 3>),
      .x = {no_token, 0, 0},
      .x_callback = nullptr,
      .y = {no_token, 0, 10},
      .y_callback = digit,
      .window = {12, 21},
  };
}

extern const ELEMENT_MOVING_IMAGE units;
extern const ELEMENT_MOVING_IMAGE tens;
extern const ELEMENT_MOVING_IMAGE hundreds;
extern const ELEMENT_MOVING_IMAGE thousands;
extern const ELEMENT_ICON ident_button;
extern const ELEMENT_ICON power_lamp;
extern const ELEMENT_ICON main_switch_icon;

constinit const ELEMENT_STATIC_IMAGE background =
    static_image(1130, {0, 0}, FLAGS_PLAIN, elements<units>);
constinit const ELEMENT_MOVING_IMAGE units = digit_drum(184, drum<1>, elements<tens>);
constinit const ELEMENT_MOVING_IMAGE tens = digit_drum(161, drum<10>, elements<hundreds>);
constinit const ELEMENT_MOVING_IMAGE hundreds = digit_drum(138, drum<100>, elements<thousands>);
constinit const ELEMENT_MOVING_IMAGE thousands =
    digit_drum(115, drum<1000>, elements<ident_button>);
constinit const ELEMENT_ICON ident_button =
    icon(1170, {208, 31}, FLAGS_PLAIN, no_token, nullptr, 2, elements<power_lamp>, failure<20, 3>);
constinit const ELEMENT_ICON power_lamp = icon(1160, {53, 79}, FLAGS_BRIGHT, no_token, lamp, 1,
                                               elements<main_switch_icon>, failure<20, 3>);
constinit const ELEMENT_ICON main_switch_icon =
    icon(1150, {27, 8}, FLAGS_PLAIN, no_token, main_switch, 2);

constexpr MOUSE_TOOLTIP_ARG argument[] = {{nullptr, power_argument}};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({53, 0, 200, 99}),
    host_tooltip(12672),
    end_area(),
    area({29, 12, 24, 60}),
    tooltip("Transponder main switch (%1!s!)", argument),
    end_area(),
    click_callback({29, 12, 24, 60}, CURSOR_HAND, LEFT, main_switch_click),
    click_callback({111, 76, 23, 15}, CURSOR_DOWN_ARROW, LEFT_REPEAT, digit_step<66455>),
    click_callback({111, 44, 23, 15}, CURSOR_UP_ARROW, LEFT_REPEAT, digit_step<65651>),
    click_callback({134, 76, 23, 15}, CURSOR_DOWN_ARROW, LEFT_REPEAT, digit_step<66456>),
    click_callback({134, 44, 23, 15}, CURSOR_UP_ARROW, LEFT_REPEAT, digit_step<65652>),
    click_callback({157, 76, 23, 15}, CURSOR_DOWN_ARROW, LEFT_REPEAT, digit_step<66457>),
    click_callback({157, 44, 23, 15}, CURSOR_UP_ARROW, LEFT_REPEAT, digit_step<65653>),
    click_callback({180, 76, 23, 15}, CURSOR_DOWN_ARROW, LEFT_REPEAT, digit_step<66458>),
    click_callback({180, 44, 23, 15}, CURSOR_UP_ARROW, LEFT_REPEAT, digit_step<65654>),
    click_event({208, 31, 24, 32}, CURSOR_HAND, LEFT, 0),  // the ident button does nothing
    end_area(),
    end_list(),
};
}  // namespace xpdr_parts

constinit const GAUGEHDR radio_iff_xpdr =
    gauge_header("Radio_IFF_XPDR", 100, elements<xpdr_parts::background>, xpdr_parts::mouse,
                 xpdr_parts::callback);

}  // namespace orvalen
