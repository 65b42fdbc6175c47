// The radio compass and the course deviation indicator of the first NAV receiver. Both follow
// the module's main switches of their radios (radio_state.h), not the host's: while the ADF is
// off its needle parks at three o'clock, and while the first NAV is off every moving part of the
// VOR1 indicator but its course card and knob rests. Installing either switches its radio off,
// as installing the radio's own faceplate does.
#include <cmath>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "frame/maths.h"
#include "zandrel_instr/gauges.h"
#include "zandrel_instr/radio_state.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace {

// A card the host turns anticlockwise by a token's degrees about `centre`.
constexpr ELEMENT_SPRITE turning_card(std::int32_t bitmap, std::uint32_t degrees, PIXPOINT centre,
                                      const ELEMENT_HEADER* const* above) {
  return {
      .header = layer(ElementKind::sprite, bitmap, {0, 0}, FLAGS_MOVING, above),
      .x = {no_token, 0},
      .x_callback = nullptr,
      .y = {no_token, 0},
      .y_callback = nullptr,
      .rotation = {token(degrees), 1},
      .rotation_callback = nullptr,
      .texture_center = centre,
      .texture_scale_x = 1.0f,
      .texture_scale_y = 1.0f,
      .window = {0, 0},
  };
}

// A knob the host turns by its token, without a table.
constexpr ELEMENT_NEEDLE card_knob(std::int32_t bitmap, PIXPOINT position, std::uint32_t degrees,
                                   PIXPOINT pivot, const ELEMENT_HEADER* const* above = nullptr) {
  return {
      .header = layer(ElementKind::needle, bitmap, position, FLAGS_MOVING, above),
      .source = token(degrees),
      .callback = nullptr,
      .pivot = pivot,
      .table = nullptr,
      .table_size = 0,
  };
}

}  // namespace

// ADF_Indicator: the card the pilot sets, the bearing needle over it, the card knob.
namespace adf_indicator_parts {
extern const ELEMENT_SPRITE card;
extern const ELEMENT_NEEDLE needle;
extern const ELEMENT_STATIC_IMAGE bezel;
extern const ELEMENT_NEEDLE knob;

constexpr double PARKED = 90;  // three o'clock

double FSAPI bearing(ELEMENT_NEEDLE* pointer) {
  return adf.main_switch ? pointer->source.value : PARKED;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
  if (service == SERVICE_PRE_INSTALL) adf.main_switch = false;
}

constexpr NONLINEARITY needle_table[] = {{{73, 63}, 0}, {{73, 83}, 180}};

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1300, {0, 0}, FLAGS_PLAIN, elements<card>, failure<5, 0>);
constinit const ELEMENT_SPRITE card = turning_card(1340, 22, {73, 73}, elements<needle>);
constinit const ELEMENT_NEEDLE needle = {
    .header =
        layer(ElementKind::needle, 1330, {73, 73}, FLAGS_MOVING, elements<bezel>, failure<21, 2>),
    .source = token(39),
    .callback = bearing,
    .pivot = {45, 5},
    .table = needle_table,
    .table_size = table_size(needle_table),
};
constinit const ELEMENT_STATIC_IMAGE bezel =
    static_image(1320, {0, 0}, FLAGS_PLAIN, elements<knob>);
constinit const ELEMENT_NEEDLE knob = card_knob(1310, {18, 126}, 22, {14, 14});

constexpr MOUSERECT mouse[] = {
    gauge_area(43776),
    area({4, 112, 28, 28}, 43777),  // the card knob
    click_event({0, 0, 14, 28}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65882),
    click_event({14, 0, 14, 28}, CURSOR_UP_ARROW, LEFT_REPEAT, 65881),
    end_area(),
    end_area(),
    end_list(),
};
}  // namespace adf_indicator_parts

constinit const GAUGEHDR adf_indicator =
    gauge_header("ADF_Indicator", 100, elements<adf_indicator_parts::face>,
                 adf_indicator_parts::mouse, adf_indicator_parts::callback);

// VOR1_Indicator: the course card, the glideslope and TO/FROM flags, the deviation and glideslope
// needles, the course knob and the blinking lamp.
namespace vor1_indicator_parts {
extern const ELEMENT_SPRITE card;
extern const ELEMENT_ICON glideslope_flag;
extern const ELEMENT_ICON to_from_flag;
extern const ELEMENT_NEEDLE deviation_needle;
extern const ELEMENT_NEEDLE glideslope_needle;
extern const ELEMENT_STATIC_IMAGE bezel;
extern const ELEMENT_NEEDLE knob;
extern const ELEMENT_ICON lamp;

constexpr std::uint32_t COURSE = 45;  // whole degrees, as the knob steps them
constexpr std::uint32_t COURSE_SET = 65716;
constexpr std::uint32_t LAMP_CONDITION = 354;
constexpr std::uint32_t SIMULATION_TIME = 604;

// The flags show their stripes and the needles stand centred while the receiver is off.
double FSAPI glideslope_flag_picture(ELEMENT_ICON* flag) {
  return nav1.main_switch ? flag->source.value : 0;
}
double FSAPI to_from_picture(ELEMENT_ICON* flag) {
  return nav1.main_switch ? truncated(flag->source.value) : 0;
}
double FSAPI deviation(ELEMENT_NEEDLE* pointer) {
  return nav1.main_switch ? pointer->source.value : 0;
}
double FSAPI glideslope(ELEMENT_NEEDLE* pointer) {
  return nav1.main_switch ? pointer->source.value : 0;
}

// The lamp blinks with a period of 0.51 s, dark for the first half of each period.
constexpr double BLINK_PERIOD = 0.51;
double FSAPI lamp_picture(ELEMENT_ICON*) {
  const double phase = gauge::maths::fmod(looked_up(SIMULATION_TIME), BLINK_PERIOD);
  const bool lit = phase > BLINK_PERIOD / 2 && looked_up(LAMP_CONDITION) > 0 && nav1.main_switch;
  return lit ? 0 : -1;
}

// The knob steps the course a degree round the circle, from the whole degrees the host holds.
std::int32_t FSAPI course_down(MOUSE_CLICK*, std::uint32_t) {
  const std::int32_t course = truncated(looked_up(COURSE));
  trigger_key_event(COURSE_SET, static_cast<std::uint32_t>(course > 0 ? course - 1 : 359));
  return 0;
}
std::int32_t FSAPI course_up(MOUSE_CLICK*, std::uint32_t) {
  const std::int32_t course = truncated(looked_up(COURSE));
  trigger_key_event(COURSE_SET, static_cast<std::uint32_t>(course < 360 ? course + 1 : 1));
  return 0;
}

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
  if (service == SERVICE_PRE_INSTALL) nav1.main_switch = false;
}

constexpr NONLINEARITY deviation_table[] = {{{100, 71}, 1}, {{41, 71}, -1}};
constexpr NONLINEARITY glideslope_table[] = {{{99, 46}, -1}, {{99, 95}, 1}};

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1200, {0, 0}, FLAGS_PLAIN, elements<card>, failure<14, 0>);
constinit const ELEMENT_SPRITE card = turning_card(1230, 854, {70, 70}, elements<glideslope_flag>);
constinit const ELEMENT_ICON glideslope_flag =
    icon(1240, {87, 63}, FLAGS_MOVING, token(44), glideslope_flag_picture, 2,
         elements<to_from_flag>, failure<14, 2>);
constinit const ELEMENT_ICON to_from_flag =
    icon(1260, {64, 98}, FLAGS_MOVING, token(43), to_from_picture, 3, elements<deviation_needle>,
         failure<14, 2>);
// The deviation needle hangs from the top of the dial, its picture starting below its hinge.
constinit const ELEMENT_NEEDLE deviation_needle = {
    .header = layer(ElementKind::needle, 1220, {70, 33}, FLAGS_MOVING, elements<glideslope_needle>,
                    failure<14, 2>),
    .source = token(849),
    .callback = deviation,
    .pivot = {-7, 2},
    .table = deviation_table,
    .table_size = table_size(deviation_table),
};
// The glideslope needle is hinged at the left.
constinit const ELEMENT_NEEDLE glideslope_needle = {
    .header =
        layer(ElementKind::needle, 1250, {37, 70}, FLAGS_MOVING, elements<bezel>, failure<14, 2>),
    .source = token(850),
    .callback = glideslope,
    .pivot = {0, 2},
    .table = glideslope_table,
    .table_size = table_size(glideslope_table),
};
constinit const ELEMENT_STATIC_IMAGE bezel =
    static_image(1270, {0, 0}, FLAGS_PLAIN, elements<knob>);
constinit const ELEMENT_NEEDLE knob = card_knob(1210, {19, 123}, 854, {15, 15}, elements<lamp>);
constinit const ELEMENT_ICON lamp = icon(1280, {121, 2}, FLAGS_MOVING_BRIGHT, token(LAMP_CONDITION),
                                         lamp_picture, 1, nullptr, failure<14, 2>);

constexpr MOUSERECT mouse[] = {
    gauge_area(43890),
    area({4, 108, 29, 29}, 43891),  // the course knob
    click_callback({0, 0, 14, 29}, CURSOR_DOWN_ARROW, LEFT_REPEAT, course_down),
    click_callback({14, 0, 14, 29}, CURSOR_UP_ARROW, LEFT_REPEAT, course_up),
    end_area(),
    area({121, 2, 16, 16}, 43856),  // the lamp
    end_area(),
    end_area(),
    end_list(),
};
}  // namespace vor1_indicator_parts

constinit const GAUGEHDR vor1_indicator =
    gauge_header("VOR1_Indicator", 100, elements<vor1_indicator_parts::face>,
                 vor1_indicator_parts::mouse, vor1_indicator_parts::callback);

}  // namespace zandrel
