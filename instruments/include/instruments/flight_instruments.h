// What the flight instruments of both aircraft have in common: the callbacks that shape a value
// before the host draws it, and the moving parts of the gyro horizon and the heading strips,
// which differ between the two only in their pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/declare.h"
#include "frame/records.h"

namespace instruments {

// The barometric disc's rotation: the setting, stopped at the ends of the Kollsman scale (27.9 and
// 31.5 inHg), less 29.9, the setting that stands at the window's index.
double FSAPI barometric_window(gauge::ELEMENT_SPRITE* disc);

// The horizon card's travel: the pitch limited to 40 degrees either way.
double FSAPI pitch_limit(gauge::ELEMENT_SPRITE* card);

// The turn needle reads the rate of turn divided by 256.
double FSAPI turn_rate(gauge::ELEMENT_NEEDLE* aircraft);

// The ball rises with the square of its deflection, following the curve of its tube.
double FSAPI ball_lift(gauge::ELEMENT_SLIDER* ball);

// Feet per minute in the vertical-speed token's unit (metres per second times 256).
constexpr double fpm(double feet_per_minute) { return feet_per_minute * 256 / (60 * 3.28084); }

// The altimeter's barometric disc, seen through the Kollsman window at `window`; it turns 90
// degrees per inch of mercury.
constexpr gauge::ELEMENT_SPRITE barometric_disc(std::int32_t bitmap, gauge::PIXPOINT window,
                                                const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::sprite, bitmap, {200, 100}, FLAGS_LIT_MOVING, children),
      .x = {no_token, 1},
      .x_callback = nullptr,
      .y = {no_token, 1},
      .y_callback = nullptr,
      .rotation = {token(76), 90},
      .rotation_callback = barometric_window,
      .texture_center = {131, 127},
      .texture_scale_x = 1.0f,
      .texture_scale_y = 1.0f,
      .window = window,
  };
}

// The altimeter's hands on the indicated altitude: the 10,000-foot pointer, the 1,000-foot and
// the 100-foot hand, half a turn per 50,000, 5,000 and 500 feet. Below sea level the 100-foot
// hand stays on zero.
inline constexpr gauge::NONLINEARITY ten_thousands_table[] = {{{131, 77}, 0}, {{131, 177}, 50000}};
inline constexpr gauge::NONLINEARITY thousands_table[] = {{{131, 77}, 0}, {{131, 177}, 5000}};
inline constexpr gauge::NONLINEARITY hundreds_table[] = {
    {{131, 77}, -1}, {{131, 77}, 0}, {{131, 177}, 500}};

template <std::size_t N>
constexpr gauge::ELEMENT_NEEDLE altitude_hand(std::int32_t bitmap, gauge::PIXPOINT pivot,
                                              const gauge::NONLINEARITY (&table)[N],
                                              const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::needle, bitmap, {131, 127}, FLAGS_LIT_MOVING, children,
                      failure<3, 1>),
      .source = token(74),
      .callback = nullptr,
      .pivot = pivot,
      .table = table,
      .table_size = table_size(table),
  };
}

constexpr gauge::ELEMENT_NEEDLE ten_thousands_pointer(
    std::int32_t bitmap, const gauge::ELEMENT_HEADER* const* children) {
  return altitude_hand(bitmap, {0, 6}, ten_thousands_table, children);
}
constexpr gauge::ELEMENT_NEEDLE thousands_hand(std::int32_t bitmap,
                                               const gauge::ELEMENT_HEADER* const* children) {
  return altitude_hand(bitmap, {33, 14}, thousands_table, children);
}
constexpr gauge::ELEMENT_NEEDLE hundreds_hand(std::int32_t bitmap,
                                              const gauge::ELEMENT_HEADER* const* children) {
  return altitude_hand(bitmap, {35, 13}, hundreds_table, children);
}

// The gyro horizon's card: it moves 1.3 px per degree of pitch (within the pitch limit) and turns
// against the bank; its texture is drawn squashed to 0.9.
constexpr gauge::ELEMENT_SPRITE horizon_card(std::int32_t bitmap,
                                             const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::sprite, bitmap, {0, 0}, FLAGS_LIT_MOVING, children,
                      failure<8, 0>),
      .x = {no_token, 0},
      .x_callback = nullptr,
      .y = {token(78), 1.3},
      .y_callback = pitch_limit,
      .rotation = {token(80), -1},
      .rotation_callback = nullptr,
      .texture_center = {125, 122},
      .texture_scale_x = 1.0f,
      .texture_scale_y = 0.9f,
      .window = {0, 0},
  };
}

// The bank index sits at the bottom of the dial, so the pointer passes through six o'clock from
// -90 to 90 degrees.
inline constexpr gauge::NONLINEARITY bank_table[] = {{{175, 122}, -90}, {{75, 122}, 90}};

constexpr gauge::ELEMENT_NEEDLE bank_pointer(std::int32_t bitmap,
                                             const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::needle, bitmap, {125, 122}, FLAGS_LIT_MOVING, children,
                      failure<8, 0>),
      .source = token(80),
      .callback = nullptr,
      .pivot = {95, 5},
      .table = bank_table,
      .table_size = table_size(bank_table),
  };
}

// The miniature aircraft bar, set up and down by the pilot (token 612).
constexpr gauge::ELEMENT_SLIDER miniature_aircraft(std::int32_t bitmap,
                                                   const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::slider, bitmap, {62, 119}, FLAGS_LIT_MOVING, children),
      .x = {no_token, 0},
      .x_callback = nullptr,
      .y = {token(612), -0.14},
      .y_callback = nullptr,
  };
}

// The turn coordinator's ball: 15/32 px sideways per unit of deflection, and up by 9/16384 px per
// unit squared as it leaves the centre.
constexpr gauge::ELEMENT_SLIDER turn_ball(std::int32_t bitmap,
                                          const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::slider, bitmap, {88, 119}, FLAGS_LIT_MOVING, children),
      .x = {token(69), 15.0 / 32},
      .x_callback = nullptr,
      .y = {token(69), -9.0 / 16384},
      .y_callback = ball_lift,
  };
}

// The turn needle (a miniature aircraft) holds on the standard-rate marks at +-4.5 and beyond.
inline constexpr gauge::NONLINEARITY turn_table[] = {
    {{66, 128}, -5}, {{66, 128}, -4.5}, {{132, 128}, 4.5}, {{132, 128}, 5}};

constexpr gauge::ELEMENT_NEEDLE turn_needle(std::int32_t bitmap,
                                            const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::needle, bitmap, {99, 161}, FLAGS_LIT_MOVING, children,
                      failure<18, 1>),
      .source = token(70),
      .callback = turn_rate,
      .pivot = {22, 13},
      .table = turn_table,
      .table_size = table_size(turn_table),
  };
}

// A clock hand on the time in seconds (token 557), through `callback` where the hands may show
// something else; its two-entry table sets how fast it turns.
constexpr gauge::ELEMENT_NEEDLE clock_hand(std::int32_t bitmap, gauge::PIXPOINT position,
                                           gauge::PIXPOINT pivot,
                                           const gauge::NONLINEARITY (&table)[2],
                                           gauge::NeedleCallback callback,
                                           const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::needle, bitmap, position, FLAGS_LIT_MOVING, children),
      .source = token(557),
      .callback = callback,
      .pivot = pivot,
      .table = table,
      .table_size = 2,
  };
}

// Heading strips run from minimum 360 to maximum 0, so they move the opposite way to a 0-to-360
// strip: the card reads as a compass card seen from behind its lubber line.
constexpr gauge::ELEMENT_MOVING_IMAGE heading_strip(std::int32_t bitmap, gauge::PIXPOINT position,
                                                    std::uint32_t heading_token,
                                                    gauge::PIXPOINT window,
                                                    const gauge::FAILURE_RECORD* failures,
                                                    const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::moving_image, bitmap, position, FLAGS_LIT_MOVING,
                      children, failures),
      .x = {token(heading_token), 360, 0},
      .x_callback = nullptr,
      .y = {no_token, 360, 360},
      .y_callback = nullptr,
      .window = window,
  };
}

}  // namespace instruments
