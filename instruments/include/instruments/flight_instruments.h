// What the flight instruments of both aircraft have in common: the callbacks that shape a value
// before the host draws it, and the moving parts of the gyro horizon and the heading strips,
// which differ between the two only in their pictures.
#pragma once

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
