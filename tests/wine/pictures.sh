#!/usr/bin/env bash
# pictures.sh NATIVE_BENCH WINDOWS_BENCH NAME COMMAND [ARGS...]: runs `COMMAND ARGS --out DIR`
# (demo, catalogue) with the Linux bench and, under Wine, with gauge-bench.exe against the .gau
# files. Every PNG must be the same bytes, and every HTML page the same text but for its line
# ends and the sounds a click plays, which the Windows bench cannot hear (`play:N`, and a list
# left empty by them reads `nothing`).
set -uo pipefail
native="$1" windows="$2" name="$3"
shift 3
source "$(dirname "$0")/wine-env.sh"
out="$wine_dir/out/$name"
rm -rf "$out"
mkdir -p "$out"

"$native" "$@" --out "$out/native" > "$out/native.log" 2>&1 || { cat "$out/native.log"; exit 1; }
run_windows() {
  rm -rf "$out/windows"
  wine "$windows" "$@" --out "$out/windows" > "$out/windows.log" 2>&1
}
run_windows "$@"
status=$?
# Wine's own page faults in threads of its own (see compare.sh): the run is tried once more.
if grep -q '^wine: ' "$out/windows.log"; then
  echo "$name: Wine reported a fault of its own; running it again:"
  grep '^wine: ' "$out/windows.log"
  run_windows "$@"
  status=$?
fi
if [ "$status" != 0 ]; then
  cat "$out/windows.log"
  echo "$name: exit status $status under Wine"
  exit 1
fi

without_sounds() {
  tr -d '\r' | sed -E 's/play:[0-9]+ //g; s/ ?play:[0-9]+//g; s/<code>(; )?/<code>/g; s#<code></code>#<code>nothing</code>#g'
}
failed=0
pictures=0
while IFS= read -r file; do
  case "$file" in
    *.png)
      pictures=$((pictures + 1))
      cmp -s "$out/native/$file" "$out/windows/$file" || { echo "$file: the pictures differ"; failed=1; } ;;
    *.html)
      diff -u <(without_sounds < "$out/native/$file") <(without_sounds < "$out/windows/$file") ||
        { echo "$file: the pages differ (native above, Windows below)"; failed=1; } ;;
  esac
done < <(cd "$out/native" && find . -type f | sort)
[ "$pictures" -gt 0 ] || { echo "$name: no pictures"; exit 1; }
if [ -n "$(cd "$out/windows" && find . -type f | sort | comm -13 <(cd "$out/native" && find . -type f | sort) -)" ]; then
  echo "$name: the Windows bench wrote files the Linux bench did not"
  failed=1
fi
[ "$failed" = 0 ] && echo "$name: $pictures pictures the same bytes under Wine"
exit $failed
