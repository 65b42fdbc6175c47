// The gauge headers of module Orvalen_Instr, listed by the gauge table.
#pragma once

#include "frame/records.h"

namespace orvalen {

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
