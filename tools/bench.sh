#!/usr/bin/env bash
# Builds and runs every benchmark under a virtual X display (the renderer and start-up ones need GL).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
source tools/env.sh
for b in emu_bench vigil_video_bench vigil_rom_bench music_bench app_bench; do
  echo "== $b"
  xvfb-run -a -s '-screen 0 1280x1024x24' "build/bin/$b" "$@"
done
