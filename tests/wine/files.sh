#!/usr/bin/env bash
# files.sh GAU...: each .gau exports exactly Linkage and ImportTable and imports only system DLLs.
set -euo pipefail
objdump=i686-w64-mingw32-objdump
system_dlls='^(KERNEL32|USER32|GDI32|msvcrt|WINMM|DSOUND|ADVAPI32)\.dll$'
status=0
for gau in "$@"; do
  dump="$($objdump -p "$gau")"
  exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | awk 'NR > 1 && NF {print $NF}' | sort | tr '\n' ' ')"
  if [ "$exports" != "ImportTable Linkage " ]; then
    echo "$gau exports: $exports"; status=1
  fi
  while read -r dll; do
    if ! grep -qiE "$system_dlls" <<<"$dll"; then echo "$gau imports $dll"; status=1; fi
  done < <(awk '/DLL Name:/ {print $3}' <<<"$dump")
  echo "$gau: exports $exports; imports $(awk '/DLL Name:/ {printf "%s ", $3}' <<<"$dump")"
done
exit $status
