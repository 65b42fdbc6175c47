// The flight instruments: airspeed, altimeter, the two attitude indicators, turn coordinator,
// vertical speed, the gyro and magnetic compasses and the clock. Nearly all of it is data for the
// host; five small callbacks shape a value before it is drawn, four of them shared with the other
// aircraft.
#include "instruments/flight_instruments.h"

#include "frame/declare.h"
#include "orvalen_instr/gauges.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

using instruments::fpm;
using instruments::heading_strip;

namespace {

// Passes the token's value through unchanged, so the value itself decides how the knob's icon
// shows. The cage knob of `Attitude_w_Cage` uses this as its callback.
double FSAPI cage_state(ELEMENT_ICON* knob) { return knob->source.value; }

}  // namespace

// Airspeed: two turns of the needle, 0 to 200 and on to 430 knots.
namespace airspeed_parts {
// Each layer's definition names the next one, so the later layers are declared here first;
// `extern` is needed because a plain `const` declaration would already be a definition. It also
// gives these objects external linkage, so common names such as `needle` and `cover` must stay
// inside a namespace of their own for each gauge.
extern const ELEMENT_NEEDLE needle;
extern const ELEMENT_STATIC_IMAGE cover;

// What counts is each point's direction from the needle's centre at {150, 150}. 0 and 200 both lie
// straight up, one full turn apart, with 120 straight down between them. The 120 entry matters: 60
// lies about 45 degrees right of the top, so without it the step from 60 to 200 would have a short
// way back as well as the long way round. The second lap's points lie nearer the centre. 430 and
// 500 share one point, which holds the needle at its end.
constexpr NONLINEARITY table[] = {
    {{150, 32}, 0},   {{182, 33}, 35},   {{235, 66}, 60},  {{150, 273}, 120},
    {{150, 80}, 200}, {{148, 217}, 330}, {{109, 97}, 430}, {{109, 97}, 500},
};

// The layers form a chain, drawn from the face upwards: face, needle, cover. A layer left out of
// its predecessor's `elements<>` is not reached from the header. `constinit` makes the compiler
// refuse any definition that would need code at load time, so the links are in place before
// anything can read them.
constinit const ELEMENT_STATIC_IMAGE face = static_image(1400, {0, 0}, FLAGS_LIT, elements<needle>);
// With no callback the token's value goes to the table as it is, so the table's figures must be in
// the token's own units. `table_size(table)` takes the count from the array, so entries can be
// added without changing a number here.
constinit const ELEMENT_NEEDLE needle = {
    .header = layer(ElementKind::needle, 1410, {150, 150}, FLAGS_LIT_MOVING, elements<cover>,
                    failure<6, 2>),
    .source = token(61),
    .callback = nullptr,
    .pivot = {41, 18},
    .table = table,
    .table_size = table_size(table),
};
constinit const ELEMENT_STATIC_IMAGE cover = static_image(1420, {0, 0}, FLAGS_PLAIN);

// No `area()` divides the gauge, so this one tooltip serves its whole surface.
constexpr MOUSERECT mouse[] = {gauge_area(), host_tooltip(12290), end_area(), end_list()};
}  // namespace airspeed_parts

constinit const GAUGEHDR airspeed =
    gauge_header("Airspeed", 100, elements<airspeed_parts::face>, airspeed_parts::mouse);

// Altimeter: the barometric disc behind its window, then the 10,000, 1,000 and 100-foot hands.
namespace altimeter_parts {
extern const ELEMENT_SPRITE barometric_disc;
extern const ELEMENT_NEEDLE ten_thousands;
extern const ELEMENT_NEEDLE thousands;
extern const ELEMENT_NEEDLE hundreds;
extern const ELEMENT_STATIC_IMAGE cover;

// The disc comes straight after the face so that all three hands pass over it. The hands follow
// from slowest to fastest, which leaves the 100-foot hand on top where they overlap, and the cover
// closes the chain.
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(250, {0, 0}, FLAGS_LIT, elements<barometric_disc>);
constinit const ELEMENT_SPRITE barometric_disc =
    instruments::barometric_disc(260, {48, 54}, elements<ten_thousands>);  // window at 3 o'clock
constinit const ELEMENT_NEEDLE ten_thousands =
    instruments::ten_thousands_pointer(290, elements<thousands>);
constinit const ELEMENT_NEEDLE thousands = instruments::thousands_hand(280, elements<hundreds>);
constinit const ELEMENT_NEEDLE hundreds = instruments::hundreds_hand(270, elements<cover>);
constinit const ELEMENT_STATIC_IMAGE cover = static_image(300, {0, 0}, FLAGS_PLAIN);

// Each `gauge_area()` or `area()` needs its own `end_area()`, while `click_event()` takes none;
// the last `end_area()` closes the gauge itself. The dial's area stops at y = 203, where the
// knob's begins. The knob is 42 wide and split at x = 33: its left half, 12 to 33, carries the
// down arrow and its right half, 33 to 54, the up arrow.
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({0, 0, 262, 203}),
    host_tooltip(12369),
    end_area(),
    area({12, 203, 42, 42}),
    host_tooltip(12372),
    end_area(),  // the barometric knob
    click_event({12, 203, 21, 42}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65884),
    click_event({33, 203, 21, 42}, CURSOR_UP_ARROW, LEFT_REPEAT, 65883),
    end_area(),
    end_list(),
};
}  // namespace altimeter_parts

constinit const GAUGEHDR altimeter =
    gauge_header("Altimeter", 100, elements<altimeter_parts::face>, altimeter_parts::mouse);

// The two attitude indicators share their moving parts' design; only Attitude_w_Cage has the
// cage knob. The bank index sits at the bottom of the dial, so the pointer passes through six
// o'clock from -90 to 90 degrees.
namespace attitude_parts {
using instruments::bank_pointer;
using instruments::horizon_card;
using instruments::miniature_aircraft;

extern const ELEMENT_SPRITE card;
extern const ELEMENT_NEEDLE pointer;
extern const ELEMENT_SLIDER bar;
extern const ELEMENT_STATIC_IMAGE bezel;
extern const ELEMENT_STATIC_IMAGE glass;

// The bank pointer lies over the horizon card and the aircraft bar over both; the bezel then
// covers their edges, and the glass goes on last.
constinit const ELEMENT_STATIC_IMAGE face = static_image(310, {0, 0}, FLAGS_LIT, elements<card>);
constinit const ELEMENT_SPRITE card = horizon_card(320, elements<pointer>);
constinit const ELEMENT_NEEDLE pointer = bank_pointer(330, elements<bar>);
constinit const ELEMENT_SLIDER bar = miniature_aircraft(350, elements<bezel>);
constinit const ELEMENT_STATIC_IMAGE bezel =
    static_image(360, {0, 0}, FLAGS_PLAIN, elements<glass>);
constinit const ELEMENT_STATIC_IMAGE glass = static_image(340, {0, 0}, FLAGS_LIT_MOVING);

constexpr MOUSERECT mouse[] = {
    gauge_area(),
    host_tooltip(12434),
    click_event({100, 235, 25, 41}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 66319),  // bar down
    click_event({125, 235, 25, 41}, CURSOR_UP_ARROW, LEFT_REPEAT, 66318),    // bar up
    end_area(),
    end_list(),
};
}  // namespace attitude_parts

constinit const GAUGEHDR attitude =
    gauge_header("Attitude", 100, elements<attitude_parts::face>, attitude_parts::mouse);

namespace attitude_with_cage_parts {
using instruments::bank_pointer;
using instruments::horizon_card;
using instruments::miniature_aircraft;

// This chain cannot borrow the plain indicator's elements, because each one has its successor
// fixed in its definition and the glass here must lead on to the knob. The card, pointer, bar and
// glass use the same pictures as in `Attitude`; the face and bezel have their own. A change to the
// shared pictures' numbers or to the order has to be made in both chains.
extern const ELEMENT_SPRITE card;
extern const ELEMENT_NEEDLE pointer;
extern const ELEMENT_SLIDER bar;
extern const ELEMENT_STATIC_IMAGE bezel;
extern const ELEMENT_STATIC_IMAGE glass;
extern const ELEMENT_ICON cage_knob;

constinit const ELEMENT_STATIC_IMAGE face = static_image(3060, {0, 0}, FLAGS_LIT, elements<card>);
constinit const ELEMENT_SPRITE card = horizon_card(320, elements<pointer>);
constinit const ELEMENT_NEEDLE pointer = bank_pointer(330, elements<bar>);
constinit const ELEMENT_SLIDER bar = miniature_aircraft(350, elements<bezel>);
constinit const ELEMENT_STATIC_IMAGE bezel =
    static_image(3070, {0, 0}, FLAGS_PLAIN, elements<glass>);
constinit const ELEMENT_STATIC_IMAGE glass =
    static_image(340, {0, 0}, FLAGS_LIT_MOVING, elements<cage_knob>);
// Last in the chain, so the knob is drawn over the glass and bezel.
constinit const ELEMENT_ICON cage_knob =
    icon(370, {194, 204}, FLAGS_PLAIN, token(825), cage_state, 3);

// The cage knob's click uses `LEFT`, not `LEFT_REPEAT`, because its event is a toggle: repeating
// it while the button is held would flip the cage back and forth. The two bar clicks are steps, so
// they may repeat.
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({0, 0, 250, 204}),
    host_tooltip(12434),
    end_area(),
    area({194, 204, 100, 100}),
    tooltip("Attitude indicator cage button"),
    end_area(),
    area({100, 235, 50, 50}),
    tooltip("Attitude indicator plane adjusting button"),
    end_area(),
    click_event({194, 204, 100, 100}, CURSOR_HAND, LEFT, 66373),  // toggle cage
    click_event({100, 235, 25, 41}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 66319),
    click_event({125, 235, 25, 41}, CURSOR_UP_ARROW, LEFT_REPEAT, 66318),
    end_area(),
    end_list(),
};
}  // namespace attitude_with_cage_parts

constinit const GAUGEHDR attitude_with_cage =
    gauge_header("Attitude_w_Cage", 100, elements<attitude_with_cage_parts::face>,
                 attitude_with_cage_parts::mouse);

// Turn coordinator: the ball in its tube, the tube's mark, and the miniature aircraft, which
// holds on the standard-rate marks at +-4.5 and beyond.
namespace turn_coordinator_parts {
// `miniature_aircraft` is here a needle that belongs to this namespace, not the slider builder of
// the same name that the attitude indicators bring in from `instruments`.
extern const ELEMENT_SLIDER ball;
extern const ELEMENT_ICON tube_mark;
extern const ELEMENT_NEEDLE miniature_aircraft;
extern const ELEMENT_STATIC_IMAGE cover;

constinit const ELEMENT_STATIC_IMAGE face = static_image(390, {0, 0}, FLAGS_LIT, elements<ball>);
constinit const ELEMENT_SLIDER ball = instruments::turn_ball(410, elements<tube_mark>);
// Has neither a token nor a callback, so nothing drives it: it is a fixed mark. It has to follow
// the ball in the chain, since the ball would otherwise roll over it.
constinit const ELEMENT_ICON tube_mark =
    icon(420, {81, 110}, FLAGS_LIT, no_token, nullptr, 1, elements<miniature_aircraft>);
constinit const ELEMENT_NEEDLE miniature_aircraft = instruments::turn_needle(400, elements<cover>);
constinit const ELEMENT_STATIC_IMAGE cover = static_image(430, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(), host_tooltip(12432), end_area(), end_list()};
}  // namespace turn_coordinator_parts

constinit const GAUGEHDR turn_coordinator = gauge_header(
    "Turn_Coordinator", 100, elements<turn_coordinator_parts::face>, turn_coordinator_parts::mouse);

// Vertical speed: zero at nine o'clock, pinned beyond 6,000 ft/min either way.
namespace vertical_speed_parts {
extern const ELEMENT_NEEDLE needle;
extern const ELEMENT_STATIC_IMAGE cover;

// Measured from the centre at {151, 150}, 0 points left, +2000 straight up and -2000 straight
// down. The scale is wider near zero: 0 to 500 takes about 29 degrees, 1500 to 2000 only about 17.
// The repeated points at each end hold the needle at 6000, leaving a gap of some 46 degrees on the
// right that it does not enter.
constexpr NONLINEARITY table[] = {
    {{258, 196}, fpm(-6500)}, {{258, 196}, fpm(-6000)}, {{224, 237}, fpm(-4000)},
    {{201, 259}, fpm(-3000)}, {{151, 269}, fpm(-2000)}, {{115, 269}, fpm(-1500)},
    {{85, 248}, fpm(-1000)},  {{47, 209}, fpm(-500)},   {{30, 150}, fpm(0)},
    {{47, 92}, fpm(500)},     {{85, 53}, fpm(1000)},    {{115, 31}, fpm(1500)},
    {{151, 31}, fpm(2000)},   {{201, 42}, fpm(3000)},   {{224, 63}, fpm(4000)},
    {{258, 104}, fpm(6000)},  {{258, 104}, fpm(6500)},
};

constinit const ELEMENT_STATIC_IMAGE face = static_image(440, {0, 0}, FLAGS_LIT, elements<needle>);
constinit const ELEMENT_NEEDLE needle = {
    .header = layer(ElementKind::needle, 450, {151, 150}, FLAGS_LIT_MOVING, elements<cover>,
                    failure<19, 1>),
    .source = token(65),
    .callback = nullptr,
    .pivot = {58, 11},
    .table = table,
    .table_size = table_size(table),
};
constinit const ELEMENT_STATIC_IMAGE cover = static_image(460, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(), host_tooltip(12441), end_area(), end_list()};
}  // namespace vertical_speed_parts

constinit const GAUGEHDR vertical_speed = gauge_header(
    "Vertical_Speed", 100, elements<vertical_speed_parts::face>, vertical_speed_parts::mouse);

// Gyro compass: the heading strip behind its window and the drift knob below it.
namespace gyro_compass_parts {
extern const ELEMENT_MOVING_IMAGE strip;
extern const ELEMENT_NEEDLE drift_knob;

// Half a turn of the knob per 60 degrees of drift setting (65536 units to the circle).
constexpr NONLINEARITY drift_table[] = {{{118, 273}, 0}, {{118, 313}, 65536.0 / 6}};

constinit const ELEMENT_STATIC_IMAGE face = static_image(470, {0, 0}, FLAGS_PLAIN, elements<strip>);
constinit const ELEMENT_MOVING_IMAGE strip =
    heading_strip(480, {48, 65}, 84, {139, 53}, failure<12, 0>, elements<drift_knob>);
// The table's points lie 20 above and 20 below this centre, so they have to move with it. A
// setting of 30 degrees is 65536 / 12, about 5461, half the table's range, and gives a quarter
// turn.
constinit const ELEMENT_NEEDLE drift_knob = {
    .header = layer(ElementKind::needle, 490, {118, 293}, FLAGS_MOVING),
    .source = token(85),
    .callback = nullptr,
    .pivot = {41, 41},
    .table = drift_table,
    .table_size = table_size(drift_table),
};

// The knob's square, 77 to 159 across and 252 to 334 down, is centred on the needle's position
// {118, 293}, and the two click halves meet at x = 118. If the knob moves, its needle, its table
// and these three rectangles must move together.
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    area({0, 0, 232, 252}),
    host_tooltip(12808),
    end_area(),
    area({77, 252, 82, 82}, 43829),
    end_area(),  // the drift knob
    click_event({77, 252, 41, 82}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65878),
    click_event({118, 252, 41, 82}, CURSOR_UP_ARROW, LEFT_REPEAT, 65877),
    end_area(),
    end_list(),
};
}  // namespace gyro_compass_parts

constinit const GAUGEHDR gyro_compass = gauge_header(
    "Gyro_Compass", 100, elements<gyro_compass_parts::face>, gyro_compass_parts::mouse);

namespace whiskey_compass_parts {
extern const ELEMENT_MOVING_IMAGE strip;

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(2210, {0, 0}, FLAGS_PLAIN, elements<strip>);
// Built like the gyro compass's strip, with its own picture, position, size and token. The null
// child list ends the chain here: this gauge has no cover over the strip.
constinit const ELEMENT_MOVING_IMAGE strip =
    heading_strip(2220, {0, 10}, 83, {76, 23}, failure<12, 0>, nullptr);

constexpr MOUSERECT mouse[] = {gauge_area(), host_tooltip(12728), end_area(), end_list()};
}  // namespace whiskey_compass_parts

constinit const GAUGEHDR whiskey_compass = gauge_header(
    "Whiskey_Compass", 76, elements<whiskey_compass_parts::face>, whiskey_compass_parts::mouse);

// Clock: three hands on one token; half a turn per 6 hours, per 30 minutes and per 30 seconds.
namespace waltham_clock_parts {
extern const ELEMENT_NEEDLE hour_hand;
extern const ELEMENT_NEEDLE minute_hand;
extern const ELEMENT_NEEDLE second_hand;
extern const ELEMENT_STATIC_IMAGE cover;

// The token counts seconds, and each table gives just the first half turn; the hands come round
// because the same rate carries on past the last entry. At 5400, half past one, the hour hand
// stands 45 degrees round, the minute hand has made three half turns and points down, and the
// second hand has made 180 and points up.
constexpr NONLINEARITY hour_table[] = {{{153, 130}, 0}, {{153, 170}, 21600}};
constexpr NONLINEARITY minute_table[] = {{{153, 130}, 0}, {{153, 170}, 1800}};
constexpr NONLINEARITY second_table[] = {{{153, 130}, 0}, {{153, 170}, 30}};

// Keeps the three hands on one centre, {153, 150}. The tables' points lie 20 above and below it,
// so a new centre means new tables. Taking the table as an array of exactly two entries makes any
// other length a compile error, and `constexpr` is what lets the `constinit` hands below be built
// through this function.
constexpr ELEMENT_NEEDLE hand(std::int32_t bitmap, PIXPOINT pivot, const NONLINEARITY (&table)[2],
                              const ELEMENT_HEADER* const* children) {
  return instruments::clock_hand(bitmap, {153, 150}, pivot, table, nullptr, children);
}

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(2160, {0, 0}, FLAGS_LIT, elements<hour_hand>);
// The chain runs hour, minute, second, so the fastest hand lies on top, under the cover.
constinit const ELEMENT_NEEDLE hour_hand = hand(2190, {12, 12}, hour_table, elements<minute_hand>);
constinit const ELEMENT_NEEDLE minute_hand =
    hand(2180, {12, 12}, minute_table, elements<second_hand>);
constinit const ELEMENT_NEEDLE second_hand = hand(2170, {53, 8}, second_table, elements<cover>);
constinit const ELEMENT_STATIC_IMAGE cover = static_image(2200, {0, 0}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(43798), host_tooltip(12312), end_area(), end_list()};
}  // namespace waltham_clock_parts

constinit const GAUGEHDR waltham_clock = gauge_header(
    "Waltham_Clock", 100, elements<waltham_clock_parts::face>, waltham_clock_parts::mouse);

}  // namespace orvalen
