// The throttle quadrant: throttle, propeller and mixture levers, each set from where the pilot
// clicks or drags in its slot. The quadrant is the one both aircraft carry, with this aircraft's
// pictures and no tooltips.
#include "instruments/throttle_quadrant.h"

#include "frame/declare.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace throttle_quadrant_parts {
extern const ELEMENT_SLIDER throttle;
extern const ELEMENT_SLIDER propeller;
extern const ELEMENT_SLIDER mixture;

constinit const ELEMENT_STATIC_IMAGE background =
    static_image(3310, {0, 0}, FLAGS_PLAIN, elements<throttle>);
constinit const ELEMENT_SLIDER throttle = instruments::throttle_lever(3340, elements<propeller>);
constinit const ELEMENT_SLIDER propeller = instruments::propeller_lever(3330, elements<mixture>);
constinit const ELEMENT_SLIDER mixture = instruments::mixture_lever(3320, nullptr);

// The levers measure their slots by the first click area's height, the throttle's.
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    instruments::throttle_area,
    instruments::propeller_area,
    instruments::mixture_area,
    end_area(),
    end_list(),
};
}  // namespace throttle_quadrant_parts

constinit const GAUGEHDR throttle_quadrant =
    gauge_header("Throttle_Quadrant", 150, elements<throttle_quadrant_parts::background>,
                 throttle_quadrant_parts::mouse, instruments::throttle_quadrant_callback);

}  // namespace zandrel
