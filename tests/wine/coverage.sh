#!/usr/bin/env bash
# coverage.sh NATIVE_BENCH WINDOWS_BENCH SCRIPT_DIR SCRIPT...: the coverage map of the scripts,
# by the Linux bench and under Wine by gauge-bench.exe against the .gau files, is the same map,
# but for the sounds, which the Windows bench cannot see (its `expect events` with play:N fail,
# and the run's status with them: it is not compared).
set -uo pipefail
native="$1" windows="$2" scripts="$3"
shift 3
source "$(dirname "$0")/wine-env.sh"
out="$wine_dir/out"
mkdir -p "$out"
cd "$scripts" || exit 1
"$native" run "$@" --coverage "$out/coverage.native.json" > /dev/null
wine "$windows" run "$@" --coverage "$out/coverage.windows.json" > /dev/null
exec /usr/bin/python3 - "$out/coverage.native.json" "$out/coverage.windows.json" <<'PYTHON'
import json, sys
maps = [json.load(open(f)) for f in sys.argv[1:]]
for m in maps:
    for module in m["modules"].values():
        for gauge in module["gauges"].values():
            gauge["events"] = {k: v for k, v in gauge["events"].items() if not k.startswith("play:")}
            gauge["sounds"] = []
native, windows = maps
differ = [f"{module}!{name}" for module, entry in native["modules"].items()
          for name, gauge in entry["gauges"].items()
          if windows["modules"].get(module, {}).get("gauges", {}).get(name) != gauge]
if differ or native.keys() != windows.keys():
    sys.exit("the coverage maps differ for " + ", ".join(differ or ["the modules"]))
print(f"{sum(len(e['gauges']) for e in native['modules'].values())} gauges alike in both maps")
PYTHON
