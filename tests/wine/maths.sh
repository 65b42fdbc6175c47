#!/usr/bin/env bash
# maths.sh NATIVE_TABLE WINDOWS_TABLE: the elementary functions give the same bits natively and,
# under Wine, in the Windows build: maths-table's hashes of their results alike.
set -uo pipefail
native="$1" windows="$2"
source "$(dirname "$0")/wine-env.sh"
mkdir -p "$wine_dir/out"
"$native" > "$wine_dir/out/maths.native" || exit 1
wine "$windows" > "$wine_dir/out/maths.windows" 2>&1 || { cat "$wine_dir/out/maths.windows"; exit 1; }
tr -d '\r' < "$wine_dir/out/maths.windows" > "$wine_dir/out/maths.windows.lf"
if ! diff -u "$wine_dir/out/maths.native" "$wine_dir/out/maths.windows.lf"; then
  echo "the elementary functions differ (native above, Windows below)"
  exit 1
fi
echo "$(wc -l < "$wine_dir/out/maths.native") functions alike to the bit"
