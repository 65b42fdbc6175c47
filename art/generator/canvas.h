// A picture being painted: a cairo surface with a transparent start, and the drawing helpers
// every painter shares. Text goes through fontconfig ("Arial", which is Liberation Sans here)
// with fixed font options, so the same manifest paints the same pixels on every build.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "manifest.h"

namespace art {

constexpr double PI = 3.14159265358979323846;
inline double radians(double degrees) { return degrees * PI / 180; }

struct Point {
  double x = 0;
  double y = 0;
};

// The direction `degrees` clockwise from +x on the screen (y down), at `radius` from `centre`.
inline Point polar(Point centre, double radius, double degrees) {
  return {centre.x + radius * std::cos(radians(degrees)),
          centre.y + radius * std::sin(radians(degrees))};
}

// Pixels ready to be written: `transparent` where the panel shows through, else `rgb`.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void source(Colour c) const;
  void circle(Point centre, double radius, Colour fill) const;
  void ring(Point centre, double inner, double outer, Colour fill) const;
  // A ring shaded as turned metal or painted steel: light from the upper left.
  void shaded_ring(Point centre, double inner, double outer, Colour base) const;
  void line(Point from, Point to, double width, Colour c) const;
  // Clears to transparent.
  void clear_circle(Point centre, double radius) const;

  // Text centred on `at` by its ink; `angle` turns it clockwise about that point; `stretch`
  // scales it vertically (a texture that the host squashes is drawn stretched in advance).
  void text(const std::string& s, Point at, double size, Colour c, bool bold, double angle = 0,
            double stretch = 1) const;
  // The width of a text's ink.
  double text_width(const std::string& s, double size, bool bold) const;

  // Conventions of the panels: pure black is transparent. Pixels mostly covered show their
  // colour as laid over a near-black panel, so edges stay smooth and never turn pure black;
  // pixels barely touched become transparent.
  Pixels flatten() const;

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Gives back what cairo and fontconfig keep for the life of the process, so a leak checker sees
// only real leaks. No canvas may be alive.
void release_font_caches();

}  // namespace art
