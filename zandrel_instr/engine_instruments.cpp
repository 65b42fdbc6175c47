// The engine, fuel, electrical, hydraulic, trim, flap, gear and cowl-flap indicators and the
// gear and stall lamps. Most dials are data for the host; a few small callbacks estimate the
// carburettor temperature, darken the flap and gear indicator without electrical power, blink
// the red gear lamp while the gear travels, and let the green lamp open the cowl flaps once each
// time the gear comes down and locks.
#include <cmath>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "frame/maths.h"
#include "instruments/dial.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;
using instruments::data_dial;
using instruments::Dial;
using instruments::dial_needle;

namespace {

// Host units of the tables: pounds per square foot for pressures, degrees Rankine for
// temperatures, radians for trim.
constexpr double psi(double value) { return value * 144; }
constexpr double in_hg(double value) { return value * 70.7328; }
constexpr double celsius(double value) { return value * 1.8 + 491.67; }
constexpr double degrees(double value) { return value * 3.141592653589793 / 180; }

// The main tank holds 237 gallons; the host gives its level as a fraction of full times 8388610.
constexpr double MAIN_TANK_GALLONS = 237;
constexpr double FULL_TANK = 8388610;
constexpr double main_tank(double gallons) { return gallons / MAIN_TANK_GALLONS * FULL_TANK; }

}  // namespace

// Tachometer: the small hand reads thousands of rpm and stops at 3300; the large one turns once
// per 1000 rpm.
constexpr Dial<2> TACHOMETER = {
    .name = "Tachometer",
    .width_mm = 100,
    .background = 2040,
    .cover = 2070,
    .needles = {instruments::tachometer_thousands_hand(2060),
                instruments::tachometer_hundreds_hand(2050)},
    .help_id = 43880,
    .tooltip_id = 12816,
};
constinit const GAUGEHDR tachometer = data_dial<TACHOMETER>::header;

// Manifold pressure, 10 to 75 inHg round most of the dial; below 10 the needle rests on its stop.
namespace manifold_parts {
constexpr NONLINEARITY table[] = {
    {{29, 164}, 0},         {{29, 164}, in_hg(10)},  {{130, 34}, in_hg(30)},
    {{214, 68}, in_hg(40)}, {{239, 150}, in_hg(50)}, {{173, 234}, in_hg(60)},
    {{41, 191}, in_hg(75)},
};
}  // namespace manifold_parts

constexpr Dial<1> MANIFOLD_PRESSURE = {
    .name = "Manifold_Pressure",
    .width_mm = 100,
    .background = 1410,
    .cover = 1430,
    .needles = {dial_needle(1420, {132, 133}, {53, 9}, 391, manifold_parts::table, failure<2, 0>)},
    .help_id = 43846,
    .tooltip_id = 12449,
};
constinit const GAUGEHDR manifold_pressure = data_dial<MANIFOLD_PRESSURE>::header;

constexpr Dial<1> CHT_INDICATOR = {
    .name = "CHT_Indicator",
    .width_mm = 100,
    .background = 2320,
    .cover = 2340,
    .needles = {instruments::cylinder_head_needle(2330)},
    .help_id = 43797,
    .tooltip_id = 12496,
};
constinit const GAUGEHDR cht_indicator = data_dial<CHT_INDICATOR>::header;

// Oil pressure, 0 to 200 psi; the gauge as a whole fails with the engine's instruments.
namespace oil_pressure_parts {
constexpr NONLINEARITY table[] = {
    {{52, 180}, psi(-10)},  {{52, 180}, 0},         {{111, 35}, psi(100)},
    {{175, 175}, psi(200)}, {{175, 175}, psi(300)},
};
}  // namespace oil_pressure_parts

constexpr Dial<1> OIL_PRESSURE = {
    .name = "Oil_Pressure",
    .width_mm = 100,
    .background = 2350,
    .cover = 2370,
    .needles = {dial_needle(2360, {112, 114}, {44, 7}, 418, oil_pressure_parts::table,
                            failure<2, 0>)},
    .help_id = 43854,
    .tooltip_id = 12544,
    .background_failures = failure<2, 0>,
};
constinit const GAUGEHDR oil_pressure = data_dial<OIL_PRESSURE>::header;

// Oil temperature, 0 to 120 degrees Celsius on a small dial.
namespace oil_temperature_parts {
constexpr NONLINEARITY table[] = {
    {{19, 47}, celsius(-10)},
    {{19, 47}, celsius(0)},
    {{66, 47}, celsius(120)},
    {{66, 47}, celsius(150)},
};
}  // namespace oil_temperature_parts

constexpr Dial<1> OIL_TEMPERATURE = {
    .name = "Oil_Temperature",
    .width_mm = 100,
    .background = 2380,
    .cover = 2400,
    .needles = {dial_needle(2390, {42, 52}, {2, 2}, 416, oil_temperature_parts::table,
                            failure<2, 0>)},
    .tooltip_id = 12529,
};
constinit const GAUGEHDR oil_temperature = data_dial<OIL_TEMPERATURE>::header;

// Fuel pressure, 0 to 25 psi round three quarters of the dial.
namespace fuel_pressure_parts {
constexpr NONLINEARITY table[] = {
    {{52, 175}, psi(-10)},
    {{52, 175}, 0},
    {{175, 175}, psi(25)},
    {{175, 175}, psi(30)},
};
}  // namespace fuel_pressure_parts

constexpr Dial<1> FUEL_PRESSURE = {
    .name = "Fuel_Pressure",
    .width_mm = 100,
    .background = 2410,
    .cover = 2430,
    .needles = {dial_needle(2420, {112, 113}, {44, 7}, 425, fuel_pressure_parts::table,
                            failure<2, 0>)},
};
constinit const GAUGEHDR fuel_pressure = data_dial<FUEL_PRESSURE>::header;

// The main tank, E to F, marked at 40, 80, 120 and 200 gallons.
namespace fuel_quantity_parts {
constexpr NONLINEARITY table[] = {
    {{84, 200}, -1},
    {{84, 200}, 0},
    {{32, 136}, main_tank(40)},
    {{62, 60}, main_tank(80)},
    {{176, 56}, main_tank(120)},
    {{204, 154}, main_tank(200)},
    {{175, 195}, FULL_TANK},
};
}  // namespace fuel_quantity_parts

constexpr Dial<1> FUEL_QUANTITY_MAIN = {
    .name = "Fuel_Quantity_Main",
    .width_mm = 100,
    .background = 2450,
    .cover = 2470,
    .needles = {dial_needle(2460, {120, 120}, {44, 8}, 289, fuel_quantity_parts::table,
                            failure<2, 0>)},
    .tooltip_id = 12901,
};
constinit const GAUGEHDR fuel_quantity_main = data_dial<FUEL_QUANTITY_MAIN>::header;

// Hydraulic pressure, 0 to 2000 psi on a small dial.
namespace hydraulic_parts {
constexpr NONLINEARITY table[] = {
    {{11, 40}, -1},        {{11, 40}, 0},         {{40, 10}, psi(1000)},
    {{68, 40}, psi(2000)}, {{68, 40}, psi(3000)},
};
}  // namespace hydraulic_parts

constexpr Dial<1> HYDR_PRESS_INDICATOR = {
    .name = "Hydr_Press_Indicator",
    .width_mm = 80,
    .background = 3040,
    .cover = 3060,
    .needles = {dial_needle(3050, {40, 40}, {15, 4}, 732, hydraulic_parts::table)},
    .help_id = 42011,
};
constinit const GAUGEHDR hydr_press_indicator = data_dial<HYDR_PRESS_INDICATOR>::header;

constexpr Dial<1> VOLTMETER = {
    .name = "Voltmeter",
    .width_mm = 100,
    .background = 2160,
    .cover = 2180,
    .needles = {instruments::voltmeter_needle(2170)},
};
constinit const GAUGEHDR voltmeter = data_dial<VOLTMETER>::header;

// The trim indicators: a needle over a small scale, resting on its stops beyond the marked
// range. They share their cover, and the elevator and rudder indicators their needle.
namespace trim_parts {
constexpr NONLINEARITY elevator_table[] = {
    {{46, 76}, degrees(-30)}, {{46, 76}, degrees(-20)}, {{28, 69}, degrees(-10)}, {{18, 47}, 0},
    {{28, 25}, degrees(10)},  {{46, 18}, degrees(20)},  {{46, 18}, degrees(30)},
};
constexpr NONLINEARITY rudder_table[] = {
    {{18, 47}, degrees(-30)}, {{18, 47}, degrees(-20)}, {{28, 25}, degrees(-10)}, {{46, 18}, 0},
    {{68, 29}, degrees(10)},  {{74, 47}, degrees(20)},  {{74, 47}, degrees(30)},
};
constexpr NONLINEARITY aileron_table[] = {
    {{34, 73}, degrees(-20)}, {{34, 73}, degrees(-15)}, {{25, 64}, degrees(-10)}, {{18, 47}, 0},
    {{25, 29}, degrees(10)},  {{34, 21}, degrees(15)},  {{34, 21}, degrees(20)},
};

template <std::size_t N>
constexpr Dial<1> trim_indicator(const char* name, std::int32_t background, std::int32_t needle,
                                 PIXPOINT position, PIXPOINT pivot, std::uint32_t trim_token,
                                 const NONLINEARITY (&table)[N], std::uint32_t help_id) {
  return {
      .name = name,
      .width_mm = 90,
      .background = background,
      .cover = 3100,
      .needles = {dial_needle(needle, position, pivot, trim_token, table, failure<20, 2>)},
      .help_id = help_id,
  };
}
}  // namespace trim_parts

constexpr Dial<1> ELEV_TRIM_INDICATOR = trim_parts::trim_indicator(
    "Elev_Trim_Indicator", 3080, 3090, {46, 47}, {15, 2}, 783, trim_parts::elevator_table, 43860);
constexpr Dial<1> RUDDER_TRIM_INDICATOR = trim_parts::trim_indicator(
    "Rudder_Trim_Indicator", 3110, 3090, {46, 47}, {15, 2}, 787, trim_parts::rudder_table, 43897);
constexpr Dial<1> ROLL_TRIM_INDICATOR = trim_parts::trim_indicator(
    "Roll_Trim_Indicator", 3120, 3130, {46, 46}, {31, 2}, 785, trim_parts::aileron_table, 43869);
constinit const GAUGEHDR elev_trim_indicator = data_dial<ELEV_TRIM_INDICATOR>::header;
constinit const GAUGEHDR rudder_trim_indicator = data_dial<RUDDER_TRIM_INDICATOR>::header;
constinit const GAUGEHDR roll_trim_indicator = data_dial<ROLL_TRIM_INDICATOR>::header;

// Carburettor temperature, estimated: the outside air plus 8 % of the cylinder heads' temperature
// in degrees Celsius. The table stops the needle at -50 and 50.
namespace carburettor_parts {
double FSAPI carburettor_temperature(ELEMENT_NEEDLE*) {
  const double cylinder_heads = (looked_up(415) - 459.67 - 32) * 0.5555555555555556;
  return cylinder_heads * 0.08 + looked_up(341);
}

constexpr NONLINEARITY table[] = {
    {{103, 209}, -60}, {{103, 209}, -50}, {{65, 123}, 0}, {{105, 40}, 50}, {{105, 40}, 60},
};
}  // namespace carburettor_parts

constexpr Dial<1> CARB_TEMPERATURE = {
    .name = "Carb_Temperature",
    .width_mm = 100,
    .background = 2240,
    .cover = 2260,
    .needles = {dial_needle(2250, {174, 123}, {0, 6}, 0, carburettor_parts::table, failure<2, 0>,
                            carburettor_parts::carburettor_temperature)},
    .help_id = 40975,
};
constinit const GAUGEHDR carb_temperature = data_dial<CARB_TEMPERATURE>::header;

// Flaps and gear: the flap pointer over three gear windows, all on the main bus. Below 20 volts
// the windows show their stripes, the OFF flag drops and the pointer is not shown.
namespace flaps_gear_parts {
constexpr double MINIMUM_VOLTS = 20;

bool unpowered() { return looked_up(753) < MINIMUM_VOLTS; }

enum GearWindow { STRIPED = 0, GEAR_UP = 1, WHEEL = 2 };

double FSAPI gear_window(ELEMENT_ICON* window) {
  if (unpowered()) return STRIPED;
  const double gear = window->source.value;
  if (gear < 100) return GEAR_UP;
  if (gear < 16300) return STRIPED;  // in transit
  return WHEEL;
}

double FSAPI off_flag(ELEMENT_ICON*) { return unpowered() ? 0 : -1; }

double FSAPI flap_pointer(ELEMENT_NEEDLE* pointer) {
  if (unpowered()) {
    pointer->header.image_flags |= IMAGE_HIDDEN;
  } else {
    pointer->header.image_flags &= ~static_cast<std::uint32_t>(IMAGE_HIDDEN);
  }
  return pointer->source.value;
}

extern const ELEMENT_ICON centre_window;
extern const ELEMENT_ICON left_window;
extern const ELEMENT_ICON flag;
extern const ELEMENT_NEEDLE pointer;
extern const ELEMENT_STATIC_IMAGE cover;

// UP to FULL in five equal steps of the flaps' travel (16350).
constexpr NONLINEARITY flap_table[] = {
    {{101, 29}, 0},   {{100, 40}, 3270}, {{96, 49}, 6540},
    {{88, 56}, 9810}, {{77, 63}, 13080}, {{64, 63}, 16350},
};

constexpr ELEMENT_ICON window_on(std::int32_t x, std::uint32_t gear_token,
                                 const ELEMENT_HEADER* const* children) {
  return icon(3370, {x, 86}, FLAGS_LIT_MOVING, token(gear_token), gear_window, 3, children);
}

constinit const ELEMENT_ICON right_window = window_on(107, 334, elements<centre_window>);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3350, {0, 0}, FLAGS_LIT, elements<right_window>);
constinit const ELEMENT_ICON centre_window = window_on(69, 332, elements<left_window>);
constinit const ELEMENT_ICON left_window = window_on(31, 333, elements<flag>);
constinit const ELEMENT_ICON flag =
    icon(3380, {72, 26}, FLAGS_LIT_MOVING, no_token, off_flag, 1, elements<pointer>);
constinit const ELEMENT_NEEDLE pointer = {
    .header = layer(ElementKind::needle, 3360, {69, 29}, FLAGS_LIT_MOVING, elements<cover>),
    .source = token(330),
    .callback = flap_pointer,
    .pivot = {6, 6},
    .table = flap_table,
    .table_size = table_size(flap_table),
};
constinit const ELEMENT_STATIC_IMAGE cover = static_image(3390, {0, 0}, FLAGS_PLAIN);

constexpr auto mouse = instruments::gauge_wide(43267, 0);
}  // namespace flaps_gear_parts

constinit const GAUGEHDR flaps_gear_indicator = gauge_header(
    "Flaps_Gear_Indicator", 100, elements<flaps_gear_parts::face>, flaps_gear_parts::mouse.data());

// Cowl flaps: the cowling's edge, with the flap panel sliding out from behind it as it opens. The
// cowling is drawn again over the panel, so the panel shows only where it stands out.
namespace cowl_flap_parts {
double FSAPI sideways(ELEMENT_SPRITE* panel) { return panel->x.var.value; }
double FSAPI downwards(ELEMENT_SPRITE* panel) { return panel->y.var.value; }

constexpr ELEMENT_SPRITE flap_panel(std::int32_t bitmap, PIXPOINT centre, double sideways_px,
                                    const ELEMENT_HEADER* const* children) {
  return {
      .header = layer(ElementKind::sprite, bitmap, {0, 0}, FLAGS_MOVING, children),
      .x = {token(362), sideways_px},
      .x_callback = sideways,
      .y = {token(362), 21},
      .y_callback = downwards,
      .rotation = {no_token, 1},
      .rotation_callback = nullptr,
      .texture_center = centre,
      .texture_scale_x = 1.0f,
      .texture_scale_y = 1.0f,
      .window = {0, 0},
  };
}

extern const ELEMENT_SPRITE left_panel;
extern const ELEMENT_STATIC_IMAGE left_edge;
extern const ELEMENT_SPRITE right_panel;
extern const ELEMENT_STATIC_IMAGE right_edge;

constinit const ELEMENT_STATIC_IMAGE left_cowling =
    static_image(3440, {0, 0}, FLAGS_LIT, elements<left_panel>);
constinit const ELEMENT_SPRITE left_panel = flap_panel(3450, {110, 71}, 23, elements<left_edge>);
constinit const ELEMENT_STATIC_IMAGE left_edge = static_image(3440, {0, 0}, FLAGS_PLAIN);

constinit const ELEMENT_STATIC_IMAGE right_cowling =
    static_image(3460, {0, 0}, FLAGS_LIT, elements<right_panel>);
constinit const ELEMENT_SPRITE right_panel = flap_panel(3470, {59, 71}, -28, elements<right_edge>);
constinit const ELEMENT_STATIC_IMAGE right_edge = static_image(3460, {0, 0}, FLAGS_PLAIN);

constexpr auto mouse = instruments::gauge_wide(0, 0);
}  // namespace cowl_flap_parts

constinit const GAUGEHDR cowl_flaps_left = gauge_header(
    "Cowl_Flaps_Left", 175, elements<cowl_flap_parts::left_cowling>, cowl_flap_parts::mouse.data());
constinit const GAUGEHDR cowl_flaps_right =
    gauge_header("Cowl_Flaps_Right", 175, elements<cowl_flap_parts::right_cowling>,
                 cowl_flap_parts::mouse.data());

// The gear and stall lamps: a lens lit (picture 0) or dark (not drawn). The green lamp shows the
// gear down and locked and, the first time it lights for an extension, opens the cowl flaps for
// the landing; the red one blinks while the gear travels.
namespace lamp_parts {
constexpr double LOCKED = 16350;

// The centre gear may report in either of two tokens.
bool down_and_locked() {
  const bool centre = looked_up(332) > LOCKED || looked_up(808) > LOCKED;
  return centre && looked_up(333) > LOCKED && looked_up(334) > LOCKED;
}

bool all_up() {
  const bool centre = looked_up(332) < 50 || looked_up(808) < 50;
  return centre && looked_up(333) < 50 && looked_up(334) < 50;
}

// Set once the lamp has opened the cowl flaps for this extension; only a gear fully up again
// clears it, so lowering the gear from part-way does not open them twice.
int cowl_flaps_opened = 0;

double FSAPI green(ELEMENT_ICON*) {
  if (down_and_locked()) {
    if (looked_up(362) < 1 && cowl_flaps_opened == 0) {
      for (int step = 0; step < 5; ++step) trigger_key_event(66243);
      cowl_flaps_opened = 1;
    }
    return 0;
  }
  const bool centre_up = looked_up(808) < 10 || looked_up(332) < 10;
  if (looked_up(333) < 10 && looked_up(334) < 100 && centre_up) cowl_flaps_opened = 0;
  return -1;
}

// Lit in the second half of every 0.51 s of simulation time, unless the gear is all down or up.
double FSAPI red(ELEMENT_ICON*) {
  const double phase = gauge::maths::fmod(looked_up(604), 0.51);
  if (down_and_locked() || all_up()) return -1;
  return phase > 0.255 ? 0 : -1;
}

double FSAPI stall(ELEMENT_ICON* lamp) { return lamp->source.value > 0 ? 0 : -1; }

constexpr ELEMENT_ICON lens(std::int32_t bitmap, std::uint32_t flags, MODULE_VAR source,
                            IconCallback lit, const FAILURE_RECORD* failures) {
  return icon(bitmap, {0, 0}, flags, source, lit, 1, nullptr, failures);
}

constinit const ELEMENT_ICON green_lens = lens(1450, FLAGS_BRIGHT, no_token, green, failure<20, 3>);
constinit const ELEMENT_ICON red_lens = lens(1470, FLAGS_BRIGHT, no_token, red, failure<20, 3>);
constinit const ELEMENT_ICON stall_lens = lens(1490, FLAGS_PLAIN, token(67), stall, failure<2, 0>);

constinit const ELEMENT_STATIC_IMAGE green_face =
    static_image(1440, {0, 0}, FLAGS_PLAIN, elements<green_lens>);
constinit const ELEMENT_STATIC_IMAGE red_face =
    static_image(1460, {0, 0}, FLAGS_PLAIN, elements<red_lens>);
constinit const ELEMENT_STATIC_IMAGE stall_face =
    static_image(1480, {0, 0}, FLAGS_PLAIN, elements<stall_lens>);

constexpr auto green_mouse = instruments::gauge_wide(43825, 12592);
constexpr auto red_mouse = instruments::gauge_wide(43825, 0);
constexpr auto stall_mouse = instruments::gauge_wide(43918, 0);
}  // namespace lamp_parts

constinit const GAUGEHDR gear_lamp_green = gauge_header(
    "Gear_Lamp_Green", 16, elements<lamp_parts::green_face>, lamp_parts::green_mouse.data());
constinit const GAUGEHDR gear_lamp_red =
    gauge_header("Gear_Lamp_Red", 16, elements<lamp_parts::red_face>, lamp_parts::red_mouse.data());
constinit const GAUGEHDR stall_warning_light = gauge_header(
    "Stall_Warning_Light", 16, elements<lamp_parts::stall_face>, lamp_parts::stall_mouse.data());

}  // namespace zandrel
