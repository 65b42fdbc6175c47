#!/usr/bin/env bash
# junit.sh WINDOWS_BENCH SCRIPT_DIR: gauge-bench.exe's JUnit report under Wine, read as the Linux
# bench's is (tests/bench/junit_check.py), with the closing line's counts.
set -uo pipefail
windows="$1" scripts="$2"
source "$(dirname "$0")/wine-env.sh"
check="$(cd "$(dirname "$0")/../bench" && pwd)/junit_check.py"
mkdir -p "$wine_dir/out"
report="$wine_dir/out/junit.xml"
cd "$scripts" || exit 1
exec /usr/bin/python3 "$check" "$report" 1 wine "$windows" run --junit "$report" \
  airspeed.scenario ../bench/junit_fail.scenario pictures.scenario
