#!/usr/bin/env bash
# zip.sh SOURCE_DIR: the author's zip (scripts/windows-zip), unpacked into an empty folder,
# serves the demo under Wine with nothing from the build tree (serve.sh's checks). The zip is
# packed from what the build made; rebuilding here would swap programs under the other tests.
set -uo pipefail
source_dir="$1"
source "$(dirname "$0")/wine-env.sh"
out="$wine_dir/out/zip"
rm -rf "$out"
mkdir -p "$out/unpacked"
"$source_dir/scripts/windows-zip" --built "$out/gauge-bench-windows.zip" > "$out/zip.log" 2>&1 ||
  { cat "$out/zip.log"; exit 1; }
(cd "$out/unpacked" && cmake -E tar xf "$out/gauge-bench-windows.zip") || exit 1
unset GAUGE_BENCH_MODULES GAUGE_BENCH_FONTS
SERVE_OUT="$out/serve" "$(dirname "$0")/serve.sh" "$out/unpacked/gauge-bench/gauge-bench.exe" \
  "$out/unpacked/gauge-bench/demo"
