#!/usr/bin/env bash
# Runs one Windows test program under Wine (the cross build's test emulator). The programs share
# the Wine user's preferences folder, so each starts with the launcher's folder there removed.
# Needs WINEPREFIX (a prefix made for the tests: tools/windows-test.sh makes one).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix made for the tests}"
export WINEDEBUG=${WINEDEBUG:--all}
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/TERVIK
exec /usr/lib/wine/wine64 "$@"
