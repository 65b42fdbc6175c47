// The ADF/VOR indicators: one instrument with two faces. In ADF mode it shows the compass card and
// the ADF bearing needle, in VOR mode the NAV1 course and glideslope bars, their flags, the course
// arrow and the selected course. A click on the centre of the dial changes mode; the knob at the
// lower left sets the card in ADF mode and the course in VOR mode.
//
// Every element of one mode hides itself while the other mode is on, so each carries a callback.
// The needles and flags come to rest while their radio is switched off.

#include "frame/declare.h"
#include "frame/fixed_text.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "orvalen_instr/click_sound.h"
#include "orvalen_instr/gauges.h"
#include "orvalen_instr/radio_state.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

// The two sizes differ only in these pictures.
struct IndicatorArt {
  const char* name;
  std::int32_t background;
  std::int32_t adf_face;
  std::int32_t vor_face;
  std::int32_t card;
  std::int32_t vor_overlay;
  std::int32_t cover;
};

namespace {

constexpr std::uint32_t WAVE_MODE_SWITCH = 10;

constexpr std::uint32_t ADF_CARD = 22;
constexpr std::uint32_t ADF_NEEDLE = 39;
constexpr std::uint32_t NAV_DEVIATION = 40;
constexpr std::uint32_t NAV_GLIDESLOPE = 41;
constexpr std::uint32_t NAV_TO_FROM = 43;
constexpr std::uint32_t NAV_GLIDESLOPE_FLAG = 44;
constexpr std::uint32_t NAV_COURSE = 45;
constexpr std::uint32_t HEADING = 84;

constexpr std::uint32_t SET_ADF_CARD = 66039;
constexpr std::uint32_t SET_NAV_COURSE = 65716;

constexpr std::uint32_t LEFT_RIGHT_REPEAT = CLICK_LEFT | CLICK_RIGHT | CLICK_REPEAT;

// A needle lying across the dial, pointing at three o'clock.
constexpr double ACROSS = 90;

// Degrees on a 0..359 knob, one step down or up; the right button steps ten.
std::int32_t knob_down(std::int32_t d, bool right) {
  if (right) return d >= 10 ? d - 10 : d + 350;
  return d > 0 ? d - 1 : 359;
}

std::int32_t knob_up(std::int32_t d, bool right) {
  if (right) return d <= 349 ? d + 10 : d - 350;
  return d < 359 ? d + 1 : 0;
}

constexpr NONLINEARITY adf_needle_table[] = {{{154, 102}, 0}, {{154, 202}, 180}};
constexpr NONLINEARITY course_arrow_table[] = {{{156, 79}, 0}, {{156, 239}, 180}};
constexpr NONLINEARITY deviation_table[] = {{{218, 159}, 127}, {{95, 159}, -127}};
constexpr NONLINEARITY glideslope_table[] = {{{157, 98}, -119}, {{157, 221}, 119}};
// The knobs turn half a turn per 30 degrees of course and per 20 degrees of card.
constexpr NONLINEARITY course_knob_table[] = {{{37, 252}, 0}, {{37, 292}, 30}};
constexpr NONLINEARITY card_knob_table[] = {{{43, 243}, 0}, {{43, 299}, 20}};

}  // namespace

template <const IndicatorArt& Art>
struct two_mode_indicator {
  // 1: ADF mode, 0: VOR mode. Each size keeps its own.
  static inline int adf_vor_mode = 1;
  static inline ClickSound sound{};

  static bool in_adf_mode() { return adf_vor_mode != 0; }

  static void show_in_adf_mode(ELEMENT_HEADER& header) {
    if (in_adf_mode()) {
      header.image_flags &= ~static_cast<std::uint32_t>(IMAGE_HIDDEN);
    } else {
      header.image_flags |= IMAGE_HIDDEN;
    }
  }
  static void show_in_vor_mode(ELEMENT_HEADER& header) {
    if (in_adf_mode()) {
      header.image_flags |= IMAGE_HIDDEN;
    } else {
      header.image_flags &= ~static_cast<std::uint32_t>(IMAGE_HIDDEN);
    }
  }

  // Faces and overlays of one mode.
  static double FSAPI adf_picture(ELEMENT_ICON* icon) {
    show_in_adf_mode(icon->header);
    return 0;
  }
  static double FSAPI vor_picture(ELEMENT_ICON* icon) {
    show_in_vor_mode(icon->header);
    return 0;
  }

  static double FSAPI card(ELEMENT_SPRITE* card) {
    show_in_adf_mode(card->header);
    return card->rotation.var.value;
  }
  static double FSAPI adf_needle(ELEMENT_NEEDLE* needle) {
    show_in_adf_mode(needle->header);
    return adf_power ? needle->source.value : ACROSS;
  }

  // The arrow follows heading minus course while that points near the top or the bottom of the
  // dial, and lies across it otherwise, with the NAV off, and with no TO/FROM indication.
  static double FSAPI course_arrow(ELEMENT_NEEDLE* arrow) {
    show_in_vor_mode(arrow->header);
    const double heading = looked_up(HEADING);
    if (!nav_power) return ACROSS;
    const MODULE_VAR to_from = looked_up_var(NAV_TO_FROM);
    const double course = looked_up(NAV_COURSE);
    if (to_from.bits == 0) return ACROSS;
    const double x = heading - course;
    if ((x > -135 && x < -45) || (x > 45 && x < 135)) return ACROSS;
    return x;
  }

  // The bars centre and the flags show their first picture while the NAV is off.
  static double FSAPI nav_needle(ELEMENT_NEEDLE* needle) {
    show_in_vor_mode(needle->header);
    return nav_power ? needle->source.value : 0;
  }
  static double FSAPI glideslope_flag(ELEMENT_ICON* flag) {
    show_in_vor_mode(flag->header);
    return nav_power ? flag->source.value : 0;
  }
  static double FSAPI to_from_flag(ELEMENT_ICON* flag) {
    show_in_vor_mode(flag->header);
    return nav_power && flag->source.bits > 0 ? 1 : 0;
  }

  static double FSAPI course_readout(ELEMENT_STRING* readout) {
    show_in_vor_mode(readout->header);
    gauge::format_fixed(readout->text, readout->text_capacity, readout->sources[0].value, 3, 0,
                        true);
    return readout->sources[0].value;
  }

  static double FSAPI course_knob(ELEMENT_NEEDLE* knob) {
    show_in_vor_mode(knob->header);
    return knob->source.value;
  }
  static double FSAPI card_knob(ELEMENT_NEEDLE* knob) {
    show_in_adf_mode(knob->header);
    return knob->source.value;
  }

  static std::int32_t FSAPI switch_mode(MOUSE_CLICK*, std::uint32_t) {
    adf_vor_mode = in_adf_mode() ? 0 : 1;
    sound.play();
    return 0;
  }

  // The knob works on the card in ADF mode and on the course in VOR mode, from the whole degrees
  // the host holds at the click.
  static void turn_knob(std::uint32_t flags, std::int32_t (*step)(std::int32_t, bool)) {
    const bool adf = in_adf_mode();
    const std::int32_t d = truncated(looked_up(adf ? ADF_CARD : NAV_COURSE));
    const bool right = (flags & CLICK_LEFT) == 0 && (flags & CLICK_RIGHT) != 0;
    trigger_key_event(adf ? SET_ADF_CARD : SET_NAV_COURSE,
                      static_cast<std::uint32_t>(step(d, right)));
  }
  static std::int32_t FSAPI knob_down_click(MOUSE_CLICK*, std::uint32_t flags) {
    turn_knob(flags, knob_down);
    return 0;
  }
  static std::int32_t FSAPI knob_up_click(MOUSE_CLICK*, std::uint32_t flags) {
    turn_knob(flags, knob_up);
    return 0;
  }

  static void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t extra) {
    sound.on_service(service, extra, WAVE_MODE_SWITCH);
  }

  // The layers, bottom to top, on the case picture that holds them.
  static constexpr ELEMENT_ICON adf_face =
      icon(Art.adf_face, {0, 0}, FLAGS_LIT_MOVING, no_token, adf_picture, 1);
  static constexpr ELEMENT_ICON vor_face =
      icon(Art.vor_face, {0, 0}, FLAGS_LIT_MOVING, no_token, vor_picture, 1);
  static constexpr ELEMENT_SPRITE compass_card = {
      .header =
          layer(ElementKind::sprite, Art.card, {4, 2}, FLAGS_LIT_MOVING, nullptr, failure<5, 0>),
      .x = {no_token, 0},
      .x_callback = nullptr,
      .y = {no_token, 0},
      .y_callback = nullptr,
      .rotation = {token(ADF_CARD), 1},
      .rotation_callback = card,
      .texture_center = {154, 152},
      .texture_scale_x = 1.0f,
      .texture_scale_y = 1.0f,
      .window = {0, 0},
  };
  static constexpr ELEMENT_NEEDLE bearing_needle = {
      .header =
          layer(ElementKind::needle, 2030, {154, 152}, FLAGS_LIT_MOVING, nullptr, failure<21, 2>),
      .source = token(ADF_NEEDLE),
      .callback = adf_needle,
      .pivot = {123, 20},
      .table = adf_needle_table,
      .table_size = table_size(adf_needle_table),
  };
  static constexpr ELEMENT_NEEDLE arrow = {
      .header =
          layer(ElementKind::needle, 2130, {156, 159}, FLAGS_LIT_MOVING, nullptr, failure<14, 2>),
      .source = no_token,
      .callback = course_arrow,
      .pivot = {39, 12},
      .table = course_arrow_table,
      .table_size = table_size(course_arrow_table),
  };
  static constexpr ELEMENT_NEEDLE deviation_bar = {
      .header =
          layer(ElementKind::needle, 2080, {155, 84}, FLAGS_LIT_MOVING, nullptr, failure<14, 2>),
      .source = token(NAV_DEVIATION),
      .callback = nav_needle,
      .pivot = {-7, 2},
      .table = deviation_table,
      .table_size = table_size(deviation_table),
  };
  static constexpr ELEMENT_NEEDLE glideslope_bar = {
      .header =
          layer(ElementKind::needle, 2140, {74, 159}, FLAGS_LIT_MOVING, nullptr, failure<14, 2>),
      .source = token(NAV_GLIDESLOPE),
      .callback = nav_needle,
      .pivot = {0, 2},
      .table = glideslope_table,
      .table_size = table_size(glideslope_table),
  };
  static constexpr ELEMENT_ICON vor_overlay =
      icon(Art.vor_overlay, {0, 0}, FLAGS_LIT_MOVING, no_token, vor_picture, 1);
  static constexpr ELEMENT_ICON glideslope_warning =
      icon(2100, {73, 139}, FLAGS_LIT_MOVING, token(NAV_GLIDESLOPE_FLAG), glideslope_flag, 2,
           nullptr, failure<14, 2>);
  static constexpr ELEMENT_ICON to_from =
      icon(2120, {131, 223}, FLAGS_LIT_MOVING, token(NAV_TO_FROM), to_from_flag, 2, nullptr,
           failure<14, 2>);
  static constexpr ELEMENT_STRING course = {
      .header = layer(ElementKind::string, -1, {127, 34}, FLAGS_LIT, nullptr, failure<21, 3>),
      .sources = {token(NAV_COURSE), token(NAV_COURSE), no_token},
      .callback = course_readout,
      .box = {0, 0, 66, 26},
      .text_colour = 0xFFFFFF,
      .background_colour = 0xFFFFFF,
      .highlight_colour = 0,
      .font_name = "Arial",
      .font_weight = 700,
      .character_set = 1,
      .font_size = 37,
      .text_flags = 0x3,
      .text = nullptr,
      .text_capacity = 0,
  };
  static constexpr ELEMENT_ICON vor_cover =
      icon(Art.cover, {0, 0}, FLAGS_PLAIN, no_token, vor_picture, 1);
  static constexpr ELEMENT_ICON adf_cover =
      icon(Art.cover, {0, 0}, FLAGS_PLAIN, no_token, adf_picture, 1);
  static constexpr ELEMENT_NEEDLE course_knob_needle = {
      .header = layer(ElementKind::needle, 2060, {37, 272}, FLAGS_MOVING),
      .source = token(NAV_COURSE),
      .callback = course_knob,
      .pivot = {37, 37},
      .table = course_knob_table,
      .table_size = table_size(course_knob_table),
  };
  static constexpr ELEMENT_NEEDLE card_knob_needle = {
      .header = layer(ElementKind::needle, 2020, {43, 271}, FLAGS_MOVING),
      .source = token(ADF_CARD),
      .callback = card_knob,
      .pivot = {28, 28},
      .table = card_knob_table,
      .table_size = table_size(card_knob_table),
  };
  static constexpr ELEMENT_STATIC_IMAGE background =
      static_image(Art.background, {0, 0}, FLAGS_PLAIN,
                   elements<adf_face, vor_face, compass_card, bearing_needle, arrow, deviation_bar,
                            glideslope_bar, vor_overlay, glideslope_warning, to_from, course,
                            vor_cover, adf_cover, course_knob_needle, card_knob_needle>);

  static constexpr MOUSERECT mouse[] = {
      gauge_area(),
      area({0, 0, 306, 104}),
      tooltip("ADF or VOR1"),
      end_area(),
      area({0, 236, 72, 72}),
      end_area(),  // the knob
      click_callback({103, 104, 100, 100}, CURSOR_HAND, LEFT, switch_mode),
      click_callback({0, 236, 36, 72}, CURSOR_DOWN_ARROW, LEFT_RIGHT_REPEAT, knob_down_click),
      click_callback({36, 236, 36, 72}, CURSOR_UP_ARROW, LEFT_RIGHT_REPEAT, knob_up_click),
      end_area(),
      end_list(),
  };
  static constexpr GAUGEHDR header =
      gauge_header(Art.name, 100, elements<background>, mouse, callback);
};

namespace {
constexpr IndicatorArt FULL_SIZE = {"ADF_VOR_Indicator", 2000, 2010, 2150, 2040, 2090, 2050};
constexpr IndicatorArt SHORT_FACE = {"ADF_VOR_Indicator_Small", 3100, 3110, 3140, 3130, 3150, 3120};
}  // namespace

constinit const GAUGEHDR adf_vor_indicator = two_mode_indicator<FULL_SIZE>::header;
constinit const GAUGEHDR adf_vor_indicator_small = two_mode_indicator<SHORT_FACE>::header;

}  // namespace orvalen
