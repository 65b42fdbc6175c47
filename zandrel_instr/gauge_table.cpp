// The gauge table of Zandrel_Instr: the one place that fixes the export order.
#include "frame/declare.h"
#include "zandrel_instr/gauges.h"

// The count must match the list below; the compiler checks it.
using ZandrelLinkage = gauge::GaugesLinkageOf<76>;

extern "C" {

// Unlike Linkage below, this table is left writable: its first entry starts with a null pointer,
// which the host fills in with its own function table when it loads the module. The entry with id
// 0 ends the list and must stay last.
GAUGE_EXPORT gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, nullptr}, {0, nullptr}};

// The module's 76 gauges in their export order.
GAUGE_EXPORT extern const ZandrelLinkage Linkage;
// Every entry has the same type, so swapping two still compiles and keeps the count at 76 while
// changing the export order. The order is not that of gauges.h, which groups by kind: there
// vor1_indicator follows old_xpdr, here gyro_compass does. The headers are defined in other source
// files, so constinit lets this initializer use their addresses but not read their contents; the
// table is therefore ready without depending on the order in which files are initialised. The
// extern declaration above is needed because a namespace-scope const would otherwise have internal
// linkage.
constinit const ZandrelLinkage Linkage = gauge::declare::linkage(
    zandrel::map_toggle, zandrel::kneeboard_toggle, zandrel::atc_toggle, zandrel::invisible_toggle,
    zandrel::radios_toggle, zandrel::gps_toggle, zandrel::throttle_toggle, zandrel::compass_toggle,
    zandrel::close_subpanel, zandrel::left_taxi_toggle, zandrel::right_taxi_toggle,
    zandrel::nav_instruments_toggle, zandrel::seat_up_toggle, zandrel::seat_down_toggle,
    zandrel::adf_indicator_toggle, zandrel::vor_indicator_toggle, zandrel::registration,
    zandrel::shut_down_engine, zandrel::old_adf, zandrel::old_com, zandrel::old_com1,
    zandrel::old_com2, zandrel::old_nav, zandrel::old_nav1, zandrel::old_nav2, zandrel::old_xpdr,
    zandrel::gyro_compass, zandrel::gyro_compass_knob, zandrel::altimeter, zandrel::airspeed_kts,
    zandrel::manifold_pressure, zandrel::gear_lamp_green, zandrel::gear_lamp_red,
    zandrel::stall_warning_light, zandrel::gear_hook_flaps_levers, zandrel::vertical_speed,
    zandrel::tachometer, zandrel::attitude, zandrel::voltmeter, zandrel::magnetic_compass,
    zandrel::carb_temperature, zandrel::turn_coordinator, zandrel::cht_indicator,
    zandrel::oil_pressure, zandrel::oil_temperature, zandrel::fuel_pressure,
    zandrel::fuel_quantity_main, zandrel::nav_lights_switch, zandrel::tail_hook_lever,
    zandrel::gear_lever, zandrel::hydr_press_indicator, zandrel::panel_lights_switch,
    zandrel::pitot_heat_switch, zandrel::master_switch, zandrel::elev_trim_indicator,
    zandrel::rudder_trim_indicator, zandrel::roll_trim_indicator, zandrel::nav_gps_switch,
    zandrel::rudder_trim_switch, zandrel::roll_trim_switch, zandrel::cowl_flaps_switch,
    zandrel::timer, zandrel::magnetos_switch, zandrel::flaps_lever, zandrel::throttle_quadrant,
    zandrel::flaps_gear_indicator, zandrel::starter, zandrel::vor1_indicator,
    zandrel::adf_indicator, zandrel::fuel_selector, zandrel::fuel_primer, zandrel::cowl_flaps_left,
    zandrel::cowl_flaps_right, zandrel::pitch_trim_wheel, zandrel::wing_folding,
    zandrel::tail_wheel_lock);
}
