#!/usr/bin/env bash
# check.sh WINDOWS_BENCH PANEL EXPECTED STATUS [DIR]: `gauge-bench.exe check PANEL` under Wine,
# run in the panel's folder (or in DIR, PANEL relative to it), prints exactly the file EXPECTED
# and exits with STATUS, as the Linux bench.
set -uo pipefail
windows="$1" panel="$2" expected="$3" status="$4" dir="${5:-}"
source "$(dirname "$0")/wine-env.sh"
if [ -n "$dir" ]; then
  cd "$dir" || exit 1
else
  cd "$(dirname "$panel")" || exit 1
  panel="$(basename "$panel")"
fi
output="$(wine "$windows" check "$panel" 2>&1)"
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
