// The flight instruments: airspeed, altimeter, attitude, turn coordinator, vertical speed, the
// magnetic compass with its settable course ring, and the gyro compass with its drift knob, a
// gauge of its own. Nearly all of it is data for the host; the callbacks that shape a value are
// the ones both aircraft share, and the course knob is this aircraft's own.
#include "instruments/flight_instruments.h"

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

using instruments::fpm;

// Airspeed in knots: one turn of the needle from 0 to 500 knots.
namespace airspeed_parts {
extern const ELEMENT_NEEDLE needle;
extern const ELEMENT_STATIC_IMAGE cover;

constexpr NONLINEARITY table[] = {
    {{114, 23}, -1},   {{114, 23}, 0},    {{144, 31}, 50},  {{157, 38}, 60},  {{185, 64}, 80},
    {{202, 111}, 100}, {{152, 197}, 150}, {{66, 192}, 200}, {{44, 172}, 250}, {{28, 140}, 300},
    {{23, 113}, 350},  {{32, 85}, 400},   {{46, 55}, 450},  {{78, 32}, 500},
};

constinit const ELEMENT_STATIC_IMAGE face = static_image(250, {0, 0}, FLAGS_LIT, elements<needle>);
constinit const ELEMENT_NEEDLE needle = {
    .header = layer(ElementKind::needle, 260, {114, 113}, FLAGS_LIT_MOVING, elements<cover>,
                    failure<6, 1>),
    .source = token(61),
    .callback = nullptr,
    .pivot = {47, 7},
    .table = table,
    .table_size = table_size(table),
};
constinit const ELEMENT_STATIC_IMAGE cover = static_image(270, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(43778), host_tooltip(12290), end_area(), end_list()};
}  // namespace airspeed_parts

constinit const GAUGEHDR airspeed_kts =
    gauge_header("Airspeed_Kts", 100, elements<airspeed_parts::face>, airspeed_parts::mouse);

// Altimeter: the barometric disc behind its window, then the 10,000, 1,000 and 100-foot hands;
// the barometric knob keeps its two halves inside its own help area.
namespace altimeter_parts {
extern const ELEMENT_SPRITE barometric_disc;
extern const ELEMENT_NEEDLE ten_thousands;
extern const ELEMENT_NEEDLE thousands;
extern const ELEMENT_NEEDLE hundreds;
extern const ELEMENT_STATIC_IMAGE cover;

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1350, {0, 0}, FLAGS_LIT, elements<barometric_disc>);
constinit const ELEMENT_SPRITE barometric_disc =
    instruments::barometric_disc(1360, {48, 54}, elements<ten_thousands>);  // at 3 o'clock
constinit const ELEMENT_NEEDLE ten_thousands =
    instruments::ten_thousands_pointer(1390, elements<thousands>);
constinit const ELEMENT_NEEDLE thousands = instruments::thousands_hand(1380, elements<hundreds>);
constinit const ELEMENT_NEEDLE hundreds = instruments::hundreds_hand(1370, elements<cover>);
constinit const ELEMENT_STATIC_IMAGE cover = static_image(1400, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {
    gauge_area(43783),
    host_tooltip(12369),
    area({12, 203, 42, 42}, 43834),  // the barometric knob
    click_event({0, 0, 21, 42}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65884),
    click_event({21, 0, 21, 42}, CURSOR_UP_ARROW, LEFT_REPEAT, 65883),
    end_area(),
    end_area(),
    end_list(),
};
}  // namespace altimeter_parts

constinit const GAUGEHDR altimeter =
    gauge_header("Altimeter", 100, elements<altimeter_parts::face>, altimeter_parts::mouse);

// Attitude: the gyro horizon of both aircraft, in this one's pictures, without a cage knob.
namespace attitude_parts {
extern const ELEMENT_SPRITE card;
extern const ELEMENT_NEEDLE pointer;
extern const ELEMENT_SLIDER bar;
extern const ELEMENT_STATIC_IMAGE bezel;
extern const ELEMENT_STATIC_IMAGE glass;

constinit const ELEMENT_STATIC_IMAGE face = static_image(2080, {0, 0}, FLAGS_LIT, elements<card>);
constinit const ELEMENT_SPRITE card = instruments::horizon_card(2090, elements<pointer>);
constinit const ELEMENT_NEEDLE pointer = instruments::bank_pointer(2100, elements<bar>);
constinit const ELEMENT_SLIDER bar = instruments::miniature_aircraft(2120, elements<bezel>);
constinit const ELEMENT_STATIC_IMAGE bezel =
    static_image(2130, {0, 0}, FLAGS_PLAIN, elements<glass>);
constinit const ELEMENT_STATIC_IMAGE glass = static_image(2110, {0, 0}, FLAGS_LIT_MOVING);

constexpr MOUSERECT mouse[] = {
    gauge_area(43789),
    click_event({100, 235, 25, 41}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 66319),  // bar down
    click_event({125, 235, 25, 41}, CURSOR_UP_ARROW, LEFT_REPEAT, 66318),    // bar up
    end_area(),
    end_list(),
};
}  // namespace attitude_parts

constinit const GAUGEHDR attitude =
    gauge_header("Attitude", 100, elements<attitude_parts::face>, attitude_parts::mouse);

// Turn coordinator: the ball in its tube and the miniature aircraft over it.
namespace turn_coordinator_parts {
extern const ELEMENT_SLIDER ball;
extern const ELEMENT_NEEDLE aircraft;
extern const ELEMENT_STATIC_IMAGE cover;

constinit const ELEMENT_STATIC_IMAGE face = static_image(2270, {0, 0}, FLAGS_LIT, elements<ball>);
constinit const ELEMENT_SLIDER ball = instruments::turn_ball(2290, elements<aircraft>);
constinit const ELEMENT_NEEDLE aircraft = instruments::turn_needle(2280, elements<cover>);
constinit const ELEMENT_STATIC_IMAGE cover = static_image(2310, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(43889), host_tooltip(12432), end_area(), end_list()};
}  // namespace turn_coordinator_parts

constinit const GAUGEHDR turn_coordinator = gauge_header(
    "Turn_Coordinator", 100, elements<turn_coordinator_parts::face>, turn_coordinator_parts::mouse);

// Vertical speed: no mark at zero; between the two 1,000 ft/min marks the needle passes nine
// o'clock, and it is pinned beyond 6,000 ft/min either way.
namespace vertical_speed_parts {
extern const ELEMENT_NEEDLE needle;
extern const ELEMENT_STATIC_IMAGE cover;

constexpr NONLINEARITY table[] = {
    {{218, 137}, fpm(-7000)}, {{218, 137}, fpm(-6000)}, {{182, 193}, fpm(-4000)},
    {{151, 206}, fpm(-3000)}, {{105, 206}, fpm(-2000)}, {{63, 178}, fpm(-1000)},
    {{66, 66}, fpm(1000)},    {{106, 37}, fpm(2000)},   {{152, 36}, fpm(3000)},
    {{181, 51}, fpm(4000)},   {{218, 106}, fpm(6000)},  {{218, 106}, fpm(7000)},
};

constinit const ELEMENT_STATIC_IMAGE face = static_image(1170, {0, 0}, FLAGS_LIT, elements<needle>);
constinit const ELEMENT_NEEDLE needle = {
    .header = layer(ElementKind::needle, 1180, {130, 120}, FLAGS_LIT_MOVING, elements<cover>,
                    failure<19, 1>),
    .source = token(65),
    .callback = nullptr,
    .pivot = {35, 7},
    .table = table,
    .table_size = table_size(table),
};
constinit const ELEMENT_STATIC_IMAGE cover = static_image(1190, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(43894), host_tooltip(12441), end_area(), end_list()};
}  // namespace vertical_speed_parts

constinit const GAUGEHDR vertical_speed = gauge_header(
    "Vertical_Speed", 100, elements<vertical_speed_parts::face>, vertical_speed_parts::mouse);

// Magnetic compass: the compass needle over a course ring the pilot sets with the knob. The
// ring's course lives in the simulator (token 855); a click sends the new course.
namespace magnetic_compass_parts {

// A left click steps the course by one degree, a right click by ten, wrapping round the card.
// The left button wins when both are reported.
std::int32_t course_down(std::int32_t course, bool left) {
  if (left) return course <= 0 ? 359 : course - 1;
  return course >= 10 ? course - 10 : course + 350;
}

std::int32_t course_up(std::int32_t course, bool left) {
  if (left) return course >= 359 ? 0 : course + 1;
  return course <= 349 ? course + 10 : course - 350;
}

template <std::int32_t (*Step)(std::int32_t, bool)>
std::int32_t FSAPI course_click(MOUSE_CLICK*, std::uint32_t flags) {
  const bool left = (flags & CLICK_LEFT) != 0;
  if (!left && (flags & CLICK_RIGHT) == 0) return 0;
  const std::int32_t course = truncated(looked_up(855));
  trigger_key_event(66042, static_cast<std::uint32_t>(Step(course, left)));
  return 0;
}

extern const ELEMENT_NEEDLE ring_pointer;
extern const ELEMENT_NEEDLE compass_needle;
extern const ELEMENT_STATIC_IMAGE cover;
extern const ELEMENT_NEEDLE course_knob;

// One full turn per 360 degrees, 0 at the top.
constexpr NONLINEARITY heading_table[] = {{{150, 20}, 0}, {{150, 280}, 180}};
// The knob turns as the gyro's drift knob does, half a turn per 65536 / 6.
constexpr NONLINEARITY knob_table[] = {{{39, 253}, 0}, {{39, 273}, 65536.0 / 6}};

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(2190, {0, 0}, FLAGS_LIT, elements<ring_pointer>);
constinit const ELEMENT_NEEDLE ring_pointer = {
    .header = layer(ElementKind::needle, 2210, {150, 150}, FLAGS_LIT_MOVING,
                    elements<compass_needle>, failure<20, 1>),
    .source = token(855),
    .callback = nullptr,
    .pivot = {91, 14},
    .table = heading_table,
    .table_size = table_size(heading_table),
};
constinit const ELEMENT_NEEDLE compass_needle = {
    .header = layer(ElementKind::needle, 2200, {150, 150}, FLAGS_LIT_MOVING, elements<cover>,
                    failure<20, 1>),
    .source = token(81),
    .callback = nullptr,
    .pivot = {104, 11},
    .table = heading_table,
    .table_size = table_size(heading_table),
};
constinit const ELEMENT_STATIC_IMAGE cover =
    static_image(2220, {0, 0}, FLAGS_PLAIN, elements<course_knob>);
constinit const ELEMENT_NEEDLE course_knob = {
    .header = layer(ElementKind::needle, 2230, {39, 263}, FLAGS_MOVING),
    .source = token(855),
    .callback = nullptr,
    .pivot = {28, 28},
    .table = knob_table,
    .table_size = table_size(knob_table),
};

constexpr std::uint32_t EITHER_BUTTON_REPEAT = LEFT_REPEAT | RIGHT;

constexpr MOUSERECT mouse[] = {
    gauge_area(43895),
    host_tooltip(12728),
    area({11, 235, 56, 56}, 43829),  // the course knob
    click_callback({0, 0, 28, 56}, CURSOR_DOWN_ARROW, EITHER_BUTTON_REPEAT,
                   course_click<course_down>),
    click_callback({28, 0, 28, 56}, CURSOR_UP_ARROW, EITHER_BUTTON_REPEAT, course_click<course_up>),
    end_area(),
    end_area(),
    end_list(),
};
}  // namespace magnetic_compass_parts

constinit const GAUGEHDR magnetic_compass = gauge_header(
    "Magnetic_Compass", 100, elements<magnetic_compass_parts::face>, magnetic_compass_parts::mouse);

// Gyro compass: the heading strip behind its window. Its drift knob is the next gauge, so a panel
// may place it apart.
namespace gyro_compass_parts {
extern const ELEMENT_MOVING_IMAGE strip;

constinit const ELEMENT_STATIC_IMAGE face = static_image(210, {0, 0}, FLAGS_PLAIN, elements<strip>);
constinit const ELEMENT_MOVING_IMAGE strip =
    instruments::heading_strip(220, {48, 65}, 84, {139, 53}, failure<4, 0>, nullptr);

constexpr MOUSERECT mouse[] = {gauge_area(43828), host_tooltip(12808), end_area(), end_list()};
}  // namespace gyro_compass_parts

constinit const GAUGEHDR gyro_compass = gauge_header(
    "Gyro_Compass", 100, elements<gyro_compass_parts::face>, gyro_compass_parts::mouse);

namespace gyro_compass_knob_parts {
extern const ELEMENT_NEEDLE drift_knob;

// Half a turn of the knob per 60 degrees of drift setting (65536 units to the circle).
constexpr NONLINEARITY drift_table[] = {{{31, 11}, 0}, {{31, 51}, 65536.0 / 6}};

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(240, {0, 0}, FLAGS_PLAIN, elements<drift_knob>);
constinit const ELEMENT_NEEDLE drift_knob = {
    .header = layer(ElementKind::needle, 230, {31, 31}, FLAGS_MOVING),
    .source = token(85),
    .callback = nullptr,
    .pivot = {31, 31},
    .table = drift_table,
    .table_size = table_size(drift_table),
};

constexpr MOUSERECT mouse[] = {
    gauge_area(43828),
    area({0, 0, 62, 62}, 43829),
    click_event({0, 0, 31, 62}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65878),  // drift setting down
    click_event({31, 0, 31, 62}, CURSOR_UP_ARROW, LEFT_REPEAT, 65877),   // and up
    end_area(),
    end_area(),
    end_list(),
};
}  // namespace gyro_compass_knob_parts

constinit const GAUGEHDR gyro_compass_knob =
    gauge_header("Gyro_Compass_Knob", 100, elements<gyro_compass_knob_parts::face>,
                 gyro_compass_knob_parts::mouse);

}  // namespace zandrel
