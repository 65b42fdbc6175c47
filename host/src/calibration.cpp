#include "host/calibration.h"

#include <cmath>

namespace host {
namespace {

constexpr double PI = 3.14159265358979323846;

struct Polar {
  double angle;  // degrees, clockwise from +x with y pointing down
  double radius;
};

Polar polar(gauge::PIXPOINT from, gauge::PIXPOINT to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  return {std::atan2(dy, dx) * 180 / PI, std::hypot(dx, dy)};
}

double clockwise(double from, double to) {
  double turn = std::fmod(to - from, 360.0);
  if (turn < 0) turn += 360;
  return turn;
}

NeedlePose pose(gauge::PIXPOINT position, Polar at) {
  double angle = std::fmod(at.angle, 360.0);
  if (angle < 0) angle += 360;
  const double radians = angle * PI / 180;
  return {angle, position.x + at.radius * std::cos(radians),
          position.y + at.radius * std::sin(radians)};
}

// The needle at `value` on the segment from entry i to entry i + 1, at its rate beyond its ends,
// where it keeps the radius of the nearer entry.
Polar along(const gauge::NONLINEARITY* table, std::uint32_t i, gauge::PIXPOINT position,
            double value) {
  const Polar a = polar(position, table[i].point);
  const Polar b = polar(position, table[i + 1].point);
  const double span = table[i + 1].value - table[i].value;
  const double t = span == 0 ? 0 : (value - table[i].value) / span;
  const double turn = clockwise(a.angle, b.angle);
  const double radius = t < 0 ? a.radius : t > 1 ? b.radius : a.radius + t * (b.radius - a.radius);
  return {turn == 0 ? a.angle : a.angle + t * turn, radius};
}

bool between(double value, double a, double b) {
  return (a <= value && value <= b) || (b <= value && value <= a);
}

}  // namespace

NeedlePose needle_pose(const gauge::NONLINEARITY* table, std::uint32_t size,
                       gauge::PIXPOINT position, double value) {
  if (table == nullptr || size == 0) return pose(position, {0, 0});
  const Polar first = polar(position, table[0].point);
  if (size == 1 || std::isnan(value)) return pose(position, first);

  for (std::uint32_t i = 0; i + 1 < size; ++i) {
    if (between(value, table[i].value, table[i + 1].value)) {
      return pose(position, along(table, i, position, value));
    }
  }
  // Beyond the table: the end segment on the side the value lies.
  const bool ascending = table[size - 1].value >= table[0].value;
  const bool before_first = ascending ? value < table[0].value : value > table[0].value;
  const std::uint32_t segment = before_first ? 0 : size - 2;
  Polar at = along(table, segment, position, value);
  if (!std::isfinite(at.angle)) {
    at = before_first ? first : polar(position, table[size - 1].point);
  }
  return pose(position, at);
}

}  // namespace host
