// The fuel tanks' capacities in gallons. The host reports a tank's level only as a fraction, so
// the fuel gauge needs the capacities, which the engine start and shut-down gauges take over from
// the host when their window is set up. Until then they are 0 and the fuel gauge reads empty.
#pragma once

namespace orvalen {

extern double fuel_capacity_left_main;
extern double fuel_capacity_right_main;
extern double fuel_capacity_left_aux;
extern double fuel_capacity_right_aux;

}  // namespace orvalen
