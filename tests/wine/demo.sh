#!/usr/bin/env bash
# demo.sh NATIVE_BENCH WINDOWS_BENCH PANEL.cfg FLIGHT [COCKPIT]: a demo panel as a scenario
# script (its gauges placed as wN.gaugeM, window N, the flight state, its visible windows
# opened, the pilot's cockpit actions, a second of cycles after each), compared under Wine as
# every scenario is (compare.sh).
set -uo pipefail
native="$1" windows="$2" panel="$3" flight="$4" cockpit="${5:-}"
source "$(dirname "$0")/wine-env.sh"
name="$(basename "$panel" .cfg)"
# Not out/demo: the picture comparison of `demo` clears that folder as it starts.
dir="$wine_dir/out/demo-scripts"
mkdir -p "$dir"
script="$dir/$name.scenario"
{
  echo "# $name.cfg, $(basename "$flight")${cockpit:+, $(basename "$cockpit")}"
  tr -d '\r' < "$panel" | awk -F'=' '
    /^\[Window[0-9]+\]/ { window = n++; print "window " window; next }
    /^\[/ { window = -1; next }
    window >= 0 && $1 == "visible" && $2 + 0 == 1 { visible[window] = 1 }
    window >= 0 && $1 ~ /^gauge[0-9]+$/ {
      value = substr($0, index($0, "=") + 1)
      count = split(value, field, ",")
      for (i = 1; i <= count; i++) gsub(/^ +| +$/, "", field[i])
      line = "place w" window ".gauge" (gauges[window]++) " " field[1] " at " field[2] " " field[3] " width " field[4]
      first = 5
      if (count >= 5 && field[5] ~ /^-?[0-9]+$/) first = 6
      if (count >= first) {
        text = field[first]
        for (i = first + 1; i <= count; i++) text = text "," field[i]
        gsub(/\\/, "\\\\", text); gsub(/"/, "\\\"", text)
        line = line " param \"" text "\""
      }
      print line
    }
    END { for (w = 0; w < n; w++) if (visible[w]) opened = opened "open " w "\n"; printf "%s", opened > "/dev/stderr" }
  ' 2> "$dir/$name.open"
  tr -d '\r' < "$flight"
  cat "$dir/$name.open"
  echo "update 18"
  if [ -n "$cockpit" ]; then
    tr -d '\r' < "$cockpit"
    echo "update 18"
  fi
} > "$script"
exec "$(dirname "$0")/compare.sh" "$native" "$windows" "$script"
