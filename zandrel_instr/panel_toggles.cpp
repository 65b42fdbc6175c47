// The panel-toggle buttons: small square buttons that open, close and toggle panel windows,
// change the view or the seat height, or call up the map, kneeboard and ATC windows.
#include "frame/declare.h"
#include "frame/host_calls.h"
#include "instruments/panel_toggle.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace {

// The pictures among which a panel author may choose with the "b" key: exactly those of the
// configurable buttons.
constexpr instruments::PictureRange PICTURES = {70, 190};

constexpr PIXRECT BUTTON = {3, 3, 13, 13};

}  // namespace

// The buttons that only send their event.
namespace data_toggle_parts {
constinit const ELEMENT_STATIC_IMAGE map = static_image(50, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE kneeboard = static_image(40, {0, 0}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE atc = static_image(60, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT map_mouse[] = {gauge_area(43919), click_event(BUTTON, CURSOR_HAND, LEFT, 66432),
                                   end_area(), end_list()};
constexpr MOUSERECT kneeboard_mouse[] = {
    gauge_area(43923), click_event(BUTTON, CURSOR_HAND, LEFT, 65876), end_area(), end_list()};
constexpr MOUSERECT atc_mouse[] = {gauge_area(43924), click_event(BUTTON, CURSOR_HAND, LEFT, 65564),
                                   end_area(), end_list()};
}  // namespace data_toggle_parts

constinit const GAUGEHDR map_toggle =
    gauge_header("Map_Toggle", 19, elements<data_toggle_parts::map>, data_toggle_parts::map_mouse);
constinit const GAUGEHDR kneeboard_toggle =
    gauge_header("Kneeboard_Toggle", 19, elements<data_toggle_parts::kneeboard>,
                 data_toggle_parts::kneeboard_mouse);
constinit const GAUGEHDR atc_toggle =
    gauge_header("ATC_Toggle", 19, elements<data_toggle_parts::atc>, data_toggle_parts::atc_mouse);

// The configurable buttons differ only in picture and help id; the seat buttons, unconfigured,
// also move the seat three steps.
namespace toggle_parts {

template <std::uint32_t SeatEvent>
std::int32_t FSAPI seat_click(MOUSE_CLICK* click, std::uint32_t) {
  if (!instruments::toggle_press(click->gauge)) {
    for (int step = 0; step < 3; ++step) trigger_key_event(SeatEvent);
  }
  return 0;
}

constexpr std::uint32_t SEAT_UP = 66524;
constexpr std::uint32_t SEAT_DOWN = 66525;

template <std::int32_t Picture, std::uint32_t HelpId,
          MouseCallback Click = instruments::toggle_click>
struct toggle {
  static constexpr ELEMENT_STATIC_IMAGE picture = static_image(Picture, {0, 0}, FLAGS_PLAIN);
  static constexpr MOUSERECT mouse[] = {
      gauge_area(HelpId), click_callback(BUTTON, CURSOR_HAND, LEFT, Click), end_area(), end_list()};
  static constexpr GAUGEHDR header(const char* name) {
    return gauge_header(name, 19, elements<picture>, mouse, instruments::toggle_callback<PICTURES>);
  }
};

}  // namespace toggle_parts

using toggle_parts::toggle;
constinit const GAUGEHDR invisible_toggle = toggle<190, 0>::header("Invisible_Toggle");
constinit const GAUGEHDR radios_toggle = toggle<110, 43910>::header("Radios_Toggle");
constinit const GAUGEHDR gps_toggle = toggle<120, 43911>::header("GPS_Toggle");
constinit const GAUGEHDR throttle_toggle = toggle<130, 43912>::header("Throttle_Toggle");
constinit const GAUGEHDR compass_toggle = toggle<140, 43913>::header("Compass_Toggle");
constinit const GAUGEHDR close_subpanel = toggle<150, 0>::header("Close_Subpanel");
constinit const GAUGEHDR left_taxi_toggle = toggle<160, 0>::header("Left_Taxi_Toggle");
constinit const GAUGEHDR right_taxi_toggle = toggle<170, 0>::header("Right_Taxi_Toggle");
constinit const GAUGEHDR nav_instruments_toggle = toggle<180, 0>::header("Nav_Instruments_Toggle");
constinit const GAUGEHDR seat_up_toggle =
    toggle<90, 0, toggle_parts::seat_click<toggle_parts::SEAT_UP>>::header("Seat_Up_Toggle");
constinit const GAUGEHDR seat_down_toggle =
    toggle<100, 0, toggle_parts::seat_click<toggle_parts::SEAT_DOWN>>::header("Seat_Down_Toggle");
constinit const GAUGEHDR adf_indicator_toggle = toggle<70, 0>::header("ADF_Indicator_Toggle");
constinit const GAUGEHDR vor_indicator_toggle = toggle<80, 0>::header("VOR_Indicator_Toggle");

}  // namespace zandrel
