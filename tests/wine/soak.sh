#!/usr/bin/env bash
# soak.sh NATIVE_BENCH WINDOWS_BENCH NATIVE_MODULES WINDOWS_MODULES MODULE ARGS...: `soak MODULE
# ARGS` natively and, under Wine, with gauge-bench.exe (each trial a child made with
# CreateProcess) find the same thing, write the same reproducer and exit alike.
set -uo pipefail
native="$1" windows="$2" native_modules="$3" windows_modules="$4"
shift 4
source "$(dirname "$0")/wine-env.sh"
out="$wine_dir/out/soak"
rm -rf "$out"
mkdir -p "$out"
cd "$out" || exit 1

GAUGE_BENCH_MODULES="$native_modules" "$native" soak "$@" --out native.scenario \
  > native.log 2>&1
native_status=$?
run_windows() {
  GAUGE_BENCH_MODULES="$windows_modules" wine "$windows" soak "$@" --out windows.scenario \
    > windows.log 2>&1
  windows_status=$?
}
run_windows "$@"
# Wine's own page faults in threads of its own (see compare.sh): tried once more.
if grep -q '^wine: ' windows.log; then
  echo "Wine reported a fault of its own; running it again:"
  grep '^wine: ' windows.log
  run_windows "$@"
fi
failed=0
sed 's/native\.scenario/REPRODUCER/' native.log > native.compared
tr -d '\r' < windows.log | sed 's/windows\.scenario/REPRODUCER/' > windows.compared
diff -u native.compared windows.compared || { echo "the soaks' reports differ"; failed=1; }
if [ -f native.scenario ] || [ -f windows.scenario ]; then
  cmp -s native.scenario windows.scenario || { echo "the reproducers differ"; failed=1; }
fi
[ "$native_status" = "$windows_status" ] ||
  { echo "exit status $native_status natively, $windows_status under Wine"; failed=1; }
[ "$failed" = 0 ] && echo "soak $*: the same report, reproducer and exit status ($native_status) under Wine"
exit $failed
