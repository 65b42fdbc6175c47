// The gauge table of Zandrel_Instr: the one place that fixes the export order.
#include "frame/declare.h"
#include "zandrel_instr/gauges.h"

// The count must match the list below; the compiler checks it.
using ZandrelLinkage = gauge::GaugesLinkageOf<45>;

extern "C" {

GAUGE_EXPORT gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, nullptr}, {0, nullptr}};

// The module's 76 gauges in their export order; those not built yet are named in comments where
// they will stand.
GAUGE_EXPORT extern const ZandrelLinkage Linkage;
constinit const ZandrelLinkage Linkage = gauge::declare::linkage(
    zandrel::map_toggle, zandrel::kneeboard_toggle, zandrel::atc_toggle, zandrel::invisible_toggle,
    zandrel::radios_toggle, zandrel::gps_toggle, zandrel::throttle_toggle, zandrel::compass_toggle,
    zandrel::close_subpanel, zandrel::left_taxi_toggle, zandrel::right_taxi_toggle,
    zandrel::nav_instruments_toggle, zandrel::seat_up_toggle, zandrel::seat_down_toggle,
    zandrel::adf_indicator_toggle, zandrel::vor_indicator_toggle,
    // Registration
    zandrel::shut_down_engine,
    // Old_ADF, Old_COM, Old_COM1, Old_COM2, Old_NAV, Old_NAV1, Old_NAV2, Old_XPDR
    zandrel::gyro_compass, zandrel::gyro_compass_knob, zandrel::altimeter, zandrel::airspeed_kts,
    zandrel::manifold_pressure, zandrel::gear_lamp_green, zandrel::gear_lamp_red,
    zandrel::stall_warning_light,
    // Gear_Hook_Flaps_Levers
    zandrel::vertical_speed, zandrel::tachometer, zandrel::attitude, zandrel::voltmeter,
    zandrel::magnetic_compass, zandrel::carb_temperature, zandrel::turn_coordinator,
    zandrel::cht_indicator, zandrel::oil_pressure, zandrel::oil_temperature, zandrel::fuel_pressure,
    zandrel::fuel_quantity_main,
    // Nav_Lights_Switch, Tail_Hook_Lever, Gear_Lever
    zandrel::hydr_press_indicator,
    // Panel_Lights_Switch, Pitot_Heat_Switch, Master_Switch
    zandrel::elev_trim_indicator, zandrel::rudder_trim_indicator, zandrel::roll_trim_indicator,
    // NAV_GPS_Switch, Rudder_Trim_Switch, Roll_Trim_Switch, Cowl_Flaps_Switch
    zandrel::timer,
    // Magnetos_Switch, Flaps_Lever, Throttle_Quadrant
    zandrel::flaps_gear_indicator,
    // Starter, VOR1_Indicator, ADF_Indicator, Fuel_Selector, Fuel_Primer
    zandrel::cowl_flaps_left, zandrel::cowl_flaps_right
    // Pitch_Trim_Wheel, Wing_Folding, Tail_Wheel_Lock
);
}
