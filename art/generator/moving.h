/*
 * Declares the painters for pictures drawn from a fixed set of properties. paint() in painters.cpp
 * picks one from its table by the entry's kind, so they all share the table's function signature.
 */
#pragma once

#include "canvas.h"
#include "manifest.h"

namespace art {

void paint_needle(const Entry& entry, const Manifest& manifest, Canvas& canvas);
void paint_knob(const Entry& entry, const Manifest& manifest, Canvas& canvas);
void paint_lever(const Entry& entry, const Manifest& manifest, Canvas& canvas);
void paint_card(const Entry& entry, const Manifest& manifest, Canvas& canvas);
void paint_strip(const Entry& entry, const Manifest& manifest, Canvas& canvas);
void paint_ball(const Entry& entry, const Manifest& manifest, Canvas& canvas);
void paint_aircraft(const Entry& entry, const Manifest& manifest, Canvas& canvas);

}  // namespace art
