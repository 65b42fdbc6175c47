// The engine, electrical, hydraulic and fuel instruments and the throttle quadrant. The dials are
// data for the host; the voltmeter's tooltip reads the bus voltage, the fuel gauge turns tank
// levels into gallons with the capacities the engine gauges take over from the host, and the
// quadrant's levers are set from where the pilot clicks or drags in their slots.
#include "frame/declare.h"
#include "frame/host_values.h"
#include "instruments/dial.h"
#include "instruments/throttle_quadrant.h"
#include "orvalen_instr/fuel_state.h"
#include "orvalen_instr/gauges.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;
using instruments::data_dial;
using instruments::Dial;
using instruments::dial_needle;

// Tachometer: the small hand reads thousands of rpm and stops at 3300; the large one turns half a
// turn per 500 rpm.
constexpr Dial<2> TACHOMETER = {
    .name = "Tachometer",
    .width_mm = 100,
    .background = 1360,
    .cover = 1390,
    .needles = {instruments::tachometer_thousands_hand(1380),
                instruments::tachometer_hundreds_hand(1370)},
    .tooltip_id = 12816,
};
constinit const GAUGEHDR tachometer = data_dial<TACHOMETER>::header;

// Manifold pressure, 10 to 50 inHg; the needle rests on its stops below 10 and above 50. The host
// gives pounds per square foot, 70.7328 to the inch of mercury.
namespace manifold_parts {
constexpr NONLINEARITY table[] = {
    {{88, 260}, 0},        {{88, 260}, 707.328},   {{30, 151}, 2121.984},
    {{211, 255}, 3536.64}, {{211, 255}, 4243.968},
};
}  // namespace manifold_parts

constexpr Dial<1> MANIFOLD_PRESSURE = {
    .name = "Manifold_Pressure",
    .width_mm = 100,
    .background = 1180,
    .cover = 1200,
    .needles = {dial_needle(1190, {151, 151}, {49, 18}, 391, manifold_parts::table, failure<2, 0>)},
    .tooltip_id = 12448,
};
constinit const GAUGEHDR manifold_pressure = data_dial<MANIFOLD_PRESSURE>::header;

constexpr Dial<1> CHT_INDICATOR = {
    .name = "CHT_Indicator",
    .width_mm = 100,
    .background = 1430,
    .cover = 1450,
    .needles = {instruments::cylinder_head_needle(1440)},
    .tooltip_id = 12496,
};
constinit const GAUGEHDR cht_indicator = data_dial<CHT_INDICATOR>::header;

// The two oil gauges: two pressure needles below a temperature needle; they differ only in their
// background. The host gives pressures in pounds per square foot, 144 to the psi. The right
// needle's table runs from high to low values: it turns clockwise as the pressure falls.
namespace oil_parts {
constexpr NONLINEARITY right_pressure_table[] = {
    {{162, 118}, 5040}, {{162, 118}, 4320}, {{227, 203}, 2160}, {{162, 250}, 720}, {{162, 250}, 0},
};
constexpr NONLINEARITY left_pressure_table[] = {
    {{118, 250}, -144},  {{118, 250}, 0},     {{53, 182}, 14400},
    {{118, 117}, 28800}, {{118, 117}, 43200},
};
// 0 and 150 degrees Celsius, in degrees Rankine; the needle holds on 150 up to 200.
constexpr NONLINEARITY temperature_table[] = {
    {{22, 110}, 489.87}, {{22, 110}, 491.67}, {{259, 110}, 761.67}, {{259, 110}, 851.67}};

constexpr instruments::DialNeedle NEEDLES[] = {
    dial_needle(1312, {163, 182}, {8, 8}, 425, right_pressure_table, failure<2, 0>),
    dial_needle(1312, {119, 182}, {8, 8}, 562, left_pressure_table, failure<2, 0>),
    dial_needle(1310, {141, 141}, {65, 10}, 561, temperature_table, failure<2, 0>),
};

constexpr MOUSERECT mouse[] = {
    gauge_area(), area({0, 0, 280, 140}, 43855),     end_area(), area({0, 0, 140, 140}, 43854),
    end_area(),   area({140, 140, 140, 140}, 43820), end_area(), end_area(),
    end_list(),
};

constexpr Dial<3> oil_gauge(const char* name, std::int32_t background) {
  return {
      .name = name,
      .width_mm = 100,
      .background = background,
      .cover = 1330,
      .needles = {NEEDLES[0], NEEDLES[1], NEEDLES[2]},
      .mouse = mouse,
  };
}
}  // namespace oil_parts

constexpr Dial<3> OIL_TEMP_PRESS_1 = oil_parts::oil_gauge("Oil_Temp_Press_1", 1340);
constexpr Dial<3> OIL_TEMP_PRESS_2 = oil_parts::oil_gauge("Oil_Temp_Press_2", 1350);
constinit const GAUGEHDR oil_temp_press_1 = data_dial<OIL_TEMP_PRESS_1>::header;
constinit const GAUGEHDR oil_temp_press_2 = data_dial<OIL_TEMP_PRESS_2>::header;

// Outside air temperature, -50 to 50 degrees Celsius.
namespace oat_parts {
constexpr NONLINEARITY table[] = {
    {{35, 89}, -70}, {{35, 89}, -50}, {{59, 74}, -30}, {{97, 65}, 0},
    {{135, 74}, 30}, {{157, 88}, 50}, {{157, 88}, 70},
};
}  // namespace oat_parts

constexpr Dial<1> OAT_INDICATOR = {
    .name = "OAT_Indicator",
    .width_mm = 100,
    .background = 1460,
    .cover = 1480,
    .needles = {dial_needle(1470, {97, 162}, {0, 2}, 341, oat_parts::table)},
    .tooltip_id = 12836,
};
constinit const GAUGEHDR oat_indicator = data_dial<OAT_INDICATOR>::header;

// Hydraulic pressure, 0 to 2000 psi; its tooltip is an expression the host evaluates.
namespace hydraulic_parts {
constexpr NONLINEARITY table[] = {
    {{30, 108}, -1},      {{30, 108}, 0},       {{108, 30}, 144000},
    {{270, 108}, 288000}, {{270, 108}, 432000},
};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    tooltip("Hydraulic Pressure (%((A:HYDRAULIC PRESSURE, psi))%!d! PSI)"),
    end_area(),
    end_list(),
};
}  // namespace hydraulic_parts

constexpr Dial<1> HYDR_PRESS_INDICATOR = {
    .name = "Hydr_Press_Indicator",
    .width_mm = 80,
    .background = 2270,
    .cover = 2290,
    .needles = {dial_needle(2280, {108, 108}, {39, 10}, 732, hydraulic_parts::table)},
    .mouse = hydraulic_parts::mouse,
};
constinit const GAUGEHDR hydr_press_indicator = data_dial<HYDR_PRESS_INDICATOR>::header;

// Voltmeter: its tooltip reads the bus voltage afresh, not the needle's last reading.
namespace voltmeter_parts {
double FSAPI bus_voltage(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return looked_up(753);
}

constexpr MOUSE_TOOLTIP_ARG argument[] = {{bus_voltage, nullptr}};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    tooltip("Main bus voltage (%1!4.1f! volts)", argument),
    end_area(),
    end_list(),
};
}  // namespace voltmeter_parts

constexpr Dial<1> VOLTMETER = {
    .name = "Voltmeter",
    .width_mm = 100,
    .background = 2390,
    .cover = 2410,
    .needles = {instruments::voltmeter_needle(2400)},
    .mouse = voltmeter_parts::mouse,
};
constinit const GAUGEHDR voltmeter = data_dial<VOLTMETER>::header;

// Fuel quantity: four tanks on one face. The host gives a tank's level as a fraction of full
// times 8388610; its capacity comes from the engine gauges. The contents last shown are kept
// for the tooltips.
double fuel_gallons_left_main = 0;
double fuel_gallons_right_main = 0;
double fuel_gallons_left_aux = 0;
double fuel_gallons_right_aux = 0;

namespace fuel_parts {
template <double& Capacity, double& Gallons>
double FSAPI contents(ELEMENT_NEEDLE* needle) {
  Gallons = Capacity * needle->source.value / 8388610;
  return Gallons;
}

template <double& Gallons>
double FSAPI shown(double, std::uint32_t, const char*, MODULE_VAR*, GAUGEHDR*) {
  return Gallons;
}

// The main dials read up to 70 gallons and the auxiliary dials up to 30; the left dials run
// anticlockwise as their tanks fill.
constexpr NONLINEARITY right_aux_table[] = {
    {{177, 282}, -1}, {{177, 282}, 0},  {{161, 255}, 5},  {{159, 224}, 10}, {{159, 205}, 15},
    {{166, 190}, 20}, {{171, 178}, 25}, {{176, 170}, 30}, {{176, 170}, 40},
};
constexpr NONLINEARITY left_aux_table[] = {
    {{121, 173}, 40}, {{121, 173}, 30}, {{129, 178}, 25}, {{134, 191}, 20}, {{141, 205}, 15},
    {{142, 224}, 10}, {{138, 254}, 5},  {{123, 281}, 0},  {{123, 281}, -1},
};
constexpr NONLINEARITY right_main_table[] = {
    {{179, 129}, -1}, {{179, 129}, 0}, {{170, 119}, 10}, {{163, 102}, 20}, {{157, 81}, 30},
    {{161, 61}, 40},  {{162, 45}, 50}, {{171, 32}, 60},  {{177, 19}, 70},  {{177, 19}, 80},
};
constexpr NONLINEARITY left_main_table[] = {
    {{123, 20}, 80}, {{123, 20}, 70},  {{129, 32}, 60},  {{138, 45}, 50}, {{144, 60}, 40},
    {{145, 82}, 30}, {{139, 102}, 20}, {{131, 119}, 10}, {{122, 129}, 0}, {{122, 129}, -1},
};

constexpr MOUSE_TOOLTIP_ARG arguments[] = {
    {shown<fuel_gallons_left_main>, nullptr},
    {shown<fuel_gallons_right_main>, nullptr},
    {shown<fuel_gallons_left_aux>, nullptr},
    {shown<fuel_gallons_right_aux>, nullptr},
};
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({0, 0, 150, 150}),
    tooltip("Fuel quantity left main tank (%1!3.1f! gal)", arguments),
    end_area(),
    area({150, 0, 150, 150}),
    tooltip("Fuel quantity right main tank (%2!3.1f! gal)", arguments),
    end_area(),
    area({0, 150, 150, 150}),
    tooltip("Fuel quantity left auxiliary tank (%3!3.1f! gal)", arguments),
    end_area(),
    area({150, 150, 150, 150}),
    tooltip("Fuel quantity right auxiliary tank (%4!3.1f! gal)", arguments),
    end_area(),
    end_area(),
    end_list(),
};

template <std::size_t N>
constexpr instruments::DialNeedle tank(PIXPOINT position, std::uint32_t level_token,
                                       const NONLINEARITY (&table)[N], NeedleCallback callback) {
  return dial_needle(2330, position, {23, 9}, level_token, table, failure<2, 0>, callback);
}
}  // namespace fuel_parts

constexpr Dial<4> FUEL_QUANTITY = {
    .name = "Fuel_Quantity",
    .width_mm = 100,
    .background = 2320,
    .cover = 2340,
    .needles =
        {
            fuel_parts::tank({232, 225}, 297, fuel_parts::right_aux_table,
                             fuel_parts::contents<fuel_capacity_right_aux, fuel_gallons_right_aux>),
            fuel_parts::tank({68, 225}, 291, fuel_parts::left_aux_table,
                             fuel_parts::contents<fuel_capacity_left_aux, fuel_gallons_left_aux>),
            fuel_parts::tank(
                {232, 75}, 383, fuel_parts::right_main_table,
                fuel_parts::contents<fuel_capacity_right_main, fuel_gallons_right_main>),
            fuel_parts::tank({68, 75}, 289, fuel_parts::left_main_table,
                             fuel_parts::contents<fuel_capacity_left_main, fuel_gallons_left_main>),
        },
    .mouse = fuel_parts::mouse,
};
constinit const GAUGEHDR fuel_quantity = data_dial<FUEL_QUANTITY>::header;

// Throttle quadrant: the throttle, propeller and mixture levers in their slots, each slot with
// the host's tooltip of its lever.
namespace throttle_quadrant_parts {
extern const ELEMENT_SLIDER throttle;
extern const ELEMENT_SLIDER propeller;
extern const ELEMENT_SLIDER mixture;

constinit const ELEMENT_STATIC_IMAGE background =
    static_image(2230, {0, 0}, FLAGS_PLAIN, elements<throttle>);
constinit const ELEMENT_SLIDER throttle = instruments::throttle_lever(2260, elements<propeller>);
constinit const ELEMENT_SLIDER propeller = instruments::propeller_lever(2250, elements<mixture>);
constinit const ELEMENT_SLIDER mixture = instruments::mixture_lever(2240, nullptr);

constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area(instruments::THROTTLE_SLOT),
    host_tooltip(12704),
    end_area(),
    area(instruments::PROPELLER_SLOT),
    host_tooltip(12696),
    end_area(),
    area(instruments::MIXTURE_SLOT),
    host_tooltip(12688),
    end_area(),
    instruments::throttle_area,
    instruments::propeller_area,
    instruments::mixture_area,
    end_area(),
    end_list(),
};
}  // namespace throttle_quadrant_parts

constinit const GAUGEHDR throttle_quadrant =
    gauge_header("Throttle_Quadrant", 150, elements<throttle_quadrant_parts::background>,
                 throttle_quadrant_parts::mouse, instruments::throttle_quadrant_callback);

}  // namespace orvalen
