// Shapes that more than one painter draws: knurled knobs, screw heads, spheres, properties of an
// entry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "args.h"
#include "canvas.h"

namespace art {

// Two numbers: x and y.
Point read_point(Args& args);

struct KnobStyle {
  double radius = 0;
  int knurls = 0;  // serrations round the edge; 0 for a smooth knob
  Colour body;
  Colour cap;
};
void draw_knob(const Canvas& canvas, Point centre, const KnobStyle& style);
void draw_screw(const Canvas& canvas, Point centre, double radius, double slot_degrees,
                Colour metal);
// A sphere lit from the upper left: a slip indicator's ball, the ball end of a toggle lever.
void draw_sphere(const Canvas& canvas, Point centre, double radius, Colour base);

// The lines of an entry whose kind takes each key once: found by key, each read through Args,
// and every line of an unknown key reported.
class Properties {
 public:
  Properties(const Entry& entry, const Manifest& manifest,
             std::initializer_list<std::string_view> known);

  std::optional<Args> get(std::string_view key) const;
  Args need(std::string_view key) const;
  [[noreturn]] void fail(const std::string& message) const;

 private:
  const Entry& entry_;
  const Manifest& manifest_;
  std::map<std::string, const Line*, std::less<>> lines_;
};

}  // namespace art
