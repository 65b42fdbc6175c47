#!/usr/bin/env bash
# dsound_trace.sh WINDOWS_BENCH SCRIPT: runs the script under Wine with DirectSound's trace on,
# prints the DirectSound calls its clicks made, and checks them: a device at the normal level
# bound to the host's window, a buffer with a 36-byte description, flags 0x80E0 and the sound's
# own format, a single Play for two quick clicks, and every buffer and device released.
set -uo pipefail
bench="$1" script="$2"
source "$(dirname "$0")/../../wine/wine-env.sh"
cd "$(dirname "$script")" || exit 1
name="$(basename "$script")"
mkdir -p "$wine_dir/out"
trace="$wine_dir/out/$name.dsound"
WINEDEBUG=+dsound wine "$bench" run "$name" > "$trace.out" 2> "$trace"
status=$?
cat "$trace.out"
echo "--- DirectSound, as Wine traced it:"
grep -E "DirectSoundCreate|SetCooperativeLevel|CreateSoundBuffer \(|structsize|flags=|bufferbytes|formattag|BufferImpl_Play|BufferImpl_Release|IDirectSound8Impl_Release" "$trace" |
  sed -E 's/^[0-9a-f]+://'
failed=0
expect() {  # expect COUNT REGEX WHAT
  local n
  n="$(grep -cE "$2" "$trace")"
  if [ "$n" != "$1" ]; then echo "expected $1 x $3, traced $n"; failed=1; fi
}
expect 1 'SetCooperativeLevel \([0-9A-F]+,0*[1-9A-F][0-9A-F]*,DSSCL_NORMAL\)' "a normal level bound to a window"
expect 1 'CreateSoundBuffer \(structsize=36\)' "a 36-byte buffer description"
expect 1 'CreateSoundBuffer \(flags=0x000080e0' "buffer flags 0x80E0"
expect 1 'formattag=0x0001,chans=1,samplerate=22050,bytespersec=44100,blockalign=2,bitspersamp=16,cbSize=0' "the sound's format"
expect 1 'IDirectSoundBufferImpl_Play \(' "one Play for two quick clicks"
expect 1 'IDirectSoundBufferImpl_Release .*ref 0' "the buffer released"
expect 1 'IDirectSound8Impl_Release .*refds=0' "the device released"
if [ "$status" != 0 ]; then echo "the script's expectations failed (exit status $status)"; failed=1; fi
exit $failed
