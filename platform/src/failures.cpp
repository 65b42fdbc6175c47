/*
 * Keeps one countdown per kind of failure: fail_next sets it, replacing what was left, and each
 * failure_due that finds it above zero uses one up.
 */
#include "platform/failures.h"

namespace platform {
namespace {

unsigned pending[3] = {};

unsigned& counter(Failure failure) { return pending[static_cast<int>(failure)]; }

}  // namespace

void fail_next(Failure failure, unsigned count) { counter(failure) = count; }

void clear_failures() {
  for (unsigned& count : pending) count = 0;
}

bool failure_due(Failure failure) {
  unsigned& count = counter(failure);
  if (count == 0) return false;
  --count;
  return true;
}

}  // namespace platform
