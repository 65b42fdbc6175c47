// The painters, one per kind of picture. A dial painter draws faces, covers, discs, plates and
// marks from their lines in order (circles, rings, ticks and numbers on a needle's scale, ...);
// the other kinds are drawn from a fixed set of properties: needles, knobs, switch levers and
// keys, horizon cards, heading strips, balls and the attitude indicator's miniature aircraft.
#pragma once

#include <string_view>

#include "canvas.h"
#include "manifest.h"

namespace art {

// Paints `entry` onto `canvas` (of the entry's size). Throws ManifestError for a bad line.
void paint(const Entry& entry, const Manifest& manifest, Canvas& canvas);

bool is_picture_kind(std::string_view kind);
// Whether a line of `key` in an entry made `like` another replaces the copied lines of that key.
bool replaces_key(std::string_view kind, std::string_view key);

}  // namespace art
