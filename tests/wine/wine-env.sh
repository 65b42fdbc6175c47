# Sourced by the Wine tests: a quiet, headless Wine with its own prefix in the build tree and a
# null ALSA device, so that DirectSound has a device to open.
wine_dir="${WINE_TEST_DIR:?}"
export WINEPREFIX="$wine_dir/prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export ALSA_CONFIG_PATH="$wine_dir/alsa.conf"
