#!/usr/bin/env bash
# Tests the Windows build under Wine: the cross-built unit suites (CTest in build-win/, each
# program run by tools/wine-run.sh, on a virtual X display), the release end to end from its
# unpacked .zip (tests/windows/e2e.sh, on an X display of its own), and that a second run of
# tools/windows.sh gives the same release, byte for byte. Builds first with tools/windows.sh. The
# Wine prefix is a new temporary folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/windows.sh

source tools/env.sh
# Wine's server keeps its socket folder under TMPDIR: in the folder removed at exit, like the prefix.
export WINEPREFIX=$vigil_tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$vigil_tmp
echo "== Windows unit tests (Wine)"
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    ctest --test-dir build-win --output-on-failure --timeout 600; code=$?
    /usr/lib/wine/wineserver -k 2>/dev/null
    exit $code'
echo "== Windows end to end (Wine)"
bash tests/windows/e2e.sh build-win

echo "== the same release from a second build"
sums() { (cd build-win/release && find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum); }
first=$(sums)
# The three programs are made again, not taken from the first build: the launcher relinked, SDL 2
# and Nestopia rebuilt from their unpacked sources.
rm -f build-win/bin/vigil-of-embers.exe build-win/deps/sdl2.done build-win/deps/nestopia.done
bash tools/windows.sh >/dev/null
if [ "$first" = "$(sums)" ]; then
    echo "PASS: a second build gives the same release files and zip"
else
    echo "FAIL: the second build's release differs:"
    diff <(echo "$first") <(sums) || true
    exit 1
fi
