// A dial whose behaviour is all data for the host: a background, needles in the order they are
// drawn, then a cover, each layer the only child of the one below it. Both aircraft's engine
// and system dials are built this way, and so are the dials whose needles or tooltips have a
// small callback. The needles that the two aircraft share exactly are named here too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "frame/declare.h"
#include "frame/records.h"

namespace instruments {

// One needle: its picture, where it turns, the host variable it reads, and its table.
struct DialNeedle {
  std::int32_t bitmap;
  gauge::PIXPOINT position;
  gauge::PIXPOINT pivot;
  std::uint32_t token;
  const gauge::NONLINEARITY* table;
  std::uint32_t table_size;
  const gauge::FAILURE_RECORD* failures = nullptr;
  gauge::NeedleCallback callback = nullptr;
};

template <std::size_t N>
constexpr DialNeedle dial_needle(std::int32_t bitmap, gauge::PIXPOINT position,
                                 gauge::PIXPOINT pivot, std::uint32_t token,
                                 const gauge::NONLINEARITY (&table)[N],
                                 const gauge::FAILURE_RECORD* failures = nullptr,
                                 gauge::NeedleCallback callback = nullptr) {
  return {bitmap, position, pivot, token, table, static_cast<std::uint32_t>(N), failures, callback};
}

// A dial. Its mouse list is a gauge-wide parent with `help_id` and the host tooltip
// `tooltip_id` (0: none of either), unless the dial gives a list of its own in `mouse`.
template <std::size_t Needles>
struct Dial {
  const char* name;
  std::uint32_t width_mm;
  std::int32_t background;
  std::int32_t cover;
  DialNeedle needles[Needles];
  std::uint32_t help_id = 0;
  std::uint32_t tooltip_id = 0;
  const gauge::MOUSERECT* mouse = nullptr;
  const gauge::FAILURE_RECORD* background_failures = nullptr;
};

// A gauge-wide parent with a help id and a host tooltip, either of which may be 0.
constexpr std::array<gauge::MOUSERECT, 4> gauge_wide(std::uint32_t help_id,
                                                     std::uint32_t tooltip_id) {
  using namespace gauge::declare;
  if (tooltip_id == 0) return {gauge_area(help_id), end_area(), end_list(), end_list()};
  return {gauge_area(help_id), host_tooltip(tooltip_id), end_area(), end_list()};
}

// The records of a dial: `data_dial<D>::header` is the gauge.
template <const auto& D>
struct data_dial {
  static constexpr std::size_t count = std::size(D.needles);

  static constexpr gauge::ELEMENT_STATIC_IMAGE cover =
      gauge::declare::static_image(D.cover, {0, 0}, gauge::declare::FLAGS_PLAIN);

  template <std::size_t I>
  static constexpr const gauge::ELEMENT_HEADER* const* above() {
    if constexpr (I + 1 < count) {
      return gauge::declare::elements<needle<I + 1>>;
    } else {
      return gauge::declare::elements<cover>;
    }
  }

  template <std::size_t I>
  static constexpr gauge::ELEMENT_NEEDLE needle = {
      .header = gauge::declare::layer(gauge::ElementKind::needle, D.needles[I].bitmap,
                                      D.needles[I].position, gauge::declare::FLAGS_LIT_MOVING,
                                      above<I>(), D.needles[I].failures),
      .source = gauge::declare::token(D.needles[I].token),
      .callback = D.needles[I].callback,
      .pivot = D.needles[I].pivot,
      .table = D.needles[I].table,
      .table_size = D.needles[I].table_size,
  };

  static constexpr gauge::ELEMENT_STATIC_IMAGE background =
      gauge::declare::static_image(D.background, {0, 0}, gauge::declare::FLAGS_LIT,
                                   gauge::declare::elements<needle<0>>, D.background_failures);

  static constexpr std::array<gauge::MOUSERECT, 4> named_mouse =
      gauge_wide(D.help_id, D.tooltip_id);

  static constexpr gauge::GAUGEHDR header =
      gauge::declare::gauge_header(D.name, D.width_mm, gauge::declare::elements<background>,
                                   D.mouse != nullptr ? D.mouse : named_mouse.data());
};

// The needles both aircraft carry alike; only their pictures differ.

// Tachometer, thousands of rpm: the small hand stops at 3300.
inline constexpr gauge::NONLINEARITY tachometer_thousands_table[] = {
    {{149, 116}, -1},  {{149, 116}, 0},   {{152, 155}, 1000}, {{107, 170}, 2000},
    {{86, 128}, 3000}, {{98, 115}, 3300}, {{98, 115}, 3500},
};
// Tachometer, hundreds of rpm: half a turn per 500 rpm.
inline constexpr gauge::NONLINEARITY tachometer_hundreds_table[] = {{{120, 30}, 0},
                                                                    {{120, 210}, 500}};

constexpr DialNeedle tachometer_thousands_hand(std::int32_t bitmap) {
  return dial_needle(bitmap, {120, 138}, {8, 3}, 390, tachometer_thousands_table,
                     gauge::declare::failure<2, 0>);
}
constexpr DialNeedle tachometer_hundreds_hand(std::int32_t bitmap) {
  return dial_needle(bitmap, {120, 120}, {35, 7}, 390, tachometer_hundreds_table,
                     gauge::declare::failure<2, 0>);
}

// Cylinder head temperature in degrees Rankine: -50, 150 and 350 degrees Celsius, held beyond.
inline constexpr gauge::NONLINEARITY cylinder_head_table[] = {
    {{41, 118}, 383.67},   {{41, 118}, 401.67},   {{136, 84}, 761.67},
    {{206, 118}, 1121.67}, {{206, 118}, 1211.67},
};

constexpr DialNeedle cylinder_head_needle(std::int32_t bitmap) {
  return dial_needle(bitmap, {123, 200}, {0, 5}, 415, cylinder_head_table,
                     gauge::declare::failure<2, 0>);
}

// Main bus voltage: 0, 15 and 30 volts, held beyond.
inline constexpr gauge::NONLINEARITY voltmeter_table[] = {
    {{42, 94}, -1}, {{42, 94}, 0}, {{107, 67}, 15}, {{171, 92}, 30}, {{171, 92}, 50},
};

constexpr DialNeedle voltmeter_needle(std::int32_t bitmap) {
  return dial_needle(bitmap, {107, 157}, {0, 4}, 753, voltmeter_table,
                     gauge::declare::failure<2, 0>);
}

}  // namespace instruments
