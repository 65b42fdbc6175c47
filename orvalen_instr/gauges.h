// The gauge headers of module Orvalen_Instr, listed by the gauge table.
#pragma once

#include "frame/records.h"

namespace orvalen {

// Engine start and shut-down.
extern const gauge::GAUGEHDR engine_on;
// These declarations also matter where the gauges are defined: a const object at namespace scope
// has internal linkage unless an earlier declaration says extern, so a defining file that does not
// include this header leaves the gauge table with an unresolved symbol.
extern const gauge::GAUGEHDR engine_off;

// Registration plate and autopilot tester.
extern const gauge::GAUGEHDR registration;
// The order in this header has no effect on the export: ap_tester stands beside registration here,
// but follows autopilot_switch in the table.
extern const gauge::GAUGEHDR ap_tester;

// Panel-toggle buttons.
extern const gauge::GAUGEHDR kneeboard_toggle;
extern const gauge::GAUGEHDR atc_toggle;
extern const gauge::GAUGEHDR map_toggle;
// From here to electricity_toggle the buttons share one click function and one service callback;
// the kneeboard, ATC and map buttons only send a fixed event.
extern const gauge::GAUGEHDR invisible_toggle;
extern const gauge::GAUGEHDR close_subpanel;
extern const gauge::GAUGEHDR radios_toggle;
extern const gauge::GAUGEHDR landing_view_toggle;
extern const gauge::GAUGEHDR gps_toggle;
extern const gauge::GAUGEHDR throttle_toggle;
extern const gauge::GAUGEHDR compass_toggle;
extern const gauge::GAUGEHDR fuel_toggle;
extern const gauge::GAUGEHDR electricity_toggle;

// Radios.
extern const gauge::GAUGEHDR radio_com;
extern const gauge::GAUGEHDR radio_nav;

// Switches and warning lights.
extern const gauge::GAUGEHDR avionics_switch;
// Like avionics_switch above and the lights and pitot heat switches below, an instance of the
// two_position template, so a change to that template reaches them together.
extern const gauge::GAUGEHDR battery_switch;
extern const gauge::GAUGEHDR beacon_lights_switch;
extern const gauge::GAUGEHDR landing_lights_switch;
extern const gauge::GAUGEHDR navigation_lights_switch;
extern const gauge::GAUGEHDR panel_lights_switch;
extern const gauge::GAUGEHDR pitot_heat_switch;
extern const gauge::GAUGEHDR strobe_lights_switch;
extern const gauge::GAUGEHDR autopilot_switch;
extern const gauge::GAUGEHDR nav_gps_switch;
extern const gauge::GAUGEHDR magnetos_switch;
// Shares the covered template with generator_switch: a left click has no effect until a right
// click has lifted the cover.
extern const gauge::GAUGEHDR fuel_valve;
extern const gauge::GAUGEHDR generator_switch;
extern const gauge::GAUGEHDR starter_switch;
extern const gauge::GAUGEHDR carburetor_heat;
extern const gauge::GAUGEHDR engine_primer;
// Lights from the same host variables that generator_switch and battery_switch show, so the tokens
// must stay in step.
extern const gauge::GAUGEHDR generator_light;
extern const gauge::GAUGEHDR gear_warning_light;
extern const gauge::GAUGEHDR dive_brake_warning_light;
extern const gauge::GAUGEHDR tail_hook_warning_light;
extern const gauge::GAUGEHDR flaps_warning_light;

// Flight instruments.
extern const gauge::GAUGEHDR airspeed;
extern const gauge::GAUGEHDR altimeter;
extern const gauge::GAUGEHDR attitude;
extern const gauge::GAUGEHDR attitude_with_cage;
extern const gauge::GAUGEHDR turn_coordinator;
extern const gauge::GAUGEHDR vertical_speed;
extern const gauge::GAUGEHDR gyro_compass;
extern const gauge::GAUGEHDR whiskey_compass;
extern const gauge::GAUGEHDR waltham_clock;

// ADF radio and transponder.
extern const gauge::GAUGEHDR radio_adf;
extern const gauge::GAUGEHDR radio_iff_xpdr;

// Engine, electrical, hydraulic and fuel instruments, and the throttle quadrant.
extern const gauge::GAUGEHDR tachometer;
extern const gauge::GAUGEHDR manifold_pressure;
extern const gauge::GAUGEHDR cht_indicator;
extern const gauge::GAUGEHDR oil_temp_press_1;
extern const gauge::GAUGEHDR oil_temp_press_2;
extern const gauge::GAUGEHDR oat_indicator;
extern const gauge::GAUGEHDR hydr_press_indicator;
extern const gauge::GAUGEHDR voltmeter;
extern const gauge::GAUGEHDR fuel_quantity;
extern const gauge::GAUGEHDR throttle_quadrant;

// ADF/VOR indicators.
extern const gauge::GAUGEHDR adf_vor_indicator;
extern const gauge::GAUGEHDR adf_vor_indicator_small;

}  // namespace orvalen
