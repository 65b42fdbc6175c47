// Where a needle points for a value: the host's rule, so that a dial is marked exactly where its
// needle will stand. From each entry of the table to the next the needle turns clockwise on the
// screen; two entries on one point hold it still; beyond the ends the end segments go on at
// their rates.
#pragma once

#include <vector>

#include "canvas.h"

namespace art {

class Scale {
 public:
  explicit Scale(Point centre) : centre_(centre) {}

  // An entry by the point the needle aims at, or by its screen angle (clockwise from +x).
  void point(double value, Point at);
  void angle(double value, double degrees);

  bool empty() const { return entries_.empty(); }
  Point centre() const { return centre_; }

  // Degrees clockwise from +x, in [0, 360).
  double angle_of(double value) const;
  // The clockwise turn from `from` to `to` along the scale, negative when `to` comes first.
  double sweep(double from, double to) const;

 private:
  struct Entry {
    double value;
    double degrees;
  };
  double along(std::size_t i, double value) const;

  Point centre_;
  std::vector<Entry> entries_;
};

}  // namespace art
