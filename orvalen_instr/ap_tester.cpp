// The autopilot tester: a board of lamps, each lit while one of the host's autopilot variables
// is set, and six readouts of autopilot values. The face carries their labels.
#include <cstddef>

#include "frame/declare.h"
#include "frame/fixed_text.h"
#include "orvalen_instr/gauges.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

namespace ap_tester_parts {

double FSAPI lamp(ELEMENT_ICON* icon) { return icon->source.value > 0 ? 0 : -1; }

// Whole numbers right-aligned in six characters: spaces, then the number in the rest. Below
// -10000 there is no room left: the readout keeps what it showed, as it does for what is no
// number.
struct Layout {
  int spaces;
  int width;
};
bool readout_layout(double value, Layout* layout) {
  if (value >= 100000) {
    *layout = {0, 6};
  } else if (value >= 10000) {
    *layout = {1, 5};
  } else if (value >= 1000) {
    *layout = {2, 4};
  } else if (value >= 0) {
    *layout = {3, 3};
  } else if (value > -1000) {
    *layout = {2, 4};
  } else if (value >= -10000) {
    *layout = {1, 5};
  } else {
    return false;
  }
  return true;
}

double FSAPI readout(ELEMENT_STRING* text) {
  const double value = text->sources[0].value;
  Layout layout{};
  if (readout_layout(value, &layout) && text->text != nullptr && text->text_capacity > 0) {
    const std::size_t capacity = text->text_capacity;
    std::size_t at = 0;
    for (; at < static_cast<std::size_t>(layout.spaces) && at + 1 < capacity; ++at) {
      text->text[at] = ' ';
    }
    gauge::format_fixed(text->text + at, capacity - at, value, layout.width, 0);
  }
  return value;
}

template <std::int32_t Y, std::uint32_t Token>
constexpr ELEMENT_ICON lamp_at = icon(7020, {83, Y}, FLAGS_BRIGHT, token(Token), lamp, 1, nullptr,
                                      failure<20, 3>);

template <std::int32_t Y, std::uint32_t Token>
constexpr ELEMENT_STRING readout_at = {
    .header = layer(ElementKind::string, -1, {34, Y}, FLAGS_BRIGHT, nullptr, failure<20, 3>),
    .sources = {token(Token), no_token, no_token},
    .callback = readout,
    .box = {0, 0, 60, 13},
    .text_colour = 0x23F905,
    .background_colour = 0xFFFF,
    .highlight_colour = 0,
    .font_name = "Quartz",
    .font_weight = 400,
    .character_set = 1,
    .font_size = 37,
    .text_flags = 6,
    .text = nullptr,
    .text_capacity = 0,
};

constinit const ELEMENT_STATIC_IMAGE face = static_image(
    7000, {0, 0}, FLAGS_PLAIN,
    elements<lamp_at<73, 87>, lamp_at<101, 103>, lamp_at<115, 114>, lamp_at<129, 792>,
             lamp_at<157, 106>, lamp_at<185, 105>, lamp_at<199, 112>, lamp_at<213, 111>,
             lamp_at<227, 113>, lamp_at<255, 108>, lamp_at<283, 119>, lamp_at<311, 104>,
             lamp_at<325, 110>, lamp_at<353, 115>, lamp_at<367, 819>, lamp_at<381, 117>,
             lamp_at<409, 123>, lamp_at<423, 124>, readout_at<449, 107>, readout_at<463, 109>,
             readout_at<477, 120>, readout_at<491, 116>, readout_at<505, 118>,
             readout_at<519, 125>>);
constexpr MOUSERECT mouse[] = {gauge_area(), tooltip("Autopilot annunciator"), end_area(),
                               end_list()};

}  // namespace ap_tester_parts

constinit const GAUGEHDR ap_tester =
    gauge_header("AP_Tester", 100, elements<ap_tester_parts::face>, ap_tester_parts::mouse);

}  // namespace orvalen
