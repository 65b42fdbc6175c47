// The gauge table of Orvalen_Instr: the one place that fixes the export order.
#include "frame/declare.h"
#include "orvalen_instr/gauges.h"

namespace {

void FSAPI module_start() {}
void FSAPI module_end() {}

}  // namespace

// The count must match the list below; the compiler checks it.
using OrvalenLinkage = gauge::GaugesLinkageOf<21>;

extern "C" {

GAUGE_EXPORT gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, nullptr}, {0, nullptr}};

// The module's 62 gauges in their export order; those not built yet are named in comments where
// they will stand.
GAUGE_EXPORT extern const OrvalenLinkage Linkage;
constinit const OrvalenLinkage Linkage = gauge::declare::linkage(
    module_start, module_end,
    // Engine_On, Engine_Off, Registration
    orvalen::kneeboard_toggle, orvalen::atc_toggle, orvalen::map_toggle, orvalen::invisible_toggle,
    orvalen::close_subpanel, orvalen::radios_toggle, orvalen::landing_view_toggle,
    orvalen::gps_toggle, orvalen::throttle_toggle, orvalen::compass_toggle, orvalen::fuel_toggle,
    orvalen::electricity_toggle,
    // Radio_COM, Radio_ADF, Radio_NAV, Radio_IFF_XPDR, Autopilot_Switch, AP_Tester
    orvalen::altimeter, orvalen::attitude, orvalen::turn_coordinator, orvalen::vertical_speed,
    orvalen::gyro_compass, orvalen::airspeed, orvalen::attitude_with_cage,
    // Oil_Temp_Press_1, Oil_Temp_Press_2, Tachometer, Manifold_Pressure, CHT_Indicator,
    // Throttle_Quadrant, Hydr_Press_Indicator, Magnetos_Switch, Fuel_Quantity,
    // ADF_VOR_Indicator
    orvalen::waltham_clock,
    // OAT_Indicator
    orvalen::whiskey_compass
    // Voltmeter, ADF_VOR_Indicator_Small, NAV_GPS_Switch, Battery_Switch,
    // Navigation_Lights_Switch, Landing_Lights_Switch, Beacon_Lights_Switch,
    // Strobe_Lights_Switch, Panel_Lights_Switch, Pitot_Heat_Switch, Generator_Switch,
    // Fuel_Valve, Avionics_Switch, Starter_Switch, Carburetor_Heat, Engine_Primer,
    // Generator_Light, Gear_Warning_Light, Dive_Brake_Warning_Light, Tail_Hook_Warning_Light,
    // Flaps_Warning_Light
);
}
