// The registration plate: the registration of the panel author's parameter string, or else the
// aircraft's ATC identifier, in the colour and font the string may give. Its keys are searched
// over the whole string, and the font key shortens the string for the rest of the placement's
// life.
#include "frame/declare.h"
#include "instruments/registration_plate.h"
#include "orvalen_instr/gauges.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;

namespace registration_parts {
constexpr instruments::PlateRules RULES = {
    .options = instruments::PlateOptions::whole_string,
    .font_cuts_parameters = true,
    .fallback = nullptr,
};
using plate = instruments::registration_plate<RULES>;

constinit const ELEMENT_STRING text = instruments::registration_text;
// An all-black plate: only the text shows.
constinit const ELEMENT_STATIC_IMAGE face = static_image(50, {0, 0}, FLAGS_PLAIN, elements<text>);
constexpr MOUSERECT mouse[] = {gauge_area(), tooltip("Registration number"), end_area(),
                               end_list()};
}  // namespace registration_parts

constinit const GAUGEHDR registration =
    gauge_header("Registration", 150, elements<registration_parts::face>, registration_parts::mouse,
                 registration_parts::plate::callback);

}  // namespace orvalen
