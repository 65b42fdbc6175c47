/*
 * Declares the painter that draws one dial entry onto its canvas.
 */
#pragma once

#include "canvas.h"
#include "manifest.h"

namespace art {

void paint_dial(const Entry& entry, const Manifest& manifest, Canvas& canvas);

}  // namespace art
