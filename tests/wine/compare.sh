#!/usr/bin/env bash
# compare.sh NATIVE_BENCH WINDOWS_BENCH SCRIPT: runs one scenario script through the Linux bench
# and, under Wine, through gauge-bench.exe against the .gau files; their transcripts (with every
# host call traced) and exit statuses must be the same.
set -uo pipefail
native="$1" windows="$2" script="$3"
source "$(dirname "$0")/wine-env.sh"
cd "$(dirname "$script")" || exit 1
name="$(basename "$script")"
out="$wine_dir/out"
mkdir -p "$out"
"$native" run "$name" --trace > "$out/$name.native" 2>&1
native_status=$?
wine "$windows" run "$name" --trace > "$out/$name.windows" 2>&1
windows_status=$?
if ! diff -u "$out/$name.native" "$out/$name.windows"; then
  echo "the transcripts of $name differ (native above, Windows below)"
  exit 1
fi
if [ "$native_status" != "$windows_status" ]; then
  echo "exit status $native_status natively, $windows_status under Wine"
  exit 1
fi
echo "$name: $(wc -l < "$out/$name.native") transcript lines alike, exit status $native_status"
