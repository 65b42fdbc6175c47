#!/usr/bin/env bash
# Ends the Wine server of the tests' prefix, so no process outlives the run.
source "$(dirname "$0")/wine-env.sh"
wineserver -k 2>/dev/null
exit 0
