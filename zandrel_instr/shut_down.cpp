// The invisible gauge that stops the engine whenever the panel that holds it comes up, so that
// the aircraft starts cold and dark whatever state the simulator loaded it in.
#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace shut_down_parts {

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
  if (service != SERVICE_CONNECT_WINDOW) return;
  if (!(looked_up(60) > 0)) return;  // the engine is not running
  trigger_key_event(65820);          // throttle lever to idle
  trigger_key_event(65927);
  if (looked_up(560) > 0) trigger_key_event(65919);   // mixture to cut-off
  if (looked_up(364) > 0) trigger_key_event(66241);   // battery master off
  if (looked_up(565) != 0) trigger_key_event(66363);  // generator off
}

constinit const ELEMENT_STATIC_IMAGE dot = static_image(1290, {0, 0}, FLAGS_PLAIN);
constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};

}  // namespace shut_down_parts

constinit const GAUGEHDR shut_down_engine =
    gauge_header("Shut_Down_Engine", 30, elements<shut_down_parts::dot>, shut_down_parts::mouse,
                 shut_down_parts::callback);

}  // namespace zandrel
