// The three-lever throttle quadrant both aircraft carry: throttle, propeller and mixture levers
// that slide up their slots and are set from where the pilot clicks or drags in a slot. The two
// quadrants differ only in their pictures and tooltips.
#pragma once

#include <cstdint>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/records.h"

namespace instruments {

// The quadrant the levers measure: its gauge callback keeps it at every service.
extern const gauge::GAUGEHDR* throttle_quadrant_header;

void FSAPI throttle_quadrant_callback(gauge::GAUGEHDR* gauge, std::int32_t service,
                                      std::uintptr_t extra);

// The event value of a lever set at height `y` within its slot, 16384 at the top and 0 at the
// bottom. All three slots are measured by the height of the second rectangle of the
// quadrant's mouse list, the throttle's: the mixture slot, 5 pixels shorter, never reaches 0.
std::uint32_t lever_value(const gauge::GAUGEHDR* quadrant, std::int32_t y);

template <std::uint32_t Event>
std::int32_t FSAPI lever_click(gauge::MOUSE_CLICK* click, std::uint32_t) {
  const gauge::GAUGEHDR* quadrant =
      throttle_quadrant_header != nullptr ? throttle_quadrant_header : click->gauge;
  gauge::trigger_key_event(Event, lever_value(quadrant, click->point.y));
  return 0;
}

inline constexpr std::uint32_t THROTTLE_SET = 65820;
inline constexpr std::uint32_t PROPELLER_SET = 65923;
inline constexpr std::uint32_t MIXTURE_SET = 65919;

// The slots, in the quadrant's pixels.
inline constexpr gauge::PIXRECT THROTTLE_SLOT = {21, 5, 51, 293};
inline constexpr gauge::PIXRECT PROPELLER_SLOT = {83, 5, 49, 293};
inline constexpr gauge::PIXRECT MIXTURE_SLOT = {162, 5, 51, 288};

// The click and drag areas of the three slots, each sending its lever's event.
inline constexpr gauge::MOUSERECT throttle_area = gauge::declare::click_callback(
    THROTTLE_SLOT, gauge::CURSOR_HAND, gauge::declare::LEFT | gauge::declare::LEFT_DRAG,
    lever_click<THROTTLE_SET>);
inline constexpr gauge::MOUSERECT propeller_area = gauge::declare::click_callback(
    PROPELLER_SLOT, gauge::CURSOR_HAND, gauge::declare::LEFT | gauge::declare::LEFT_DRAG,
    lever_click<PROPELLER_SET>);
inline constexpr gauge::MOUSERECT mixture_area = gauge::declare::click_callback(
    MIXTURE_SLOT, gauge::CURSOR_HAND, gauge::declare::LEFT | gauge::declare::LEFT_DRAG,
    lever_click<MIXTURE_SET>);

// A lever's head, which rises `travel` pixels from `position` as its token goes from 0 to 1.
constexpr gauge::ELEMENT_SLIDER lever(std::int32_t bitmap, gauge::PIXPOINT position,
                                      std::uint32_t position_token, double travel,
                                      const gauge::ELEMENT_HEADER* const* children) {
  using namespace gauge::declare;
  return {
      .header = layer(gauge::ElementKind::slider, bitmap, position, FLAGS_PLAIN, children),
      .x = {no_token, 1},
      .x_callback = nullptr,
      .y = {token(position_token), -travel},
      .y_callback = nullptr,
  };
}

// The left lever, the throttle, on token 558.
constexpr gauge::ELEMENT_SLIDER throttle_lever(std::int32_t bitmap,
                                               const gauge::ELEMENT_HEADER* const* children) {
  return lever(bitmap, {21, 205}, 558, 200, children);
}
// The middle lever, the propeller, on token 559.
constexpr gauge::ELEMENT_SLIDER propeller_lever(std::int32_t bitmap,
                                                const gauge::ELEMENT_HEADER* const* children) {
  return lever(bitmap, {83, 249}, 559, 244, children);
}
// The right lever, the mixture, on token 560.
constexpr gauge::ELEMENT_SLIDER mixture_lever(std::int32_t bitmap,
                                              const gauge::ELEMENT_HEADER* const* children) {
  return lever(bitmap, {162, 247}, 560, 242, children);
}

}  // namespace instruments
