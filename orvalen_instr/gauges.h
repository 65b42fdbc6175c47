// The gauge headers of module Orvalen_Instr, listed by the gauge table.
#pragma once

#include "frame/records.h"

namespace orvalen {

// Panel-toggle buttons.
extern const gauge::GAUGEHDR kneeboard_toggle;
extern const gauge::GAUGEHDR atc_toggle;
extern const gauge::GAUGEHDR map_toggle;
extern const gauge::GAUGEHDR invisible_toggle;
extern const gauge::GAUGEHDR close_subpanel;
extern const gauge::GAUGEHDR radios_toggle;
extern const gauge::GAUGEHDR landing_view_toggle;
extern const gauge::GAUGEHDR gps_toggle;
extern const gauge::GAUGEHDR throttle_toggle;
extern const gauge::GAUGEHDR compass_toggle;
extern const gauge::GAUGEHDR fuel_toggle;
extern const gauge::GAUGEHDR electricity_toggle;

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

}  // namespace orvalen
