// How a needle turns: by value between neighbouring entries of its table.
#pragma once

#include <cstdint>

#include "frame/records.h"
#include "host/placement.h"

namespace host {

// From each entry to the next the needle turns clockwise on the panel; two entries on one point
// hold it still between their values. Beyond the ends the end segments go on at their rates, so
// a clock's two-entry table keeps turning and an end held by two entries on one point stays held.
NeedlePose needle_pose(const gauge::NONLINEARITY* table, std::uint32_t size,
                       gauge::PIXPOINT position, double value);

}  // namespace host
