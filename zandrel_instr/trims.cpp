// The trim controls and the cowl flaps switch. The elevator trim is a wheel whose rim turns
// with the trim; the others are spring-loaded rocker switches that sit in the centre and show
// themselves pushed while what they work is moving.
#include <cmath>

#include "frame/declare.h"
#include "frame/maths.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

// Elevator trim wheel: its rim shows one of four frames per half degree of trim, so it seems
// to turn as the trim runs; the offset keeps the remainder positive over the trim's travel.
namespace pitch_trim_parts {
double FSAPI wheel(ELEMENT_ICON* icon) {
  return gauge::maths::fmod(icon->source.value + 1.1459155902616465, 0.03490658503988659) /
         0.008726646259971648;
}

constinit const ELEMENT_ICON rim = icon(3490, {0, 0}, FLAGS_PLAIN, token(783), wheel, 4);
constinit const ELEMENT_STATIC_IMAGE slot = static_image(3480, {0, 0}, FLAGS_PLAIN, elements<rim>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43859),
    host_tooltip(12584),
    click_event({0, 0, 22, 110}, CURSOR_UP_ARROW, LEFT_REPEAT, 65607),
    click_event({0, 110, 22, 110}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 65615),
    end_area(),
    end_list(),
};
}  // namespace pitch_trim_parts

constinit const GAUGEHDR pitch_trim_wheel =
    gauge_header("Pitch_Trim_Wheel", 40, elements<pitch_trim_parts::slot>, pitch_trim_parts::mouse);

// A spring-loaded switch shows its centre picture (0) and, for six updates after the variable
// it follows moves, the picture of the side that moves it that way (1 or 2). Each switch counts
// on its own.
struct Spring {
  int first = 0;   // updates left showing picture 1
  int second = 0;  // updates left showing picture 2
  double previous = 0;
};

// `RisingShowsFirst`: whether a rising variable shows picture 1 (the cowl flaps opening) or
// picture 2 (a trim running right).
template <Spring& S, bool RisingShowsFirst>
double FSAPI spring(ELEMENT_ICON* icon) {
  if (S.first >= 0) --S.first;
  if (S.second >= 0) --S.second;
  const double now = icon->source.value;
  const bool shows_first = RisingShowsFirst ? now > S.previous : now < S.previous;
  const bool shows_second = RisingShowsFirst ? now < S.previous : now > S.previous;
  if (shows_first) {
    S.first = 6;
    S.second = 0;
  } else if (shows_second) {
    S.second = 6;
    S.first = 0;
  }
  S.previous = now;
  if (S.first > 0) return 1;
  if (S.second > 0) return 2;
  return 0;
}

namespace cowl_flaps_parts {
Spring spring_state;
// The switch's pictures include its plate: the centre picture is the background too.
constinit const ELEMENT_ICON rocker =
    icon(3200, {0, 0}, FLAGS_PLAIN, token(362), spring<spring_state, true>, 3);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3200, {0, 0}, FLAGS_PLAIN, elements<rocker>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43799),
    click_event({0, 0, 20, 24}, CURSOR_UP_ARROW, LEFT_REPEAT, 66243),
    click_event({0, 24, 20, 24}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 66244),
    end_area(),
    end_list(),
};
}  // namespace cowl_flaps_parts

constinit const GAUGEHDR cowl_flaps_switch = gauge_header(
    "Cowl_Flaps_Switch", 40, elements<cowl_flaps_parts::face>, cowl_flaps_parts::mouse);

namespace roll_trim_parts {
Spring spring_state;
constinit const ELEMENT_ICON rocker =
    icon(3190, {0, 0}, FLAGS_PLAIN, token(785), spring<spring_state, false>, 3);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3180, {0, 0}, FLAGS_PLAIN, elements<rocker>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43871),
    host_tooltip(12585),
    click_event({0, 0, 35, 29}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 66276),
    click_event({38, 0, 35, 29}, CURSOR_UP_ARROW, LEFT_REPEAT, 66277),
    end_area(),
    end_list(),
};
}  // namespace roll_trim_parts

constinit const GAUGEHDR roll_trim_switch =
    gauge_header("Roll_Trim_Switch", 40, elements<roll_trim_parts::face>, roll_trim_parts::mouse);

namespace rudder_trim_parts {
Spring spring_state;
constinit const ELEMENT_ICON rocker =
    icon(3170, {0, 0}, FLAGS_PLAIN, token(787), spring<spring_state, false>, 3);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3160, {0, 0}, FLAGS_PLAIN, elements<rocker>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43896),
    host_tooltip(12588),
    click_event({0, 0, 23, 42}, CURSOR_DOWN_ARROW, LEFT_REPEAT, 66278),
    click_event({23, 0, 23, 42}, CURSOR_UP_ARROW, LEFT_REPEAT, 66279),
    end_area(),
    end_list(),
};
}  // namespace rudder_trim_parts

constinit const GAUGEHDR rudder_trim_switch = gauge_header(
    "Rudder_Trim_Switch", 40, elements<rudder_trim_parts::face>, rudder_trim_parts::mouse);

}  // namespace zandrel
