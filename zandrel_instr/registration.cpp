// The registration plate: the registration of the panel author's parameter string, or N700MS,
// in the colour and font the options after its first space may give.
#include "frame/declare.h"
#include "instruments/registration_plate.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace registration_parts {
constexpr instruments::PlateRules RULES = {
    .options = instruments::PlateOptions::after_first_space,
    .font_cuts_parameters = false,
    .fallback = "N700MS",
};
using plate = instruments::registration_plate<RULES>;

constinit const ELEMENT_STRING text = instruments::registration_text;
constinit const ELEMENT_STATIC_IMAGE face = static_image(20, {0, 0}, FLAGS_PLAIN, elements<text>);
constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};
}  // namespace registration_parts

constinit const GAUGEHDR registration =
    gauge_header("Registration", 150, elements<registration_parts::face>, registration_parts::mouse,
                 registration_parts::plate::callback);

}  // namespace zandrel
