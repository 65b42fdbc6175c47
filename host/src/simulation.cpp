#include "host/simulation.h"

#include <algorithm>
#include <cmath>

#include "host/aircraft.h"

namespace host {
namespace {

struct Toggle {
  std::uint32_t event;
  std::uint32_t token;
};

// Switches whose event flips a token between 0 and 1.
constexpr Toggle TOGGLES[] = {
    {66241, 364},  // battery
    {66293, 740},  // avionics
    {66239, 368},  // beacon lights
    {65751, 14},   // landing lights
    {66379, 619},  // navigation lights
    {65750, 10},   // panel lights
    {65858, 13},   // pitot heat
    {65560, 11},   // strobe lights
    {66494, 895},  // fuel valve
    {66363, 565},  // generator
    {66375, 848},  // NAV/GPS
    {66484, 365},  // carburettor heat
    {66238, 361},  // primer
    {66300, 401},  // starter
    {66373, 825},  // attitude indicator cage
};

struct Step {
  std::uint32_t event;
  std::uint32_t token;
  double step;
  double lowest;
  double highest;
};

// Knobs whose event moves a token by a step within its range.
constexpr Step STEPS[] = {
    {65883, 76, 0.01, 27.9, 31.5},            // barometric setting up, inches of mercury
    {65884, 76, -0.01, 27.9, 31.5},           // and down
    {66318, 612, 1, -100, 100},               // attitude bar up
    {66319, 612, -1, -100, 100},              // and down
    {65877, 85, 65536.0 / 360, -1e12, 1e12},  // gyro drift setting, a degree at a time
    {65878, 85, -65536.0 / 360, -1e12, 1e12},
};

constexpr std::uint32_t MAGNETO_UP = 65635;
constexpr std::uint32_t MAGNETO_DOWN = 65634;
constexpr std::uint32_t AUTOPILOT_ON = 65792;
constexpr std::uint32_t AUTOPILOT_OFF = 65791;

}  // namespace

bool apply_event(Aircraft& aircraft, std::uint32_t event, std::uint32_t) {
  for (const Toggle& t : TOGGLES) {
    if (t.event == event) {
      aircraft.set_token(t.token, aircraft.token(t.token) != 0 ? 0 : 1);
      return true;
    }
  }
  for (const Step& s : STEPS) {
    if (s.event == event) {
      const double value = aircraft.token(s.token) + s.step;
      aircraft.set_token(s.token, std::clamp(value, s.lowest, s.highest));
      return true;
    }
  }
  if (event == MAGNETO_UP || event == MAGNETO_DOWN) {
    // Off, right, left, both: the left magneto in token 399, the right in 400.
    double position = 2 * aircraft.token(399) + aircraft.token(400);
    position = std::clamp(position + (event == MAGNETO_UP ? 1 : -1), 0.0, 3.0);
    const int whole = static_cast<int>(position);
    aircraft.set_token(399, whole >> 1);
    aircraft.set_token(400, whole & 1);
    return true;
  }
  if (event == AUTOPILOT_ON || event == AUTOPILOT_OFF) {
    aircraft.set_token(103, event == AUTOPILOT_ON ? 1 : 0);
    return true;
  }
  return false;
}

}  // namespace host
