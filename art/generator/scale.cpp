/*
 * Maps values to angles by interpolating between neighbouring entries, kept in the order they were
 * added through point or angle. From one entry to the next the angle turns clockwise, that is,
 * with growing degrees. At least one entry must be added before angle_of or sweep is called.
 */
#include "scale.h"

#include <cmath>

namespace art {
namespace {

double clockwise(double from, double to) {
  double turn = std::fmod(to - from, 360.0);
  if (turn < 0) turn += 360;
  return turn;
}

double normal(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360;
  return a;
}

bool between(double value, double a, double b) {
  return (a <= value && value <= b) || (b <= value && value <= a);
}

}  // namespace

void Scale::point(double value, Point at) {
  angle(value, std::atan2(at.y - centre_.y, at.x - centre_.x) * 180 / PI);
}

void Scale::angle(double value, double degrees) { entries_.push_back({value, degrees}); }

// Values outside the pair extrapolate, as t leaves 0 to 1. Between 0 at 300 degrees and 100 at 60,
// the turn is 120, so 50 gives 360 and 110 gives 432, which angle_of normalises to 0 and 72. Equal
// angles count as no turn, not a full one.
double Scale::along(std::size_t i, double value) const {
  const Entry& a = entries_[i];
  const Entry& b = entries_[i + 1];
  const double span = b.value - a.value;
  const double t = span == 0 ? 0 : (value - a.value) / span;
  const double turn = clockwise(a.degrees, b.degrees);
  return turn == 0 ? a.degrees : a.degrees + t * turn;
}

double Scale::angle_of(double value) const {
  if (entries_.size() == 1) return normal(entries_[0].degrees);
  for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
    if (between(value, entries_[i].value, entries_[i + 1].value)) return normal(along(i, value));
  }
  // Values off the scale extend its first or last pair; on a descending scale, "before" means
  // above the first value.
  const bool ascending = entries_.back().value >= entries_.front().value;
  const bool before = ascending ? value < entries_.front().value : value > entries_.front().value;
  return normal(along(before ? 0 : entries_.size() - 2, value));
}

double Scale::sweep(double from, double to) const {
  if (to < from) return -sweep(to, from);
  // Unwrapped angle: follow the scale in small steps so that whole turns count.
  double total = 0;
  double previous = angle_of(from);
  constexpr int STEPS = 720;
  for (int i = 1; i <= STEPS; ++i) {
    const double a = angle_of(from + (to - from) * i / STEPS);
    double d = a - previous;
    // Takes the shorter way round, so 350 to 10 counts as 20, not -340. This holds only while one
    // step turns less than 180 degrees.
    if (d < -180) d += 360;
    if (d > 180) d -= 360;
    total += d;
    previous = a;
  }
  return total;
}

}  // namespace art
