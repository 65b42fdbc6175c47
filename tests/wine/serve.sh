#!/usr/bin/env bash
# serve.sh WINDOWS_BENCH DEMO_DIR: `gauge-bench.exe serve` of the Orvalen demo under Wine, on
# loopback at a free port, answers as the Linux bench's does: the page, the panel, a window's
# frame as a PNG of the window's size, a click, 403 to another Host and 400 to a bad request;
# then it is stopped by its process id (the server it starts goes with it).
#
# Every wait here is bounded: a Wine process that wedges (Wine's own threads can fault, see
# compare.sh) would otherwise hold a request, and the whole run, forever.
set -uo pipefail
windows="$1" demo="$2"
source "$(dirname "$0")/wine-env.sh"
# Its own folder: the zip test runs this script too, beside this test.
out="${SERVE_OUT:-$wine_dir/out/serve}"
rm -rf "$out"
mkdir -p "$out"
cd "$demo" || exit 1

start() {
  # At most two minutes, however it goes: `timeout` passes our stop on to the bench.
  timeout -k 5 120 wine "$windows" serve orvalen_instr.cfg --vars orvalen_instr.flight --port 0 \
    > "$out/serve.log" 2> "$out/serve.err" &
  pid=$!
  address=""
  for _ in $(seq 300); do
    address="$(grep -o 'http://127.0.0.1:[0-9]*/' "$out/serve.log" | head -1)"
    [ -n "$address" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
code() { curl -s --connect-timeout 10 --max-time 30 -o "$out/body" -w '%{http_code}' "$@"; }
# The bench is up when it prints its address and answers the page.
up() { start && [ "$(code "$address")" = 200 ]; }
trap stop EXIT
if ! up; then
  echo "the first start did not answer:"
  cat "$out/serve.log" "$out/serve.err"
  stop
  up || { echo "nor did the second"; cat "$out/serve.log" "$out/serve.err"; exit 1; }
fi
port="${address#http://127.0.0.1:}"
port="${port%/}"
failed=0
check() {  # WHAT EXPECTED GOT
  if [ "$2" != "$3" ]; then echo "$1: expected $2, got $3"; failed=1; fi
}

check "GET /" 200 "$(code "$address")"
grep -q '<html' "$out/body" || { echo "GET /: not the page"; failed=1; }
check "GET /api/panel" 200 "$(code "${address}api/panel")"
check "windows on the panel" 7 "$(grep -o '"ident":' "$out/body" | wc -l)"
check "GET /api/window/0.png" 200 "$(code "${address}api/window/0.png")"
# The PNG signature and the main panel's size in its header: 1000 x 640.
check "the frame's header" "89504e470d0a1a0a000003e800000280" \
  "$(od -An -tx1 -j0 -N8 "$out/body" | tr -d ' \n')$(od -An -tx1 -j16 -N8 "$out/body" | tr -d ' \n')"
check "POST /api/click" 200 "$(code -X POST -H 'Content-Type: application/json' \
  -d '{"window":10003,"x":32,"y":32,"button":"left","action":"click"}' "${address}api/click")"
check "another Host" 403 "$(code -H "Host: example.com:$port" "${address}api/panel")"
check "a bad click" 400 "$(code -X POST -H 'Content-Type: application/json' -d '{"window":' \
  "${address}api/click")"

stop
trap - EXIT
# Stopped by its id, the bench takes its server with it: the port is free again.
for _ in $(seq 50); do
  curl -s -o /dev/null --max-time 1 "$address" || break
  sleep 0.1
done
if curl -s -o /dev/null --max-time 1 "$address"; then
  echo "the server still answers after the bench was stopped"
  failed=1
fi
[ "$failed" = 0 ] || cat "$out/serve.err"
[ "$failed" = 0 ] && echo "serve under Wine at $address: the page, the panel, a frame, a click, 403 and 400"
exit $failed
