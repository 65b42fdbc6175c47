// A small gauge module for the renderer's tests: one gauge per way of drawing, with pictures
// the tests write themselves (ids and sizes in render_test.cpp).
#include <cstdio>

#include "frame/declare.h"

namespace render_fixture {

using namespace gauge;
using namespace gauge::declare;

namespace {

// The lamp goes dark by hiding itself while token 12 is above zero.
double FSAPI lamp_switch(ELEMENT_SLIDER* lamp) {
  if (lamp->x.var.value > 0) {
    lamp->header.image_flags |= IMAGE_HIDDEN;
  } else {
    lamp->header.image_flags &= ~static_cast<std::uint32_t>(IMAGE_HIDDEN);
  }
  return 0;
}

double FSAPI eights(ELEMENT_STRING* readout) {
  std::snprintf(readout->text, readout->text_capacity, "88");
  return 0;
}

}  // namespace

// Dial: a face, a needle turning from twelve o'clock (0) through half past four (100) to half
// past seven (200), a two-picture icon, and a lit lamp that hides itself.
namespace dial_parts {
extern const ELEMENT_NEEDLE needle;
extern const ELEMENT_ICON icon;
extern const ELEMENT_SLIDER lamp;

constexpr NONLINEARITY table[] = {{{32, 4}, 0}, {{52, 52}, 100}, {{12, 52}, 200}};

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1, {0, 0}, FLAGS_PLAIN, elements<needle, icon, lamp>);
constinit const ELEMENT_NEEDLE needle = {
    .header = layer(ElementKind::needle, 2, {32, 32}, FLAGS_MOVING),
    .source = token(10),
    .callback = nullptr,
    .pivot = {2, 2},
    .table = table,
    .table_size = table_size(table),
};
constinit const ELEMENT_ICON icon = {
    .header = layer(ElementKind::icon, 10, {4, 4}, FLAGS_PLAIN),
    .source = token(11),
    .callback = nullptr,
    .image_count = 2,
    .scale = 1,
};
constinit const ELEMENT_SLIDER lamp = {
    .header = layer(ElementKind::slider, 20, {52, 4}, FLAGS_LIT),
    .x = {token(12), 0},
    .x_callback = lamp_switch,
    .y = {no_token, 0},
    .y_callback = nullptr,
};

constexpr MOUSERECT mouse[] = {
    gauge_area(),
    click_event({40, 40, 16, 16}, CURSOR_HAND, LEFT, 65000),
    end_area(),
    end_list(),
};
}  // namespace dial_parts

constinit const GAUGEHDR dial =
    gauge_header("Dial", 50, elements<dial_parts::face>, dial_parts::mouse);

// Drums: a strip of four cells behind a window one cell high (token 20 picks the cell), and a
// four-colour sprite about (40, 32), turned by token 21 (90 degrees a unit) and shifted along
// its own x by token 22.
namespace drums_parts {
extern const ELEMENT_MOVING_IMAGE strip;
extern const ELEMENT_SPRITE card;

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1, {0, 0}, FLAGS_PLAIN, elements<strip, card>);
constinit const ELEMENT_MOVING_IMAGE strip = {
    .header = layer(ElementKind::moving_image, 30, {4, 4}, FLAGS_MOVING),
    .x = {no_token, 0, 0},
    .x_callback = nullptr,
    .y = {token(20), 0, 3},
    .y_callback = nullptr,
    .window = {8, 10},
};
constinit const ELEMENT_SPRITE card = {
    .header = layer(ElementKind::sprite, 31, {0, 0}, FLAGS_MOVING),
    .x = {token(22), 1},
    .x_callback = nullptr,
    .y = {no_token, 1},
    .y_callback = nullptr,
    .rotation = {token(21), 90},
    .rotation_callback = nullptr,
    .texture_center = {40, 32},
    .texture_scale_x = 1.0f,
    .texture_scale_y = 1.0f,
    .window = {0, 0},
};

constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};
}  // namespace drums_parts

constinit const GAUGEHDR drums =
    gauge_header("Drums", 50, elements<drums_parts::face>, drums_parts::mouse);

// Readouts: "88" left, centred and right in three rows; the centred one paints its box.
namespace readouts_parts {
extern const ELEMENT_STRING left;
extern const ELEMENT_STRING centre;
extern const ELEMENT_STRING right;

constexpr ELEMENT_STRING readout(PIXPOINT position, std::uint32_t image_flags,
                                 std::uint32_t text_flags) {
  return {
      .header = layer(ElementKind::string, -1, position, image_flags),
      .sources = {no_token, no_token, no_token},
      .callback = eights,
      .box = {0, 0, 96, 16},
      .text_colour = 0xFFFFFF,
      .background_colour = 0xFF0000,  // blue
      .highlight_colour = 0,
      .font_name = "Arial",
      .font_weight = 700,
      .character_set = 1,
      .font_size = 37,
      .text_flags = text_flags,
      .text = nullptr,
      .text_capacity = 0,
  };
}

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3, {0, 0}, FLAGS_PLAIN, elements<left, centre, right>);
constinit const ELEMENT_STRING left = readout({0, 0}, FLAGS_PLAIN, 0x4);
constinit const ELEMENT_STRING centre = readout({0, 16}, IMAGE_ERASE, 0x5);
constinit const ELEMENT_STRING right = readout({0, 32}, FLAGS_PLAIN, 0x6);

constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};
}  // namespace readouts_parts

constinit const GAUGEHDR readouts =
    gauge_header("Readouts", 50, elements<readouts_parts::face>, readouts_parts::mouse);

// Broken: picture 99 does not exist (used twice) and picture 98 is a damaged file.
namespace broken_parts {
extern const ELEMENT_STATIC_IMAGE absent;
extern const ELEMENT_STATIC_IMAGE damaged;
extern const ELEMENT_STATIC_IMAGE absent_again;

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1, {0, 0}, FLAGS_PLAIN, elements<absent, damaged, absent_again>);
constinit const ELEMENT_STATIC_IMAGE absent = static_image(99, {8, 8}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE damaged = static_image(98, {40, 8}, FLAGS_PLAIN);
constinit const ELEMENT_STATIC_IMAGE absent_again = static_image(99, {8, 40}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};
}  // namespace broken_parts

constinit const GAUGEHDR broken =
    gauge_header("Broken", 50, elements<broken_parts::face>, broken_parts::mouse);

// Lamps: the blue picture three times on the plain face, flagged lit by the panel light (left),
// bright (middle) and neither (right).
namespace lamps_parts {
extern const ELEMENT_STATIC_IMAGE lit;
extern const ELEMENT_STATIC_IMAGE bright;
extern const ELEMENT_STATIC_IMAGE unlit;

constinit const ELEMENT_STATIC_IMAGE face =
    static_image(1, {0, 0}, FLAGS_PLAIN, elements<lit, bright, unlit>);
constinit const ELEMENT_STATIC_IMAGE lit = static_image(20, {4, 4}, FLAGS_LIT);
constinit const ELEMENT_STATIC_IMAGE bright = static_image(20, {28, 4}, FLAGS_BRIGHT);
constinit const ELEMENT_STATIC_IMAGE unlit = static_image(20, {52, 4}, FLAGS_PLAIN);

constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};
}  // namespace lamps_parts

constinit const GAUGEHDR lamps =
    gauge_header("Lamps", 50, elements<lamps_parts::face>, lamps_parts::mouse);

}  // namespace render_fixture

extern "C" {

GAUGE_EXPORT gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, nullptr}, {0, nullptr}};

GAUGE_EXPORT extern const gauge::GaugesLinkageOf<5> Linkage;
constinit const gauge::GaugesLinkageOf<5> Linkage =
    gauge::declare::linkage(render_fixture::dial, render_fixture::drums, render_fixture::readouts,
                            render_fixture::broken, render_fixture::lamps);
}
