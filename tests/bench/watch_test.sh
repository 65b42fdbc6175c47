#!/usr/bin/env bash
# watch_test.sh BENCH MODULE DIR: `gauge-bench run --watch` runs a script, runs it again when its
# module is rebuilt (a copy of MODULE replaced in DIR), and again when the script changes,
# printing then only what changed: here the new failure.
set -uo pipefail
bench="$1" module="$2" dir="$3"
rm -rf "$dir"
mkdir -p "$dir/modules"
cp "$module" "$dir/modules/Orvalen_Instr.so"
cat > "$dir/airspeed.scenario" <<'SCRIPT'
module Orvalen_Instr
place asi Airspeed
open 0
set 61 120
update
expect value asi 2.angle 90
SCRIPT

GAUGE_BENCH_MODULES="$dir/modules" "$bench" run --watch "$dir/airspeed.scenario" > "$dir/out" 2>&1 &
watcher=$!
trap 'kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null' EXIT

# Waits (a minute at most, for a loaded machine) until the output holds TEXT N times.
wait_for() {
  local text="$1" count="$2"
  for _ in $(seq 600); do
    [ "$(grep -cF -- "$text" "$dir/out")" -ge "$count" ] && return 0
    sleep 0.1
  done
  echo "the watch never printed \"$text\" $count times:"
  cat "$dir/out"
  exit 1
}

wait_for "== watching 2 files" 1
wait_for "1 passed, 0 failed, 0 skipped" 1

# The module rebuilt: written anew in place.
cp "$module" "$dir/modules/Orvalen_Instr.so"
wait_for "== changed: $dir/modules/Orvalen_Instr.so" 1
wait_for "nothing else changed" 1
wait_for "1 passed, 0 failed, 0 skipped" 2
wait_for "== watching 2 files" 2

# The script edited: only the new failure is printed, and the closing line.
echo "expect value asi 2.angle 91" >> "$dir/airspeed.scenario"
wait_for "== changed: $dir/airspeed.scenario" 1
wait_for "airspeed.scenario:7: expected value 2.angle = 91, got 9" 1
wait_for "1 passed, 1 failed, 0 skipped" 1
if [ "$(grep -c "airspeed.scenario:6" "$dir/out")" != 0 ]; then
  echo "the watch printed a line that did not change:"
  cat "$dir/out"
  exit 1
fi
echo "reran on the rebuilt module and on the edited script"
