// Small constant-expression helpers that let a gauge's source read as its layer table and its
// mouse list, so that the records stay plain static data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "frame/records.h"

#if defined(_WIN32)
// The module's .def file names the two exports.
#define GAUGE_EXPORT
#else
#define GAUGE_EXPORT __attribute__((visibility("default")))
#endif

namespace gauge::declare {

// Image-flag combinations the gauges use.
inline constexpr std::uint32_t FLAGS_PLAIN = IMAGE_TRANSPARENT | IMAGE_ERASE;           // 0x3
inline constexpr std::uint32_t FLAGS_BRIGHT = FLAGS_PLAIN | IMAGE_BRIGHT;               // 0x7
inline constexpr std::uint32_t FLAGS_MOVING = FLAGS_PLAIN | IMAGE_HOST_OPTION;          // 0x83
inline constexpr std::uint32_t FLAGS_MOVING_BRIGHT = FLAGS_BRIGHT | IMAGE_HOST_OPTION;  // 0x87
inline constexpr std::uint32_t FLAGS_LIT = FLAGS_PLAIN | IMAGE_LIT;                     // 0x4003
inline constexpr std::uint32_t FLAGS_LIT_MOVING = FLAGS_MOVING | IMAGE_LIT;             // 0x4083

inline constexpr std::uint32_t LEFT = CLICK_LEFT;
inline constexpr std::uint32_t RIGHT = CLICK_RIGHT;
inline constexpr std::uint32_t LEFT_REPEAT = CLICK_LEFT | CLICK_REPEAT;
inline constexpr std::uint32_t LEFT_DRAG = CLICK_LEFT_DRAG;

// A null-terminated list of element pointers: a gauge's root, or an element's children.
template <auto&... Elements>
inline constexpr const ELEMENT_HEADER* elements[] = {&Elements.header..., nullptr};

// A failure list of one record.
template <std::uint32_t Kind, std::uint32_t Action>
inline constexpr FAILURE_RECORD failure[] = {{Kind, Action}, {0, 0}};

constexpr MODULE_VAR token(std::uint32_t id) { return {id, 0.0, 0}; }
inline constexpr MODULE_VAR no_token = {0, 0.0, 0};

constexpr ELEMENT_HEADER layer(ElementKind kind, std::int32_t bitmap, PIXPOINT position,
                               std::uint32_t flags, const ELEMENT_HEADER* const* children = nullptr,
                               const FAILURE_RECORD* failures = nullptr) {
  return {kind, bitmap, position, flags, failures, children};
}

constexpr ELEMENT_STATIC_IMAGE static_image(std::int32_t bitmap, PIXPOINT position,
                                            std::uint32_t flags,
                                            const ELEMENT_HEADER* const* children = nullptr,
                                            const FAILURE_RECORD* failures = nullptr) {
  return {layer(ElementKind::static_image, bitmap, position, flags, children, failures)};
}

// An icon of `image_count` pictures from `bitmap` on, at a scale of 1.
constexpr ELEMENT_ICON icon(std::int32_t bitmap, PIXPOINT position, std::uint32_t flags,
                            MODULE_VAR source, IconCallback callback, std::uint32_t image_count,
                            const ELEMENT_HEADER* const* children = nullptr,
                            const FAILURE_RECORD* failures = nullptr) {
  return {layer(ElementKind::icon, bitmap, position, flags, children, failures), source, callback,
          image_count, 1};
}

template <std::size_t N>
constexpr std::uint32_t table_size(const NONLINEARITY (&)[N]) {
  return static_cast<std::uint32_t>(N);
}

// Mouse rectangles.
constexpr MOUSERECT mouse_record(MouseKind kind) {
  return {kind, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, 0, nullptr, nullptr, 0};
}

// A parent over the whole gauge.
constexpr MOUSERECT gauge_area(std::uint32_t help_id = 0) {
  MOUSERECT r = mouse_record(MOUSE_PARENT);
  r.help_id = help_id;
  return r;
}

// A parent over part of the gauge, giving it its own help id or tooltip.
constexpr MOUSERECT area(PIXRECT box, std::uint32_t help_id = 0) {
  MOUSERECT r = mouse_record(MOUSE_PARENT);
  r.box = box;
  r.help_id = help_id;
  return r;
}

constexpr MOUSERECT end_area() { return mouse_record(MOUSE_END_PARENT); }
constexpr MOUSERECT end_list() { return mouse_record(MOUSE_END_LIST); }

// A tooltip whose wording the host supplies.
constexpr MOUSERECT host_tooltip(std::uint32_t tooltip_id) {
  MOUSERECT r = mouse_record(MOUSE_TOOLTIP);
  r.tooltip_id = tooltip_id;
  return r;
}

// A tooltip of the module's own, with its argument records.
constexpr MOUSERECT tooltip(const char* text, const MOUSE_TOOLTIP_ARG* args,
                            std::uint32_t arg_count) {
  MOUSERECT r = mouse_record(MOUSE_TOOLTIP);
  r.tooltip_text = text;
  r.tooltip_args = args;
  r.tooltip_arg_count = arg_count;
  return r;
}

template <std::size_t N>
constexpr MOUSERECT tooltip(const char* text, const MOUSE_TOOLTIP_ARG (&args)[N]) {
  return tooltip(text, args, static_cast<std::uint32_t>(N));
}

constexpr MOUSERECT tooltip(const char* text) { return tooltip(text, nullptr, 0); }

// A click area whose event the host sends with value 0; no module code runs.
constexpr MOUSERECT click_event(PIXRECT box, Cursor cursor, std::uint32_t flags,
                                std::uint32_t event_id) {
  MOUSERECT r = mouse_record(MOUSE_CHILD);
  r.box = box;
  r.cursor = cursor;
  r.click_flags = flags;
  r.event_id = event_id;
  return r;
}

// A click area handled by a mouse callback.
constexpr MOUSERECT click_callback(PIXRECT box, Cursor cursor, std::uint32_t flags,
                                   MouseCallback callback) {
  MOUSERECT r = mouse_record(MOUSE_CHILD);
  r.box = box;
  r.cursor = cursor;
  r.click_flags = flags;
  r.callback = callback;
  return r;
}

constexpr GAUGEHDR gauge_header(const char* name, std::uint32_t width_mm,
                                const ELEMENT_HEADER* const* root, const MOUSERECT* mouse,
                                GaugeCallback callback = nullptr) {
  return {HEADER_VERSION, name, root, width_mm, 0, mouse, callback, 0, nullptr, nullptr};
}

// A module's start and end routines: there is no module-wide set-up, nor tear-down.
inline void FSAPI module_start() {}
inline void FSAPI module_end() {}

// The `Linkage` record: the module's gauge headers in table order, then null.
template <typename... Headers>
constexpr GaugesLinkageOf<sizeof...(Headers)> linkage(const Headers&... headers) {
  return {{MODULE_ID, module_start, module_end, 0, 0, MODULE_VERSION}, {&headers..., nullptr}};
}

}  // namespace gauge::declare
