// The registration plate both modules carry: the aircraft's registration painted in a string
// element over a plate picture. The text and the plate's colour and font come from the gauge's
// parameter string, written by the panel author:
//
//     tN123_AB r255 g200 b0 fTimes New Roman
//
// "t" starts the registration (an underscore shows as a space, a space ends it), "r", "g" and
// "b" set the text colour's components, "f" takes the rest of the string as the font's name.
// The modules differ only in where these keys are searched and in what the plate shows when the
// string does not begin with "t"; each module's plate is a `PlateRules` record.
#pragma once

#include <cstdint>

#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/records.h"

namespace instruments {

// Where a plate looks for its colour and font keys.
enum class PlateOptions {
  whole_string,       // anywhere in the parameter string, the registration included
  after_first_space,  // only after the registration and its space
};

struct PlateRules {
  PlateOptions options;
  // Whether the font key shortens the placement's own parameter string for good, so that the
  // registration and every later install see only what stands before it. Otherwise the font
  // key only bounds the colour keys.
  bool font_cuts_parameters;
  // What the plate shows when the string does not begin with "t"; null: the aircraft's ATC
  // identifier, which the host supplies.
  const char* fallback;
};

// The plate's text element: the first child of the gauge's root, or null.
gauge::ELEMENT_STRING* plate_text(gauge::GAUGEHDR* gauge);

// At install: the font and colour keys, into the plate's text element.
void apply_plate_options(gauge::GAUGEHDR* gauge, const PlateRules& rules);

// The registration for a parameter string (null: none), or else `fallback` (null: empty),
// written into the element's buffer and cut to fit it. The text is shown as it stands: it never
// passes through a format.
void write_registration(gauge::ELEMENT_STRING* text, const char* parameters, const char* fallback);

// The text element's callback: the registration is in place already; its value is not used.
double FSAPI registration_value(gauge::ELEMENT_STRING* text);

// The plate's text element: white, centred in a 150 x 25 box.
inline constexpr gauge::ELEMENT_STRING registration_text = {
    .header =
        gauge::declare::layer(gauge::ElementKind::string, -1, {0, 0}, gauge::declare::FLAGS_PLAIN),
    .sources = {gauge::declare::no_token, gauge::declare::no_token, gauge::declare::no_token},
    .callback = registration_value,
    .box = {0, 0, 150, 25},
    .text_colour = 0xFFFFFF,
    .background_colour = 0x5C5C5C,
    .highlight_colour = 0,
    .font_name = "Arial",
    .font_weight = 400,
    .character_set = 1,
    .font_size = 37,
    .text_flags = 7,
    .text = nullptr,
    .text_capacity = 0,
};

// A module's plate: its gauge callback and the host's ATC identifier, for one set of rules.
template <const PlateRules& Rules>
struct registration_plate {
  // The host's text for "(A:ATC ID,string)", refreshed at every update; empty until the first.
  static inline const char* atc_id_text = "";

  // The text callback cannot reach the gauge's parameter string, so the registration is written
  // at pre-update, where the gauge is at hand; the host updates the gauge's elements right after.
  static void FSAPI callback(gauge::GAUGEHDR* gauge, std::int32_t service, std::uintptr_t) {
    if (service == gauge::SERVICE_PRE_INSTALL) {
      apply_plate_options(gauge, Rules);
    } else if (service == gauge::SERVICE_PRE_UPDATE) {
      const char* fallback = Rules.fallback;
      if (fallback == nullptr) {
        gauge::execute_calculator_code("(A:ATC ID,string)", nullptr, nullptr, &atc_id_text);
        fallback = atc_id_text;
      }
      write_registration(plate_text(gauge), gauge->parameters, fallback);
    }
  }
};

}  // namespace instruments
