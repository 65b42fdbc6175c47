/*
 * Forwards calls to host functions found in the import table's array of entry points. Each wrapper
 * names a slot and the function type to cast its entry to, and the compiler cannot check that the
 * two match. The table pointer is read at every call, so it must be set before the first.
 */
#include "frame/host_calls.h"

namespace gauge {
namespace {

using HostEntry = void (*)();

template <typename Fn>
Fn host_entry(std::size_t slot) {
  auto table = static_cast<const HostEntry*>(::ImportTable.host.pointer);
  return reinterpret_cast<Fn>(table[slot_entry(slot)]);
}

}  // namespace

std::int32_t panel_window_toggle(std::uint32_t ident) {
  return host_entry<PanelWindowToggleFn>(SLOT_PANEL_WINDOW_TOGGLE)(ident);
}

std::int32_t trigger_key_event(std::uint32_t event, std::uint32_t value) {
  return host_entry<TriggerKeyEventFn>(SLOT_TRIGGER_KEY_EVENT)(event, value);
}

void lookup_var(MODULE_VAR* var) { host_entry<LookupVarFn>(SLOT_LOOKUP_VAR)(var); }

bool execute_calculator_code(const char* code, double* number, std::int32_t* integer,
                             const char** text) {
  // The host's result becomes a bool here: nonzero is true.
  return host_entry<ExecuteCalculatorCodeFn>(SLOT_EXECUTE_CALCULATOR_CODE)(code, number, integer,
                                                                           text) != 0;
}

std::int32_t get_units_enum(const char* unit) {
  return host_entry<GetUnitsEnumFn>(SLOT_GET_UNITS_ENUM)(unit);
}

double aircraft_varget(std::uint32_t variable, std::int32_t unit, std::uint32_t index) {
  return host_entry<AircraftVargetFn>(SLOT_AIRCRAFT_VARGET)(variable, unit, index);
}

}  // namespace gauge
