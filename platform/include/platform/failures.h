// Failures a test asks for where the real service cannot be made to fail on demand: a window
// lookup that finds nothing, a sound device or a sound buffer that cannot be created.
#pragma once

namespace platform {

enum class Failure { find_window, create_device, create_buffer };

// The next `count` calls of that service fail, as the system's would.
void fail_next(Failure failure, unsigned count = 1);
void clear_failures();

// Whether this call of the service is one that fails; used by the services themselves.
bool failure_due(Failure failure);

}  // namespace platform
