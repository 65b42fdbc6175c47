/*
 * Turns a gauge's table of values and points into needle angles and radii around a pivot, and
 * interpolates between them. `make` copies the table and precomputes a polar form with the
 * clockwise turn to the next entry; `find` picks a segment, `along` interpolates on it and `pose`
 * brings the angle into one turn. A separate test tells whether the caller's table lies in memory
 * that cannot be written, and `make` records the answer.
 */
#include "host/calibration.h"

#include <cmath>
#include <cstring>

#include "frame/maths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <link.h>
#endif

namespace host {
namespace {

constexpr double PI = 3.14159265358979323846;

// The turn from one angle to the other in the direction of growing angles, from 0 up to but not
// including 360: from 350 to 10 it is 20, from 10 to 350 it is 340.
double clockwise(double from, double to) {
  double turn = gauge::maths::fmod(to - from, 360.0);
  if (turn < 0) turn += 360;
  return turn;
}

NeedleAt pose(gauge::PIXPOINT position, double at_angle, double radius) {
  // fmod gives back an angle already in [0, 360) as it is.
  double angle = at_angle >= 0 && at_angle < 360 ? at_angle : gauge::maths::fmod(at_angle, 360.0);
  if (angle < 0) angle += 360;
  return {angle, radius, position};
}

// Accepts the ends in either order, so tables with falling values work too; a value that is not a
// number is never between.
bool between(double value, double a, double b) {
  return (a <= value && value <= b) || (b <= value && value <= a);
}

}  // namespace

double NeedleAt::x() const { return position.x + radius * gauge::maths::cos(angle * PI / 180); }
double NeedleAt::y() const { return position.y + radius * gauge::maths::sin(angle * PI / 180); }

void NeedleTable::make(const gauge::NONLINEARITY* table, std::uint32_t size,
                       gauge::PIXPOINT position) {
  table_ = table;
  position_ = position;
  last_valid_ = false;
  // The old entries go before the null check, so a null table leaves an empty one, for which
  // `find` returns angle 0 and radius 0.
  entries_.clear();
  polar_.clear();
  fixed_ = false;
  if (table == nullptr) return;
  fixed_ = read_only_memory(table, size * sizeof(gauge::NONLINEARITY));
  entries_.assign(table, table + size);
  for (std::uint32_t i = 0; i < size; ++i) {
    const double dx = table[i].point.x - position.x;
    const double dy = table[i].point.y - position.y;
    polar_.push_back({gauge::maths::atan2(dy, dx) * 180 / PI, gauge::maths::hypot(dx, dy), 0});
  }
  // Each entry holds the turn to its successor; the last has none and keeps 0.
  for (std::uint32_t i = 0; i + 1 < size; ++i) {
    polar_[i].turn = clockwise(polar_[i].angle, polar_[i + 1].angle);
  }
}

// The needle at `value` on the segment from entry i to entry i + 1, at its rate beyond its ends,
// where it keeps the radius of the nearer entry.
NeedleTable::Polar NeedleTable::along(std::uint32_t i, double value) const {
  const Polar& a = polar_[i];
  const Polar& b = polar_[i + 1];
  const double span = entries_[i + 1].value - entries_[i].value;
  // Two entries with the same value would divide by zero; the first of them is used instead.
  const double t = span == 0 ? 0 : (value - entries_[i].value) / span;
  const double radius = t < 0 ? a.radius : t > 1 ? b.radius : a.radius + t * (b.radius - a.radius);
  // With entries 0 at -10 degrees and 100 at 10, the turn is 20, so a value of 150 gives t = 1.5
  // and 20 degrees. The test for 0 keeps an infinite t from producing a NaN.
  return {a.turn == 0 ? a.angle : a.angle + t * a.turn, radius, 0};
}

NeedleAt NeedleTable::find(double value) const {
  const std::uint32_t size = static_cast<std::uint32_t>(entries_.size());
  if (size == 0) return host::pose(position_, 0, 0);
  const Polar& first = polar_[0];
  if (size == 1 || std::isnan(value)) return host::pose(position_, first.angle, first.radius);

  // The first matching segment wins, which decides the result where values repeat or the table
  // turns back.
  for (std::uint32_t i = 0; i + 1 < size; ++i) {
    if (between(value, entries_[i].value, entries_[i + 1].value)) {
      const Polar at = along(i, value);
      return host::pose(position_, at.angle, at.radius);
    }
  }
  // Beyond the table: the end segment on the side the value lies.
  const bool ascending = entries_[size - 1].value >= entries_[0].value;
  const bool before_first = ascending ? value < entries_[0].value : value > entries_[0].value;
  const std::uint32_t segment = before_first ? 0 : size - 2;
  Polar at = along(segment, value);
  // An infinite value has no finite angle on a turning segment, so the needle rests at the end
  // entry on that side.
  if (!std::isfinite(at.angle)) at = before_first ? first : polar_[size - 1];
  return host::pose(position_, at.angle, at.radius);
}

bool read_only_memory(const void* data, std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // The last test catches a range that wraps past the end of the address space.
  if (data == nullptr || size == 0 || start + size < start) return false;
#if defined(_WIN32)
  // The whole range within one region of pages that can only be read (or run).
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(data, &region, sizeof region) != sizeof region) return false;
  const auto base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
  if (region.State != MEM_COMMIT || region.Type != MEM_IMAGE ||
      start + size > base + region.RegionSize) {
    return false;
  }
  // The low byte holds the access kind; modifier flags such as PAGE_GUARD lie above it.
  const DWORD protect = region.Protect & 0xff;
  return protect == PAGE_READONLY || protect == PAGE_EXECUTE || protect == PAGE_EXECUTE_READ;
#else
  struct Search {
    std::uintptr_t start, end;
    bool read_only = false;
  } search{start, start + size};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, std::size_t, void* found) {
        auto& s = *static_cast<Search*>(found);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
          // The range must fit within one loaded segment. Heap and stack memory lies in none, so
          // the answer stays false.
          if (s.start < from || s.end > from + ph.p_memsz) continue;
          s.read_only = (ph.p_flags & PF_W) == 0;
          // A non-zero return ends the walk over the loaded objects.
          return 1;
        }
        return 0;
      },
      &search);
  return search.read_only;
#endif
}

// Builds a table for a single lookup, so each call repeats the polar conversion; a kept
// NeedleTable avoids that.
NeedlePose needle_pose(const gauge::NONLINEARITY* table, std::uint32_t size,
                       gauge::PIXPOINT position, double value) {
  NeedleTable polar;
  polar.use(table, size, position);
  return polar.at(value).pose();
}

}  // namespace host
