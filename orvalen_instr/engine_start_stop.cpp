// Engine start and shut-down: two invisible gauges a panel author puts on a panel window. When
// the window is set up with the engine running, `Engine_On` switches the module's radios on and
// `Engine_Off` shuts the engine, the electrics and the lights down and the radios off. Both take
// the fuel tanks' capacities from the host whenever their window is set up, and keep one host
// value in step at every update.
#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "instruments/engine_shut_down.h"
#include "orvalen_instr/fuel_state.h"
#include "orvalen_instr/gauges.h"
#include "orvalen_instr/radio_state.h"

namespace orvalen {

using namespace gauge;
using namespace gauge::declare;
using instruments::SwitchReads;

namespace {

constexpr std::uint32_t ENGINE_RUNNING = 60;  // above 0 while the engine runs
constexpr std::uint32_t SYNCED_VALUE = 326;
constexpr std::uint32_t SYNC_EVENT = 65698;

constexpr std::uint32_t ADF_IDENT_OFF = 65836;
constexpr std::uint32_t NAV1_IDENT_OFF = 65832;
constexpr std::uint32_t NAV2_IDENT_OFF = 65833;

// A reading of 0 or less is no capacity: the one already known stays.
void take_capacity(std::uint32_t token, double& capacity) {
  const double gallons = looked_up(token);
  if (gallons > 0) capacity = gallons;
}

void take_capacities() {
  take_capacity(292, fuel_capacity_left_aux);
  take_capacity(298, fuel_capacity_right_aux);
  take_capacity(290, fuel_capacity_left_main);
  take_capacity(384, fuel_capacity_right_main);
}

void radios_on() {
  adf_power = true;
  adf_tone = false;
  trigger_key_event(ADF_IDENT_OFF);
  com_power = true;
  nav_power = true;
  nav_tone = false;
  trigger_key_event(NAV1_IDENT_OFF);
  trigger_key_event(NAV2_IDENT_OFF);
  xpdr_power = true;
}

// Throttle back, fuel and mixture off, then the electrics and lights. The switches are toggled,
// so each is sent only while it is on.
constexpr instruments::ShutDownStep SHUT_DOWN[] = {
    {SwitchReads::any, 0, 65820},           // throttle lever fully back
    {SwitchReads::above_zero, 895, 66494},  // fuel valve
    {SwitchReads::above_zero, 560, 65919},  // mixture lever to cut-off
    {SwitchReads::any, 0, 65927},           {SwitchReads::above_zero, 364, 66241},  // battery
    {SwitchReads::not_zero, 565, 66363},                                            // generator
    {SwitchReads::exactly_one, 740, 66293},                                         // avionics
    {SwitchReads::exactly_one, 13, 65858},                                          // pitot heat
    {SwitchReads::any, 0, 66057},           {SwitchReads::any, 0, 66060},
    {SwitchReads::any, 0, 66053},           {SwitchReads::exactly_one, 368, 66239},  // beacon
    {SwitchReads::exactly_one, 619, 66379},  // navigation lights
};

void shut_down() {
  instruments::shut_down(SHUT_DOWN);
  adf_power = false;
  adf_tone = false;
  trigger_key_event(ADF_IDENT_OFF);
  com_power = false;
  nav_power = false;
  nav_tone = false;
  trigger_key_event(NAV1_IDENT_OFF);
  trigger_key_event(NAV2_IDENT_OFF);
  xpdr_power = false;
}

}  // namespace

struct EngineGauge {
  const char* name;
  void (*sequence)();
};

template <const EngineGauge& Gauge>
struct engine_gauge {
  // The last whole value of the synced token sent, one per gauge.
  static inline std::int32_t engine_sync_value = 0;

  static void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
    if (service == SERVICE_CONNECT_WINDOW) {
      take_capacities();
      if (looked_up(ENGINE_RUNNING) > 0) Gauge.sequence();
    } else if (service == SERVICE_PRE_UPDATE) {
      const std::int32_t whole = truncated(looked_up(SYNCED_VALUE));
      if (whole != engine_sync_value) {
        trigger_key_event(SYNC_EVENT, static_cast<std::uint32_t>(whole));
        engine_sync_value = whole;
      }
    }
  }

  // A 5 x 5 picture of black, the transparent colour: the gauge is not seen.
  static constexpr ELEMENT_STATIC_IMAGE dot = static_image(40, {0, 0}, FLAGS_PLAIN);
  static constexpr MOUSERECT mouse[] = {gauge_area(), end_area(), end_list()};
  static constexpr GAUGEHDR header = gauge_header(Gauge.name, 30, elements<dot>, mouse, callback);
};

namespace {
constexpr EngineGauge ENGINE_ON = {"Engine_On", radios_on};
constexpr EngineGauge ENGINE_OFF = {"Engine_Off", shut_down};
}  // namespace

constinit const GAUGEHDR engine_on = engine_gauge<ENGINE_ON>::header;
constinit const GAUGEHDR engine_off = engine_gauge<ENGINE_OFF>::header;

}  // namespace orvalen
