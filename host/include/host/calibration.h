// How a needle turns: by value between neighbouring entries of its table.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/records.h"

namespace host {

// Where a needle points: degrees clockwise from +x on the panel, and the dial point.
struct NeedlePose {
  double angle = 0;
  double x = 0;
  double y = 0;
};

// Where a needle points, as the panel cycle leaves it: the angle (degrees clockwise from +x on the
// panel, in [0, 360)) and the distance from the needle's position, whose dial point is worked out
// only when something asks for it.
struct NeedleAt {
  double angle = 0;
  double radius = 0;
  gauge::PIXPOINT position{};
  double x() const;
  double y() const;
  NeedlePose pose() const { return {angle, x(), y()}; }
};

// A needle's table in polar form about its position: each entry's angle and radius, and the
// clockwise turn from each entry to the next. Made once, and made again only when the gauge hands
// a table that differs from the one it was made from (another table, or the same one changed).
class NeedleTable {
 public:
  // Brings the polar form up to date with `table`; cheap when nothing changed.
  void use(const gauge::NONLINEARITY* table, std::uint32_t size, gauge::PIXPOINT position) {
    if (table != table_ || position.x != position_.x || position.y != position_.y ||
        (table != nullptr &&
         (size != entries_.size() || (!fixed_ && !same_entries(table, size))))) {
      make(table, size, position);
    }
  }
  // From each entry to the next the needle turns clockwise on the panel; two entries on one
  // point hold it still between their values. Beyond the ends the end segments go on at their
  // rates, so a clock's two-entry table keeps turning and an end held by two entries on one
  // point stays held.
  NeedleAt at(double value) const {
    // A needle that stands still asks for the same value cycle after cycle.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (!last_valid_ || bits != last_bits_) {
      last_ = find(value);
      last_bits_ = bits;
      last_valid_ = true;
    }
    return last_;
  }

 private:
  struct Polar {
    double angle;   // degrees, clockwise from +x with y pointing down
    double radius;  // pixels
    double turn;    // degrees clockwise to the next entry's angle
  };
  NeedleAt find(double value) const;
  Polar along(std::uint32_t i, double value) const;
  // Bit for bit: a NaN entry is the same as itself, and -0 differs from 0. Inline, word by word:
  // every needle's table is compared at every cycle, and tables are a few entries long.
  bool same_entries(const gauge::NONLINEARITY* table, std::uint32_t size) const {
    static_assert(sizeof(gauge::NONLINEARITY) == 2 * sizeof(std::uint64_t),
                  "entries have no padding to compare");
    if (entries_.size() != size) return false;
    const gauge::NONLINEARITY* kept = entries_.data();
    for (std::uint32_t i = 0; i < size; ++i) {
      std::uint64_t a[2], b[2];
      std::memcpy(a, &kept[i], sizeof a);
      std::memcpy(b, &table[i], sizeof b);
      if (((a[0] ^ b[0]) | (a[1] ^ b[1])) != 0) return false;
    }
    return true;
  }
  void make(const gauge::NONLINEARITY* table, std::uint32_t size, gauge::PIXPOINT position);

  const gauge::NONLINEARITY* table_ = nullptr;
  // The table lies in memory nothing can write (a module's constants): its entries cannot
  // change under the same pointer.
  bool fixed_ = false;
  gauge::PIXPOINT position_{};
  std::vector<gauge::NONLINEARITY> entries_;  // the table the polar form was made from
  std::vector<Polar> polar_;
  // The last value asked for, bit for bit, and where it put the needle.
  mutable std::uint64_t last_bits_ = 0;
  mutable bool last_valid_ = false;
  mutable NeedleAt last_;
};

// Whether [data, data + size) lies in a loaded file's read-only segment, which nothing writes
// while the file stays loaded. False when that cannot be told.
bool read_only_memory(const void* data, std::size_t size);

// The pose from the table itself, its polar form made for this one call.
NeedlePose needle_pose(const gauge::NONLINEARITY* table, std::uint32_t size,
                       gauge::PIXPOINT position, double value);

}  // namespace host
