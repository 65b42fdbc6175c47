// Click sounds: a sharp strike, the ringing of the switch's parts dying away fast, and at most a
// little deterministic noise, written as a RIFF WAVE file of exactly the sample bytes the
// module declares.
#pragma once

#include <cstdint>
#include <vector>

#include "manifest.h"

namespace art {

// Throws ManifestError for a bad sound entry.
std::vector<std::uint8_t> make_sound(const Entry& entry, const Manifest& manifest);

}  // namespace art
