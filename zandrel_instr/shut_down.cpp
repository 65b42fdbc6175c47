// The invisible gauge that stops the engine whenever the panel that holds it comes up, so that
// the aircraft starts cold and dark whatever state the simulator loaded it in.
#include "frame/declare.h"
#include "frame/host_values.h"
#include "instruments/engine_shut_down.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace shut_down_parts {
using instruments::SwitchReads;

// Throttle back and the engine off before the mixture, then the electrics. The switches are
// toggled, so each is sent only while it is on.
constexpr instruments::ShutDownStep SHUT_DOWN[] = {
    {SwitchReads::any, 0, 65820},           // throttle lever fully back
    {SwitchReads::any, 0, 65927},           // engine off
    {SwitchReads::above_zero, 560, 65919},  // mixture lever to cut-off
    {SwitchReads::above_zero, 364, 66241},  // battery
    {SwitchReads::not_zero, 565, 66363},    // generator
};

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
  if (service != SERVICE_CONNECT_WINDOW) return;
  if (looked_up(60) > 0) instruments::shut_down(SHUT_DOWN);  // only a running engine
}

constinit const ELEMENT_STATIC_IMAGE dot = static_image(1290, {0, 0}, FLAGS_PLAIN);
constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};

}  // namespace shut_down_parts

constinit const GAUGEHDR shut_down_engine =
    gauge_header("Shut_Down_Engine", 30, elements<shut_down_parts::dot>, shut_down_parts::mouse,
                 shut_down_parts::callback);

}  // namespace zandrel
