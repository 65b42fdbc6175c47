// The module-wide state that several gauge families share.
#include "orvalen_instr/fuel_state.h"
#include "orvalen_instr/radio_state.h"

namespace orvalen {

bool com_power = true;
bool nav_power = true;
bool nav_tone = false;
bool adf_power = true;
bool adf_tone = false;
bool xpdr_power = true;

double fuel_capacity_left_main = 0;
double fuel_capacity_right_main = 0;
double fuel_capacity_left_aux = 0;
double fuel_capacity_right_aux = 0;

}  // namespace orvalen
