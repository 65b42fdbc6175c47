// The gauge table of Zandrel_Instr: the one place that fixes the export order.
#include "frame/declare.h"
#include "zandrel_instr/gauges.h"

// The count must match the list below; the compiler checks it.
using ZandrelLinkage = gauge::GaugesLinkageOf<26>;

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
    // Manifold_Pressure, Gear_Lamp_Green, Gear_Lamp_Red, Stall_Warning_Light,
    // Gear_Hook_Flaps_Levers
    zandrel::vertical_speed,
    // Tachometer
    zandrel::attitude,
    // Voltmeter
    zandrel::magnetic_compass,
    // Carb_Temperature
    zandrel::turn_coordinator,
    // CHT_Indicator, Oil_Pressure, Oil_Temperature, Fuel_Pressure, Fuel_Quantity_Main,
    // Nav_Lights_Switch, Tail_Hook_Lever, Gear_Lever, Hydr_Press_Indicator, Panel_Lights_Switch,
    // Pitot_Heat_Switch, Master_Switch, Elev_Trim_Indicator, Rudder_Trim_Indicator,
    // Roll_Trim_Indicator, NAV_GPS_Switch, Rudder_Trim_Switch, Roll_Trim_Switch, Cowl_Flaps_Switch
    zandrel::timer
    // Magnetos_Switch, Flaps_Lever, Throttle_Quadrant, Flaps_Gear_Indicator, Starter,
    // VOR1_Indicator, ADF_Indicator, Fuel_Selector, Fuel_Primer, Cowl_Flaps_Left,
    // Cowl_Flaps_Right, Pitch_Trim_Wheel, Wing_Folding, Tail_Wheel_Lock
);
}
