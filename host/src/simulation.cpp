#include "host/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "frame/conversions.h"
#include "frame/maths.h"
#include "host/aircraft.h"
#include "host/numbers.h"

namespace host {
namespace {

struct Toggle {
  std::uint32_t event;
  std::uint32_t token;
};

// Switches whose event flips a token between 0 and 1 (the battery and generator, which two tokens
// show, are among Zandrel_Instr's below).
constexpr Toggle TOGGLES[] = {
    {66293, 740},  // avionics
    {66239, 368},  // beacon lights
    {65751, 14},   // landing lights
    {66379, 619},  // navigation lights
    {65750, 10},   // panel lights
    {65858, 13},   // pitot heat
    {65560, 11},   // strobe lights
    {66494, 895},  // fuel valve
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

template <std::size_t N>
bool apply_step(Aircraft& aircraft, const Step (&steps)[N], std::uint32_t event) {
  for (const Step& s : steps) {
    if (s.event == event) {
      const double value = aircraft.token(s.token) + s.step;
      aircraft.set_token(s.token, std::clamp(value, s.lowest, s.highest));
      return true;
    }
  }
  return false;
}

// --- Radios. The host keeps a radio's frequency in its token as radio BCD, (MHz - 100) * 100 +
// hundredths, in the value's integer member. A fraction step moves one channel and wraps within
// the megahertz without a carry; a megahertz step wraps within the band. COM channels are 25 kHz
// apart and kept as hundredths, the odd quarters rounded down (.00 .02 .05 .07 .10 ...).
struct RadioBand {
  std::uint32_t token;
  int lowest_mhz;
  int highest_mhz;
  int channels;  // per megahertz
};

constexpr RadioBand COM1 = {23, 118, 136, 40};
constexpr RadioBand NAV1 = {24, 108, 117, 20};
constexpr RadioBand COM2 = {870, 118, 136, 40};
constexpr RadioBand NAV2 = {27, 108, 117, 20};

enum class Tune { fraction, megahertz };

struct RadioTuning {
  std::uint32_t event;
  const RadioBand* band;
  Tune tune;
  int direction;
};

constexpr RadioTuning RADIO_TUNING[] = {
    {66434, &COM1, Tune::fraction, -1},   // COM1 25 kHz down
    {66435, &COM1, Tune::fraction, 1},    // and up
    {65636, &COM1, Tune::megahertz, -1},  // COM1 one megahertz down
    {65637, &COM1, Tune::megahertz, 1},   // and up
    {65640, &NAV1, Tune::megahertz, -1},  // NAV1 one megahertz down
    {65641, &NAV1, Tune::megahertz, 1},   // and up
    {65642, &NAV1, Tune::fraction, -1},   // NAV1 50 kHz down
    {65643, &NAV1, Tune::fraction, 1},    // and up
    // Zandrel_Instr's faceplates: the COM1 channel steps it uses, and the second COM and NAV.
    {65638, &COM1, Tune::fraction, -1},   // COM1 25 kHz down
    {65639, &COM1, Tune::fraction, 1},    // and up
    {66436, &COM2, Tune::megahertz, -1},  // COM2 one megahertz down
    {66437, &COM2, Tune::megahertz, 1},   // and up
    {66438, &COM2, Tune::fraction, -1},   // COM2 25 kHz down
    {66440, &COM2, Tune::fraction, 1},    // and up (the host's number: not 66439)
    {65644, &NAV2, Tune::megahertz, -1},  // NAV2 one megahertz down
    {65645, &NAV2, Tune::megahertz, 1},   // and up
    {65646, &NAV2, Tune::fraction, -1},   // NAV2 50 kHz down
    {65647, &NAV2, Tune::fraction, 1},    // and up
};

// Station identifier audio: the host's state, 1 while on, in a token or a simulator variable.
struct IdentAudio {
  std::uint32_t on;
  std::uint32_t off;
  std::uint32_t token;   // 0: none
  const char* variable;  // null: none
};

constexpr IdentAudio IDENT_AUDIO[] = {
    {65837, 65832, 0, "NAV SOUND:1"},  // NAV1
    {65838, 65833, 0, "NAV SOUND:2"},  // NAV2
    {65841, 65836, 880, nullptr},      // ADF
};

void tune(Aircraft& aircraft, const RadioTuning& t) {
  const RadioBand& band = *t.band;
  const std::uint32_t word = integer_member(aircraft.token(band.token));
  int mhz = 100 + static_cast<int>(gauge::radix_convert(word >> 8, 16, 10));
  int hundredths = static_cast<int>(gauge::radix_convert(word & 0xFF, 16, 10));
  if (t.tune == Tune::fraction) {
    // The nearest channel, then the next one round the megahertz.
    const double width = 100.0 / band.channels;
    const int channel = std::min(static_cast<int>(gauge::maths::floor(hundredths / width + 0.5)),
                                 band.channels - 1);
    const int next = (channel + t.direction + band.channels) % band.channels;
    hundredths = static_cast<int>(gauge::maths::floor(next * width));
  } else {
    mhz = std::clamp(mhz, band.lowest_mhz, band.highest_mhz) + t.direction;
    if (mhz > band.highest_mhz) mhz = band.lowest_mhz;
    if (mhz < band.lowest_mhz) mhz = band.highest_mhz;
  }
  aircraft.set_token(band.token, gauge::frequency_to_bcd(mhz, hundredths));
}

// --- Zandrel_Instr's instruments: the course the magnetic compass's knob sets, the clock the
// timer's buttons set in hours and minutes (its seconds run on), and the cowl flaps, which the
// green gear lamp opens by steps.
constexpr std::uint32_t COURSE_SET = 66042;  // token 855, whole degrees
constexpr std::uint32_t CLOCK_HOURS_SET = 66044;
constexpr std::uint32_t CLOCK_MINUTES_SET = 66045;
constexpr std::uint32_t COURSE = 855;
constexpr std::uint32_t CLOCK = 557;  // seconds of the day
constexpr std::uint32_t SIMULATION_TIME = 604;
constexpr double DAY = 86400;

constexpr Step COWL_FLAP_STEPS[] = {
    {66243, 362, 0.2, 0, 1},   // cowl flaps a step open: five steps from closed to open
    {66244, 362, -0.2, 0, 1},  // and a step closed
};

void set_clock(Aircraft& aircraft, std::uint32_t event, std::uint32_t value) {
  const double time = aircraft.token(CLOCK);
  const double now = std::isfinite(time) ? time : 0;
  double hours = gauge::maths::floor(now / 3600);
  double minutes = gauge::maths::floor((now - hours * 3600) / 60);
  const double seconds = now - hours * 3600 - minutes * 60;
  if (event == CLOCK_HOURS_SET) hours = value % 24;
  if (event == CLOCK_MINUTES_SET) minutes = value % 60;
  aircraft.set_token(CLOCK, hours * 3600 + minutes * 60 + seconds);
}

bool zandrel_instruments(Aircraft& aircraft, std::uint32_t event, std::uint32_t value) {
  if (apply_step(aircraft, COWL_FLAP_STEPS, event)) return true;
  if (event == COURSE_SET) {
    aircraft.set_token(COURSE, value % 360);
    return true;
  }
  if (event == CLOCK_HOURS_SET || event == CLOCK_MINUTES_SET) {
    set_clock(aircraft, event, value);
    return true;
  }
  return false;
}

// --- Zandrel_Instr's switches and levers. The battery and the generator masters are one switch
// each, which the host shows in two tokens (364 and 759, 565 and 761) and which either event
// toggles. The gear handle goes to 0 or 16383; the flaps handle steps between six notches a fifth
// of 16383 apart, each at its whole position; hook and wing fold toggle between 0 and 1 at once;
// the fuel selector takes the tank of the event; the tail wheel lock is simulator variable 119.
struct Mirrored {
  std::uint32_t event;
  std::uint32_t token;
  std::uint32_t twin;
};

constexpr Mirrored MIRRORED_TOGGLES[] = {
    {66241, 364, 759},  // battery master
    {66363, 565, 761},  // generator
    {66242, 761, 565},  // generator master
    {66390, 866, 867},  // wing folding, left and right
};

constexpr Toggle ZANDREL_TOGGLES[] = {
    {66391, 869},  // tail hook
    {66344, 361},  // primer
};

struct Position {
  std::uint32_t event;
  std::uint32_t token;
  double value;
};

constexpr Position POSITIONS[] = {
    {66079, 331, 0},      // gear up
    {66080, 331, 16383},  // gear down
    {65955, 307, 0},      // fuel selector off
    {65956, 307, 1},      // both tanks
    {65957, 307, 2},      // left tank
    {65958, 307, 3},      // right tank
};

// Trims half a degree a step, in radians, within their travel.
constexpr double HALF_DEGREE = 0.008726646259971648;
constexpr Step TRIM_STEPS[] = {
    {65607, 783, -HALF_DEGREE, -40 * HALF_DEGREE, 40 * HALF_DEGREE},  // elevator trim down
    {65615, 783, HALF_DEGREE, -40 * HALF_DEGREE, 40 * HALF_DEGREE},   // and up
    {66276, 785, -HALF_DEGREE, -30 * HALF_DEGREE, 30 * HALF_DEGREE},  // aileron trim left
    {66277, 785, HALF_DEGREE, -30 * HALF_DEGREE, 30 * HALF_DEGREE},   // and right
    {66278, 787, -HALF_DEGREE, -40 * HALF_DEGREE, 40 * HALF_DEGREE},  // rudder trim left
    {66279, 787, HALF_DEGREE, -40 * HALF_DEGREE, 40 * HALF_DEGREE},   // and right
};

constexpr std::uint32_t FLAPS_DOWN_ONE = 65758;
constexpr std::uint32_t FLAPS_UP_ONE = 65759;
constexpr std::uint32_t FLAPS_HANDLE = 328;
constexpr double FLAPS_NOTCH = 16383.0 / 5;
constexpr std::uint32_t TAIL_WHEEL_LOCK_TOGGLE = 66541;
constexpr std::uint32_t TAIL_WHEEL_LOCK = 119;

bool zandrel_controls(Aircraft& aircraft, std::uint32_t event) {
  for (const Mirrored& t : MIRRORED_TOGGLES) {
    if (t.event == event) {
      const double state = aircraft.token(t.token) != 0 ? 0 : 1;
      aircraft.set_token(t.token, state);
      aircraft.set_token(t.twin, state);
      return true;
    }
  }
  for (const Toggle& t : ZANDREL_TOGGLES) {
    if (t.event == event) {
      aircraft.set_token(t.token, aircraft.token(t.token) != 0 ? 0 : 1);
      return true;
    }
  }
  for (const Position& p : POSITIONS) {
    if (p.event == event) {
      aircraft.set_token(p.token, p.value);
      return true;
    }
  }
  if (apply_step(aircraft, TRIM_STEPS, event)) return true;
  if (event == FLAPS_DOWN_ONE || event == FLAPS_UP_ONE) {
    const double handle = aircraft.token(FLAPS_HANDLE);
    const double notch = std::isfinite(handle) ? gauge::maths::round(handle / FLAPS_NOTCH) : 0;
    const double next = std::clamp(notch + (event == FLAPS_DOWN_ONE ? 1 : -1), 0.0, 5.0);
    aircraft.set_token(FLAPS_HANDLE, gauge::maths::round(next * FLAPS_NOTCH));
    return true;
  }
  if (event == TAIL_WHEEL_LOCK_TOGGLE) {
    aircraft.set_variable(TAIL_WHEEL_LOCK, aircraft.variable(TAIL_WHEEL_LOCK) != 0 ? 0 : 1);
    return true;
  }
  return false;
}

// --- ADF and transponder. The host keeps the ADF frequency in two tokens: 16 holds the whole
// kilohertz below 1000 as three BCD digits, 18 holds 256 for a thousands digit of 1 plus the
// tenths of a kilohertz. The receiver tunes from 100.0 to 1799.9 kHz: a fine step moves 0.1 kHz
// and carries into the kilohertz, a coarse step 1 kHz, and both wrap round that range. The set
// event takes the BCD of the frequency in tenths (0x4100 is 410.0 kHz) and holds it within it.
constexpr std::uint32_t ADF_WHOLE = 16;
constexpr std::uint32_t ADF_EXTENSION = 18;
constexpr long long ADF_LOWEST_TENTHS = 1000;
constexpr long long ADF_HIGHEST_TENTHS = 17999;
constexpr std::uint32_t ADF_SET = 66122;

struct AdfStep {
  std::uint32_t event;
  long long tenths;
};

constexpr AdfStep ADF_STEPS[] = {
    {66462, 1},    // fine up, 0.1 kHz
    {66461, -1},   // fine down
    {66542, 10},   // coarse up, 1 kHz
    {66543, -10},  // coarse down
};

long long adf_tenths(const Aircraft& aircraft) {
  const std::uint32_t whole = integer_member(aircraft.token(ADF_WHOLE));
  const std::uint32_t extension = integer_member(aircraft.token(ADF_EXTENSION));
  const bool thousand = extension >= 256;
  return 10 * (1000LL * thousand + gauge::radix_convert(whole, 16, 10)) +
         (thousand ? extension - 256 : extension);
}

void set_adf_tenths(Aircraft& aircraft, long long tenths) {
  const auto whole = static_cast<std::uint32_t>(tenths / 10);
  aircraft.set_token(ADF_WHOLE, gauge::radix_convert(whole % 1000, 10, 16));
  aircraft.set_token(ADF_EXTENSION, (whole >= 1000 ? 256 : 0) + static_cast<double>(tenths % 10));
}

void step_adf(Aircraft& aircraft, long long tenths) {
  constexpr long long span = ADF_HIGHEST_TENTHS - ADF_LOWEST_TENTHS + 1;
  long long at = (adf_tenths(aircraft) - ADF_LOWEST_TENTHS + tenths) % span;
  if (at < 0) at += span;
  set_adf_tenths(aircraft, ADF_LOWEST_TENTHS + at);
}

// The transponder code: four BCD digits in token 38, each stepped on its own from 0 to 7 and
// round again, without a carry.
constexpr std::uint32_t XPDR_CODE = 38;

struct XpdrStep {
  std::uint32_t event;
  int digit;  // 3: thousands ... 0: units
  int direction;
};

constexpr XpdrStep XPDR_STEPS[] = {
    {65651, 3, 1},  {65652, 2, 1},  {65653, 1, 1},  {65654, 0, 1},
    {66455, 3, -1}, {66456, 2, -1}, {66457, 1, -1}, {66458, 0, -1},
};

void step_xpdr(Aircraft& aircraft, const XpdrStep& s) {
  std::uint32_t code = integer_member(aircraft.token(XPDR_CODE)) & 0xFFFF;
  const int shift = 4 * s.digit;
  const int digit = static_cast<int>((code >> shift) & 0xF) % 8;
  const auto next = static_cast<std::uint32_t>((digit + s.direction + 8) % 8);
  code = (code & ~(0xFu << shift)) | (next << shift);
  aircraft.set_token(XPDR_CODE, code);
}

// Zandrel_Instr's ADF steps a digit of the whole kilohertz at a time: the hundreds move 100 kHz
// round the receiver's range, the tens and units turn round 0 to 9 on their own, without a
// carry; the tenths stay.
struct AdfDigitStep {
  std::uint32_t event;
  long long place;  // kHz
  int direction;
};

constexpr AdfDigitStep ADF_DIGIT_STEPS[] = {
    {65648, 100, 1}, {65666, 100, -1},  // hundreds up, down
    {65649, 10, 1},  {65667, 10, -1},   // tens
    {65650, 1, 1},   {65668, 1, -1},    // units
};

void step_adf_digit(Aircraft& aircraft, const AdfDigitStep& s) {
  if (s.place == 100) {
    step_adf(aircraft, 10 * s.place * s.direction);
    return;
  }
  const long long tenths = adf_tenths(aircraft);
  const long long digit = (tenths / (10 * s.place)) % 10;
  const long long next = (digit + s.direction + 10) % 10;
  set_adf_tenths(aircraft, tenths + (next - digit) * 10 * s.place);
}

// Zandrel_Instr's ADF indicator turns its card a degree a step, round the circle.
constexpr std::uint32_t ADF_CARD = 22;
constexpr std::uint32_t ADF_CARD_UP = 65881;
constexpr std::uint32_t ADF_CARD_DOWN = 65882;

void step_adf_card(Aircraft& aircraft, double degrees) {
  const double card = aircraft.token(ADF_CARD);
  const double from = std::isfinite(card) ? card : 0;
  aircraft.set_token(ADF_CARD,
                     gauge::maths::fmod(gauge::maths::fmod(from + degrees, 360) + 360, 360));
}

bool adf_and_transponder(Aircraft& aircraft, std::uint32_t event, std::uint32_t value) {
  if (event == ADF_CARD_UP || event == ADF_CARD_DOWN) {
    step_adf_card(aircraft, event == ADF_CARD_UP ? 1 : -1);
    return true;
  }
  for (const AdfDigitStep& s : ADF_DIGIT_STEPS) {
    if (s.event == event) {
      step_adf_digit(aircraft, s);
      return true;
    }
  }
  if (event == ADF_SET) {
    const long long tenths = gauge::radix_convert(value, 16, 10);
    set_adf_tenths(aircraft, std::clamp(tenths, ADF_LOWEST_TENTHS, ADF_HIGHEST_TENTHS));
    return true;
  }
  for (const AdfStep& s : ADF_STEPS) {
    if (s.event == event) {
      step_adf(aircraft, s.tenths);
      return true;
    }
  }
  for (const XpdrStep& s : XPDR_STEPS) {
    if (s.event == event) {
      step_xpdr(aircraft, s);
      return true;
    }
  }
  return false;
}

// --- Engine levers of both quadrants: the event's value, 0 to 16384, sets the lever's travel, 0
// to 1.
struct Lever {
  std::uint32_t event;
  std::uint32_t token;
};

constexpr Lever LEVERS[] = {
    {65820, 558},  // throttle
    {65923, 559},  // propeller
    {65919, 560},  // mixture
};

bool engine_levers(Aircraft& aircraft, std::uint32_t event, std::uint32_t value) {
  for (const Lever& l : LEVERS) {
    if (l.event == event) {
      aircraft.set_token(l.token, value / 16384.0);
      return true;
    }
  }
  return false;
}

// --- The ADF/VOR indicators' knobs: events that set a token to the whole degrees they carry,
// round the circle. The NAV1 course is kept twice, as the knob reads it and as the card shows it.
struct Setting {
  std::uint32_t event;
  std::uint32_t token;
};

constexpr Setting SETTINGS[] = {
    {66039, 22},   // ADF card heading
    {65716, 45},   // NAV1 course (OBS)
    {65716, 854},  // and as Zandrel_Instr's VOR1 card shows it
};

constexpr std::uint32_t MAGNETO_UP = 65635;
constexpr std::uint32_t MAGNETO_DOWN = 65634;
constexpr std::uint32_t AUTOPILOT_ON = 65792;
constexpr std::uint32_t AUTOPILOT_OFF = 65791;

// --- The engine (Starter_Switch or Starter, Magnetos_Switch, Fuel_Valve or Fuel_Selector,
// Engine_On, Engine_Off, Shut_Down_Engine). It runs (token 60 at 1) from a start, the starter
// engaging with a magneto on, fuel reaching it (the two-seater's fuel valve open, or the
// single-seater's selector on a tank) and the mixture out of cut-off, and stops when an event
// takes one of those three away. The shut-off event of the shut-down gauges turns both magnetos
// off.
namespace engine {
constexpr std::uint32_t RUNNING = 60;
constexpr std::uint32_t LEFT_MAGNETO = 399;
constexpr std::uint32_t RIGHT_MAGNETO = 400;
constexpr std::uint32_t STARTER = 401;
constexpr std::uint32_t FUEL_VALVE = 895;
constexpr std::uint32_t FUEL_SELECTOR = 307;  // 0 off, then the tanks
constexpr std::uint32_t MIXTURE = 560;
constexpr std::uint32_t STARTER_EVENT = 66300;
constexpr std::uint32_t SHUT_OFF_EVENT = 65927;

bool can_run(const Aircraft& aircraft) {
  return (aircraft.token(LEFT_MAGNETO) > 0 || aircraft.token(RIGHT_MAGNETO) > 0) &&
         (aircraft.token(FUEL_VALVE) > 0 || aircraft.token(FUEL_SELECTOR) > 0) &&
         aircraft.token(MIXTURE) > 0;
}

// After an event's own effect, given whether the engine could run before it; true for the
// shut-off event.
bool follow(Aircraft& aircraft, std::uint32_t event, bool could_run) {
  if (event == SHUT_OFF_EVENT) {
    aircraft.set_token(LEFT_MAGNETO, 0);
    aircraft.set_token(RIGHT_MAGNETO, 0);
  }
  const bool runs = can_run(aircraft);
  if (could_run && !runs) {
    aircraft.set_token(RUNNING, 0);
  } else if (event == STARTER_EVENT && aircraft.token(STARTER) > 0 && runs) {
    aircraft.set_token(RUNNING, 1);
  }
  return event == SHUT_OFF_EVENT;
}
}  // namespace engine

// An event's own effect on the switches, knobs, levers and radios.
bool apply_control(Aircraft& aircraft, std::uint32_t event, std::uint32_t value) {
  // The masters that two tokens show go first.
  if (zandrel_controls(aircraft, event)) return true;
  for (const Toggle& t : TOGGLES) {
    if (t.event == event) {
      aircraft.set_token(t.token, aircraft.token(t.token) != 0 ? 0 : 1);
      return true;
    }
  }
  if (apply_step(aircraft, STEPS, event)) return true;
  if (zandrel_instruments(aircraft, event, value)) return true;
  for (const RadioTuning& t : RADIO_TUNING) {
    if (t.event == event) {
      tune(aircraft, t);
      return true;
    }
  }
  for (const IdentAudio& ident : IDENT_AUDIO) {
    if (ident.on == event || ident.off == event) {
      const double state = ident.on == event ? 1 : 0;
      if (ident.token != 0) aircraft.set_token(ident.token, state);
      if (ident.variable != nullptr) aircraft.set_named(ident.variable, state);
      return true;
    }
  }
  if (adf_and_transponder(aircraft, event, value)) return true;
  if (engine_levers(aircraft, event, value)) return true;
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
  bool set = false;
  for (const Setting& s : SETTINGS) {
    if (s.event == event) {
      aircraft.set_token(s.token, value % 360);
      set = true;
    }
  }
  return set;
}

}  // namespace

bool apply_event(Aircraft& aircraft, std::uint32_t event, std::uint32_t value) {
  const bool could_run = engine::can_run(aircraft);
  const bool control = apply_control(aircraft, event, value);
  const bool engine = engine::follow(aircraft, event, could_run);
  return control || engine;
}

void advance_time(Aircraft& aircraft) {
  constexpr double CYCLE = 1.0 / 18;
  aircraft.set_token(SIMULATION_TIME, aircraft.token(SIMULATION_TIME) + CYCLE);
  aircraft.set_token(CLOCK, gauge::maths::fmod(aircraft.token(CLOCK) + CYCLE, DAY));
}

}  // namespace host
