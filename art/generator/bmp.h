// Windows bitmap files as the panels take them: BI_RGB, bottom-up, 24-bit or 8-bit with a
// colour table whose entry 0 is pure black, the transparent colour.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

namespace art {

std::vector<std::uint8_t> bmp_24(const Pixels& pixels);
// At most 255 visible colours, chosen by median cut; transparent pixels are index 0 and no
// visible pixel maps to it.
std::vector<std::uint8_t> bmp_8(const Pixels& pixels);

}  // namespace art
