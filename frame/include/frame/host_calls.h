// The host operations a module calls, through the function table the host wrote into this
// module's `ImportTable`.
#pragma once

#include <cstdint>

#include "frame/records.h"

// Each module defines its own `ImportTable`; the frame is compiled into every module.
extern "C" gauge::ImportTable ImportTable;

namespace gauge {

std::int32_t panel_window_toggle(std::uint32_t ident);
std::int32_t trigger_key_event(std::uint32_t event, std::uint32_t value = 0);
void lookup_var(MODULE_VAR* var);
bool execute_calculator_code(const char* code, double* number, std::int32_t* integer,
                             const char** text);
std::int32_t get_units_enum(const char* unit);
double aircraft_varget(std::uint32_t variable, std::int32_t unit, std::uint32_t index);

}  // namespace gauge
