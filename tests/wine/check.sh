#!/usr/bin/env bash
# check.sh WINDOWS_BENCH PANEL EXPECTED STATUS: `gauge-bench.exe check PANEL` under Wine, run in
# the panel's folder, prints exactly the file EXPECTED and exits with STATUS, as the Linux bench.
set -uo pipefail
windows="$1" panel="$2" expected="$3" status="$4"
source "$(dirname "$0")/wine-env.sh"
cd "$(dirname "$panel")" || exit 1
output="$(wine "$windows" check "$(basename "$panel")" 2>&1)"
got=$?
if [ "$output" != "$(cat "$expected")" ]; then
  echo "the output differs from $expected:"
  echo "$output"
  exit 1
fi
if [ "$got" != "$status" ]; then
  echo "exit status $got, expected $status"
  exit 1
fi
