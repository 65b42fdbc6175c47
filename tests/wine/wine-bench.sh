#!/usr/bin/env bash
# wine-bench.sh ARGS...: gauge-bench.exe ($GAUGE_WINDOWS_BENCH) under the tests' Wine, for tests
# that start a bench by its program's path.
source "$(dirname "$0")/wine-env.sh"
exec wine "${GAUGE_WINDOWS_BENCH:?}" "$@"
