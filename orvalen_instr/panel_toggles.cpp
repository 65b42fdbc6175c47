// The panel-toggle buttons: small square buttons that open, close and toggle panel windows,
// change the view, or call up the kneeboard, ATC and map windows.
#include "frame/declare.h"
#include "instruments/panel_toggle.h"
#include "orvalen_instr/gauges.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

namespace {

// The pictures among which a panel author may choose with the "b" key: exactly those of the
// configurable buttons.
constexpr instruments::PictureRange PICTURES = {100, 180};

// Left, top, width and height: the click area takes in columns and rows 3 to 15, so the outermost
// 3 at the left and top do not react.
constexpr PIXRECT BUTTON = {3, 3, 13, 13};

}  // namespace

// The buttons that only send their event.
namespace data_toggle_parts {
// Pictures 60, 70 and 80 lie below PICTURES, so no configurable button can take them with the "b"
// key.
constinit const ELEMENT_STATIC_IMAGE kneeboard = static_image(60, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE atc = static_image(80, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE map = static_image(70, {0, 0}, FLAGS_PLAIN);

// The records are read in order: the area opens with its help id, the click record inside it names
// rectangle, cursor, button and event, and the end records close first the area and then the list.
// The host sends the event itself, so no function of this module runs on the click.
constexpr MOUSERECT kneeboard_mouse[] = {
    gauge_area(43923), click_event(BUTTON, CURSOR_HAND, LEFT, 65876), end_area(), end_list()};
constexpr MOUSERECT atc_mouse[] = {gauge_area(43924), click_event(BUTTON, CURSOR_HAND, LEFT, 65564),
                                   end_area(), end_list()};
constexpr MOUSERECT map_mouse[] = {gauge_area(43919), click_event(BUTTON, CURSOR_HAND, LEFT, 66432),
                                   end_area(), end_list()};
}  // namespace data_toggle_parts

// Panels name a gauge by this string, so renaming it breaks the panels that use it. No service
// callback is passed, as the button has no parameters to read and no state to keep.
constinit const GAUGEHDR kneeboard_toggle =
    gauge_header("Kneeboard_Toggle", 19, elements<data_toggle_parts::kneeboard>,
                 data_toggle_parts::kneeboard_mouse);
constinit const GAUGEHDR atc_toggle =
    gauge_header("ATC_Toggle", 19, elements<data_toggle_parts::atc>, data_toggle_parts::atc_mouse);
constinit const GAUGEHDR map_toggle =
    gauge_header("Map_Toggle", 19, elements<data_toggle_parts::map>, data_toggle_parts::map_mouse);

// The configurable buttons differ only in picture, help id and tooltip.
namespace toggle_parts {
// The pictures run in steps of 10 from 100 to 180, the two ends of PICTURES; a picture added
// beyond 180 needs that range widened too.
constinit const ELEMENT_STATIC_IMAGE invisible = static_image(100, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE close_subpanel = static_image(110, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE radios = static_image(120, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE landing_view = static_image(130, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE gps = static_image(140, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE throttle = static_image(150, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE compass = static_image(160, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE fuel = static_image(170, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE electricity = static_image(180, {0, 0}, FLAGS_PLAIN);

// One record serves all the configurable buttons. Nothing in it tells them apart, so what a click
// does has to come from the placement that was clicked, not from this table.
constexpr MOUSERECT click = click_callback(BUTTON, CURSOR_HAND, LEFT, instruments::toggle_click);

// The only button with help id 0 and no tooltip either.
constexpr MOUSERECT invisible_mouse[] = {gauge_area(0), click, end_area(), end_list()};
constexpr MOUSERECT close_subpanel_mouse[] = {gauge_area(0), tooltip("Close the subpanel"), click,
                                              end_area(), end_list()};
constexpr MOUSERECT radios_mouse[] = {gauge_area(43910), click, end_area(), end_list()};
constexpr MOUSERECT landing_view_mouse[] = {gauge_area(0),
                                            tooltip("Switch between Normal and Landing view"),
                                            click, end_area(), end_list()};
constexpr MOUSERECT gps_mouse[] = {gauge_area(43911), click, end_area(), end_list()};
constexpr MOUSERECT throttle_mouse[] = {gauge_area(43912), click, end_area(), end_list()};
constexpr MOUSERECT compass_mouse[] = {gauge_area(43913), click, end_area(), end_list()};
// The only button here with both a help id and a tooltip text of its own.
constexpr MOUSERECT fuel_mouse[] = {gauge_area(43914), tooltip("Display/Hide the fuel subpanel"),
                                    click, end_area(), end_list()};
constexpr MOUSERECT electricity_mouse[] = {
    gauge_area(0), tooltip("Display/Hide the electricity switches"), click, end_area(), end_list()};

// Fixes what the configurable buttons have in common, the size 19 and the callback with the range
// of PICTURES, so that any of them may take any picture of that range. Being constexpr, it lets
// the headers below stay constinit; the picture list and mouse records passed in must therefore
// have static storage.
constexpr GAUGEHDR toggle(const char* name, const ELEMENT_HEADER* const* picture,
                          const MOUSERECT* mouse) {
  return gauge_header(name, 19, picture, mouse, instruments::toggle_callback<PICTURES>);
}
}  // namespace toggle_parts

using toggle_parts::toggle;
constinit const GAUGEHDR invisible_toggle =
    toggle("Invisible_Toggle", elements<toggle_parts::invisible>, toggle_parts::invisible_mouse);
constinit const GAUGEHDR close_subpanel = toggle(
    "Close_Subpanel", elements<toggle_parts::close_subpanel>, toggle_parts::close_subpanel_mouse);
constinit const GAUGEHDR radios_toggle =
    toggle("Radios_Toggle", elements<toggle_parts::radios>, toggle_parts::radios_mouse);
constinit const GAUGEHDR landing_view_toggle = toggle(
    "Landing_View_Toggle", elements<toggle_parts::landing_view>, toggle_parts::landing_view_mouse);
constinit const GAUGEHDR gps_toggle =
    toggle("GPS_Toggle", elements<toggle_parts::gps>, toggle_parts::gps_mouse);
constinit const GAUGEHDR throttle_toggle =
    toggle("Throttle_Toggle", elements<toggle_parts::throttle>, toggle_parts::throttle_mouse);
constinit const GAUGEHDR compass_toggle =
    toggle("Compass_Toggle", elements<toggle_parts::compass>, toggle_parts::compass_mouse);
constinit const GAUGEHDR fuel_toggle =
    toggle("Fuel_Toggle", elements<toggle_parts::fuel>, toggle_parts::fuel_mouse);
constinit const GAUGEHDR electricity_toggle = toggle(
    "Electricity_Toggle", elements<toggle_parts::electricity>, toggle_parts::electricity_mouse);

}  // namespace orvalen
