// The gauge headers of module Zandrel_Instr, listed by the gauge table.
#pragma once

#include "frame/records.h"

namespace zandrel {

// Panel-toggle buttons.
extern const gauge::GAUGEHDR map_toggle;
extern const gauge::GAUGEHDR kneeboard_toggle;
extern const gauge::GAUGEHDR atc_toggle;
extern const gauge::GAUGEHDR invisible_toggle;
extern const gauge::GAUGEHDR radios_toggle;
extern const gauge::GAUGEHDR gps_toggle;
extern const gauge::GAUGEHDR throttle_toggle;
extern const gauge::GAUGEHDR compass_toggle;
extern const gauge::GAUGEHDR close_subpanel;
extern const gauge::GAUGEHDR left_taxi_toggle;
extern const gauge::GAUGEHDR right_taxi_toggle;
extern const gauge::GAUGEHDR nav_instruments_toggle;
extern const gauge::GAUGEHDR seat_up_toggle;
extern const gauge::GAUGEHDR seat_down_toggle;
extern const gauge::GAUGEHDR adf_indicator_toggle;
extern const gauge::GAUGEHDR vor_indicator_toggle;

// The registration plate, and the engine's shut-down when the panel comes up.
extern const gauge::GAUGEHDR registration;
extern const gauge::GAUGEHDR shut_down_engine;

// The radio stack: the COM and NAV faceplates, the ADF receiver and the transponder, and the
// indicators that follow the ADF and the first NAV.
extern const gauge::GAUGEHDR old_adf;
extern const gauge::GAUGEHDR old_com;
extern const gauge::GAUGEHDR old_com1;
extern const gauge::GAUGEHDR old_com2;
extern const gauge::GAUGEHDR old_nav;
extern const gauge::GAUGEHDR old_nav1;
extern const gauge::GAUGEHDR old_nav2;
extern const gauge::GAUGEHDR old_xpdr;
extern const gauge::GAUGEHDR vor1_indicator;
extern const gauge::GAUGEHDR adf_indicator;

// Flight instruments and the timer.
extern const gauge::GAUGEHDR gyro_compass;
extern const gauge::GAUGEHDR gyro_compass_knob;
extern const gauge::GAUGEHDR altimeter;
extern const gauge::GAUGEHDR airspeed_kts;
extern const gauge::GAUGEHDR vertical_speed;
extern const gauge::GAUGEHDR attitude;
extern const gauge::GAUGEHDR magnetic_compass;
extern const gauge::GAUGEHDR turn_coordinator;
extern const gauge::GAUGEHDR timer;

// Engine and system indicators and lamps.
extern const gauge::GAUGEHDR manifold_pressure;
extern const gauge::GAUGEHDR gear_lamp_green;
extern const gauge::GAUGEHDR gear_lamp_red;
extern const gauge::GAUGEHDR stall_warning_light;
extern const gauge::GAUGEHDR tachometer;
extern const gauge::GAUGEHDR voltmeter;
extern const gauge::GAUGEHDR carb_temperature;
extern const gauge::GAUGEHDR cht_indicator;
extern const gauge::GAUGEHDR oil_pressure;
extern const gauge::GAUGEHDR oil_temperature;
extern const gauge::GAUGEHDR fuel_pressure;
extern const gauge::GAUGEHDR fuel_quantity_main;
extern const gauge::GAUGEHDR hydr_press_indicator;
extern const gauge::GAUGEHDR elev_trim_indicator;
extern const gauge::GAUGEHDR rudder_trim_indicator;
extern const gauge::GAUGEHDR roll_trim_indicator;
extern const gauge::GAUGEHDR flaps_gear_indicator;
extern const gauge::GAUGEHDR cowl_flaps_left;
extern const gauge::GAUGEHDR cowl_flaps_right;

// Switches.
extern const gauge::GAUGEHDR master_switch;
extern const gauge::GAUGEHDR nav_lights_switch;
extern const gauge::GAUGEHDR panel_lights_switch;
extern const gauge::GAUGEHDR pitot_heat_switch;
extern const gauge::GAUGEHDR nav_gps_switch;
extern const gauge::GAUGEHDR starter;
extern const gauge::GAUGEHDR fuel_primer;
extern const gauge::GAUGEHDR magnetos_switch;
extern const gauge::GAUGEHDR fuel_selector;
extern const gauge::GAUGEHDR throttle_quadrant;

// Trims and cowl flaps.
extern const gauge::GAUGEHDR pitch_trim_wheel;
extern const gauge::GAUGEHDR cowl_flaps_switch;
extern const gauge::GAUGEHDR roll_trim_switch;
extern const gauge::GAUGEHDR rudder_trim_switch;

// The carrier aircraft's levers.
extern const gauge::GAUGEHDR gear_lever;
extern const gauge::GAUGEHDR tail_hook_lever;
extern const gauge::GAUGEHDR flaps_lever;
extern const gauge::GAUGEHDR gear_hook_flaps_levers;
extern const gauge::GAUGEHDR wing_folding;
extern const gauge::GAUGEHDR tail_wheel_lock;

}  // namespace zandrel
