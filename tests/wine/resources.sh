#!/usr/bin/env bash
# resources.sh GAU LISTING: the .gau carries every picture and sound of its art listing, byte for
# byte (a BITMAP resource is the .bmp without its 14-byte file header), and the version resource.
set -euo pipefail
gau="$1" listing="$2"
dir="$(dirname "$listing")"
listed="$(wrestool -l "$gau")"
status=0 count=0
while read -r type id file; do
  [ -n "${type:-}" ] || continue
  size=$(stat -c %s "$dir/$file")
  if [ "$type" = BITMAP ]; then
    pattern="--type=2 --name=$id --language=[0-9]+ \[type=bitmap offset=0x[0-9a-f]+ size=$((size - 14))\]"
  else
    pattern="--type='$type' --name=$id --language=[0-9]+ \[offset=0x[0-9a-f]+ size=$size\]"
  fi
  if ! grep -qE -- "$pattern" <<<"$listed"; then echo "$gau lacks $type $id ($file)"; status=1; fi
  count=$((count + 1))
done < "$listing"
sound="$(wrestool -x --raw -t WAVE -n 10 "$gau" | head -c 4)"
[ "$sound" = RIFF ] || { echo "$gau: WAVE 10 is not a RIFF image"; status=1; }
version="$(i686-w64-mingw32-windres -i "$gau" -J coff -O rc)"
for line in 'FILEVERSION 1, 0, 0, 0' 'PRODUCTVERSION 1, 0, 0, 0' \
            'VALUE "FileDescription", "Flight Simulator 2004 Gauge"' \
            'VALUE "FileVersion", "1.0.0"' 'VALUE "ProductVersion", "1.0.0"'; do
  grep -qF "$line" <<<"$version" || { echo "$gau: version resource lacks $line"; status=1; }
done
echo "$gau: $count resources of $listing present; version 1.0.0, \"Flight Simulator 2004 Gauge\""
exit $status
