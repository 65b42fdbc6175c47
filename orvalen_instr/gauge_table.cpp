// The gauge table of Orvalen_Instr: the one place that fixes the export order.
#include "frame/declare.h"
#include "orvalen_instr/gauges.h"

// The count must match the list below; the compiler checks it.
using OrvalenLinkage = gauge::GaugesLinkageOf<62>;

extern "C" {

// Not const, because the host fills in the null pointer beside its id when it loads the module;
// the entry with id 0 ends the list. The host finds the table by its exported name, so neither the
// name nor the C linkage may change.
GAUGE_EXPORT gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, nullptr}, {0, nullptr}};

// The module's 62 gauges in their export order.
GAUGE_EXPORT extern const OrvalenLinkage Linkage;
// An argument's place in this list is the gauge's place in the export, so an insertion in the
// middle shifts those after it. A new gauge needs its declaration in gauges.h, its entry here and
// a count of 63 above. The extern declaration before this line gives the const object external
// linkage, and constinit makes the compiler refuse a table that would need code at start-up.
constinit const OrvalenLinkage Linkage = gauge::declare::linkage(
    orvalen::engine_on, orvalen::engine_off, orvalen::registration, orvalen::kneeboard_toggle,
    orvalen::atc_toggle, orvalen::map_toggle, orvalen::invisible_toggle, orvalen::close_subpanel,
    orvalen::radios_toggle, orvalen::landing_view_toggle, orvalen::gps_toggle,
    orvalen::throttle_toggle, orvalen::compass_toggle, orvalen::fuel_toggle,
    orvalen::electricity_toggle, orvalen::radio_com, orvalen::radio_adf, orvalen::radio_nav,
    orvalen::radio_iff_xpdr, orvalen::autopilot_switch, orvalen::ap_tester, orvalen::altimeter,
    orvalen::attitude, orvalen::turn_coordinator, orvalen::vertical_speed, orvalen::gyro_compass,
    orvalen::airspeed, orvalen::attitude_with_cage, orvalen::oil_temp_press_1,
    orvalen::oil_temp_press_2, orvalen::tachometer, orvalen::manifold_pressure,
    orvalen::cht_indicator, orvalen::throttle_quadrant, orvalen::hydr_press_indicator,
    orvalen::magnetos_switch, orvalen::fuel_quantity, orvalen::adf_vor_indicator,
    orvalen::waltham_clock, orvalen::oat_indicator, orvalen::whiskey_compass, orvalen::voltmeter,
    orvalen::adf_vor_indicator_small, orvalen::nav_gps_switch, orvalen::battery_switch,
    orvalen::navigation_lights_switch, orvalen::landing_lights_switch,
    orvalen::beacon_lights_switch, orvalen::strobe_lights_switch, orvalen::panel_lights_switch,
    orvalen::pitot_heat_switch, orvalen::generator_switch, orvalen::fuel_valve,
    orvalen::avionics_switch, orvalen::starter_switch, orvalen::carburetor_heat,
    orvalen::engine_primer, orvalen::generator_light, orvalen::gear_warning_light,
    orvalen::dive_brake_warning_light, orvalen::tail_hook_warning_light,
    orvalen::flaps_warning_light);
}
