// Picture tests: what an `expect picture` line names, rendered and compared with its PNG.
#pragma once

#include "bench/scenario.h"
#include "host/render.h"

namespace bench {

// Renders the gauge (as it stands on its window) or the whole window and compares it with the
// request's file; on a mismatch writes FILE.actual.png and FILE.diff.png beside it, and on a
// match takes away those of an earlier mismatch. With `update`, writes the file where it is
// missing or differs at all.
PictureOutcome check_picture(host::Host& host, const PictureRequest& request,
                             const host::render::Options& options);

}  // namespace bench
