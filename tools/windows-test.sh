#!/usr/bin/env bash
# Tests the Windows build under Wine and a virtual X display: the cross-built unit suites (CTest
# in build-win/, each program run by tools/wine-run.sh) and the release end to end
# (tests/windows/e2e.sh). Builds first with tools/windows.sh. The Wine prefix is a new temporary
# folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/windows.sh

source tools/env.sh
export WINEPREFIX=$vigil_tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_in_x() {
    xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
        /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
        "$@"; code=$?
        /usr/lib/wine/wineserver -k 2>/dev/null
        exit $code' run "$@"
}
echo "== Windows unit tests (Wine)"
run_in_x ctest --test-dir build-win --output-on-failure --timeout 600
echo "== Windows end to end (Wine)"
run_in_x bash tests/windows/e2e.sh build-win
