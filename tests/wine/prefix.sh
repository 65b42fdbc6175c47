#!/usr/bin/env bash
# Makes the Wine prefix the tests share, once per build tree.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
mkdir -p "$wine_dir"
echo 'pcm.!default { type null }' > "$ALSA_CONFIG_PATH"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  cat > "$wine_dir/setup.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="null"
"Audio"="alsa"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
  wineboot -i >/dev/null 2>&1
  wine regedit /S "$wine_dir/setup.reg"
  wineserver -w
fi
