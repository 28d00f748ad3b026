#!/usr/bin/env bash
# Sets up, builds, and shows the launcher working, with the NES core the build placed beside it
# (Debian's Nestopia). With a reachable display it simply starts the launcher. Without one it runs
# the launcher under a virtual X display with the stand-in base ROM as its first argument and a
# test script that plays, presses buttons and writes screenshots, then prints where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

build=${VIGIL_DEMO_BUILD:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target vigil-of-embers vigil_make_hack
launcher=$build/bin/vigil-of-embers

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$launcher" "$@"
fi

base_rom=$build/assets/standin-base.nes
shots=$(pwd)/$build/demo-shots
rm -rf "$shots"
mkdir -p "$shots"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data" "$tmp/config" "$tmp/cache"

# Iterations are drawn frames. The ROM is installed before the window shows; the first-run card
# flashes "ROM verified!" and moves to home; then the settings panel, the game with Start held
# (the game's Start box turns green), A pressed (the game's count shows 1 from then on), the pause
# menu and the end.
script="0:shot=01-first-run;150:shot=02-home;160:video;200:shot=03-video-panel;201:close"
script+=";220:play;400:pad=8;430:shot=04-start-held;440:pad=0;600:pad=256;606:pad=0"
script+=";700:filter=2;760:shot=05-game-scanlines;770:filter=0;800:pause;840:shot=06-paused;841:resume;900:quit"

echo "demo: no display; running the launcher under Xvfb with the stand-in base ROM"
env SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true \
  XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
  VIGIL_TESTE=1 VIGIL_ROTEIRO="$script" VIGIL_SAIDA="$shots" \
  xvfb-run -a -s '-screen 0 1280x1024x24' "$launcher" "$base_rom"

echo "demo: screenshots in $shots:"
ls -1 "$shots"
