#!/usr/bin/env bash
# Installs every Debian package the launcher and its tests build and run on.
# Idempotent: when everything is already installed it only checks and returns.
# Usage: setup.sh [--bench | --windows]
# With --windows also the cross compiler, zlib for it, Wine and the source-package tools.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libimgui-dev libstb-dev libzip-dev zlib1g-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils libgl1-mesa-dri libgl-dev
  zenity kdialog
  fonts-ebgaramond-extra fonts-dejavu-core
  cc65 libretro-nestopia
)
# With --bench: what the benchmarks compare against (RetroArch with Debian's Nestopia core) and
# the table's formatting.
if [ "${1:-}" = "--bench" ]; then
  packages+=(retroarch bsdextrautils)
fi
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev python3)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
