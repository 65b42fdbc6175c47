#!/usr/bin/env bash
# compare.sh NATIVE_BENCH WINDOWS_BENCH SCRIPT: runs one scenario script through the Linux bench
# and, under Wine, through gauge-bench.exe against the .gau files; their transcripts (with every
# host call traced) and exit statuses must be the same.
#
# Sounds: the Windows bench cannot see what a module asks of DirectSound, so `play:N` words are
# for the Linux bench only. Under Wine the script runs with them taken out of its `expect events`
# lines (a list left empty reads `none`), and those lines of the native transcript are read the
# same way; the lines this touched are named. Everything else, the module's own key events
# about its sounds included, must match as it is.
#
# Pictures: both benches draw the same bytes, so `expect picture` lines hold or fail alike.
#
# NATIVE_MODULES and WINDOWS_MODULES, when set, are where each bench looks for modules by name.
set -uo pipefail
native="$1" windows="$2" script="$3"
source "$(dirname "$0")/wine-env.sh"
cd "$(dirname "$script")" || exit 1
name="$(basename "$script")"
out="$wine_dir/out"
mkdir -p "$out"

# On `expect events` lines, script or transcript: drop play:N, and an emptied list is none. A
# run written A,B*N loses its play:N members, and a run of nothing but sounds goes whole.
without_plays() {
  sed -E '/expect[[:space:]]+events/{
    s/,play:[0-9]+//g
    s/([[:space:]])play:[0-9]+,/\1/g
    s/[[:space:]]+play:[0-9]+(\*[0-9]+)?([[:space:]]|$)/\2/g
    s/[[:space:]]+play:[0-9]+(\*[0-9]+)?([[:space:]]|$)/\2/g
    s/(expect[[:space:]]+events)([[:space:]]*(#.*)?)$/\1 none\2/
  }'
}

GAUGE_BENCH_MODULES="${NATIVE_MODULES:-${GAUGE_BENCH_MODULES:-}}" \
  "$native" run "$name" --trace > "$out/$name.native" 2>&1
native_status=$?

windows_script="$name"
played_lines="$(grep -nE '^[^#]*expect[[:space:]]+events[^#]*[[:space:],]play:[0-9]+' "$name" | cut -d: -f1 | tr '\n' ' ')"
if [ -n "$played_lines" ]; then
  # Same name, same line numbers, in a folder of its own: the transcripts name the script.
  mkdir -p "$out/without-plays"
  without_plays < "$name" > "$out/without-plays/$name"
  windows_script="$out/without-plays/$name"
  without_plays < "$out/$name.native" > "$out/$name.native.compared"
  echo "$name: play:N is not seen under Wine; compared without it on lines $played_lines"
else
  cp "$out/$name.native" "$out/$name.native.compared"
fi

run_windows() {
  GAUGE_BENCH_MODULES="${WINDOWS_MODULES:-${GAUGE_BENCH_MODULES:-}}" \
    wine "$windows" run "$windows_script" --trace > "$out/$name.windows" 2>&1
  windows_status=$?
}
run_windows
# Under load, Wine now and then reports a page fault in a thread of its own in the bench's
# process ("wine: Unhandled page fault ... (thread ...)") while the bench's run goes on to the
# end; the bench and the modules start no threads. Such a run is tried once more. A fault in the
# bench's or a module's code is the bench's own report, not Wine's, and is compared as it is.
if grep -q '^wine: ' "$out/$name.windows"; then
  echo "$name: Wine reported a fault of its own; running it again:"
  grep '^wine: ' "$out/$name.windows"
  run_windows
fi
if [ "$windows_script" != "$name" ]; then
  sed -i "s#$out/without-plays/##g" "$out/$name.windows"
fi

if ! diff -u "$out/$name.native.compared" "$out/$name.windows"; then
  echo "the transcripts of $name differ (native above, Windows below)"
  exit 1
fi
if [ "$native_status" != "$windows_status" ]; then
  echo "exit status $native_status natively, $windows_status under Wine"
  exit 1
fi
echo "$name: $(wc -l < "$out/$name.native") transcript lines alike, exit status $native_status"
