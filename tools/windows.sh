#!/usr/bin/env bash
# Builds the Windows release of the launcher with the mingw-w64 cross compiler:
#   build-win/deps/    cache of the Windows libraries, built from Debian's source packages
#                      (SDL 2, Dear ImGui with its SDL 2 and OpenGL 3 back ends, libzip, GoogleTest,
#                      stb, Nestopia's libretro core); a later run reuses what is there, each
#                      library while its stamp names the version asked for; logs in deps/log/
#   build-win/host/    a native build of the build-time tools (embedder, stand-in generators)
#   build-win/         the cross build itself (CMake, Ninja)
#   build-win/release/vigil-of-embers/ and build-win/release/vigil-of-embers-windows.zip:
#                      vigil-of-embers.exe, nestopia_libretro.dll (Debian's Nestopia), SDL2.dll,
#                      licenses/ (every third-party licence, an index in licenses/README.txt) and
#                      source/ (the Debian source package Nestopia is built from)
# Two runs on the same commit give byte-identical files and zip.
# Usage: bash tools/windows.sh [--no-tests-build] [-DVIGIL_PRODUCT_DATA=<folder>]
# (the Windows tests are built unless told otherwise or for a product build; tools/windows-test.sh
# runs them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Arguments first, so a mistyped one stops the script before any work.
tests=ON
product=${VIGIL_PRODUCT_DATA:-}
for arg in "$@"; do
    case $arg in
        --no-tests-build) tests=OFF ;;
        -DVIGIL_PRODUCT_DATA=*) product=${arg#-DVIGIL_PRODUCT_DATA=} ;;
        *) echo "windows.sh: unknown argument $arg" >&2; exit 2 ;;
    esac
done
[ -n "$product" ] && tests=OFF
bash tools/setup.sh --windows

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# The one time stamp the release carries (the PE headers, the zip's entries): the commit's time,
# so that two builds of one commit are byte-identical.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}
out=$root/build-win
deps=$out/deps
prefix=$deps/prefix
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix
mkdir -p "$deps/src" "$prefix/include" "$prefix/lib/pkgconfig"

# [SECTION] Debian source packages, through a private source list (the system's is left alone)
apt_dir=$deps/apt
apt_opts=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Get::List-Cleanup=0
          -o Debug::NoDropPrivs=1 -o APT::Sandbox::User=root)
# The source packages come from the archive the system itself installs from (its mirror or cache),
# the one whose entry carries this release's main component.
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
system_archive() {
    local uri
    uri=$(awk -v rel="$release" '/^URIs:/ { u = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == rel) { print u; exit } }' \
        /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk -v rel="$release" '$1 == "deb" { for (i = 2; i < NF; i++) if ($i ~ /^[a-z]+:\/\// && $(i + 1) == rel) { print $i; exit } }' \
            /etc/apt/sources.list)
    fi
    echo "$uri"
}
# A dependency's steps log to deps/log/NAME.log; a failed one names itself and shows the end of it.
logged() {  # logged NAME STEP COMMAND...
    local name=$1 step=$2 log=$deps/log/$1.log
    shift 2
    mkdir -p "$deps/log"
    echo "== $step: $*" >>"$log"
    if ! "$@" >>"$log" 2>&1; then
        echo "windows: $name: $step failed; the end of $log:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}
# A built dependency's stamp holds its version (and the options it is built with), so asking for
# another version builds it again.
built() { [ "$(cat "$deps/$1.done" 2>/dev/null)" = "$2" ]; }
mark_built() { printf '%s\n' "$2" >"$deps/$1.done"; }
start_dep() {  # start_dep NAME VERSION: a fresh log
    mkdir -p "$deps/log"
    : >"$deps/log/$1.log"
    echo "windows: building $1 $2"
}

fetch_source() {  # fetch_source PACKAGE VERSION -> unpacks into $deps/src/PACKAGE; the files apt
                  # fetched (.dsc and tarballs) stay in $deps/src/PACKAGE.archive/
    local pkg=$1 version=$2
    [ "$(cat "$deps/src/$pkg.unpacked" 2>/dev/null)" = "$version" ] && return 0
    # The index counts as fetched only once `apt-get update` has succeeded.
    if [ ! -f "$apt_dir/updated" ]; then
        rm -rf "$apt_dir"
        mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
        local archive
        archive=$(system_archive)
        if [ -z "$archive" ]; then
            echo "windows: no Debian archive for $release main in the system's apt sources" >&2
            exit 1
        fi
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $release main" \
            >"$apt_dir/sources.list"
        logged "$pkg" "the source index (apt-get update)" apt-get "${apt_opts[@]}" update
        touch "$apt_dir/updated"
    fi
    local dl=$deps/src/$pkg.archive
    rm -rf "$dl" "$deps/src/$pkg.unpacked" && mkdir -p "$dl"
    download() { (cd "$dl" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$version"); }
    logged "$pkg" "fetching its source $version" download
    rm -rf "$deps/src/$pkg"
    # apt has checked every file against the archive's signed index.
    logged "$pkg" "unpacking its source" dpkg-source -x "$dl"/*.dsc "$deps/src/$pkg"
    printf '%s\n' "$version" >"$deps/src/$pkg.unpacked"
}

cmake_dep() {  # cmake_dep NAME SOURCE-DIR cmake-args...
    local name=$1 src=$2
    shift 2
    rm -rf "$deps/build/$name"
    logged "$name" configuring cmake -S "$src" -B "$deps/build/$name" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
        -DCMAKE_C_COMPILER=$CC -DCMAKE_CXX_COMPILER=$CXX -DCMAKE_RC_COMPILER=$host-windres \
        -DCMAKE_FIND_ROOT_PATH="/usr/$host;$prefix" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
        -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    logged "$name" building cmake --build "$deps/build/$name" -j"$jobs"
    logged "$name" installing cmake --install "$deps/build/$name"
}

# [SECTION] SDL 2: one DLL, only what the launcher uses (no renderer, Vulkan, power, tests; the disk audio driver stays for the tests)
# (no link time in the DLL's headers or its export table)
v=2.26.5+dfsg-1
args=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_RENDER=OFF -DSDL_VULKAN=OFF -DSDL_POWER=OFF
      -DSDL_CCACHE=OFF -DSDL_DISKAUDIO=ON "-DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc -Wl,--no-insert-timestamp")
if ! built sdl2 "$v ${args[*]}"; then
    start_dep sdl2 $v
    fetch_source libsdl2 $v
    cmake_dep sdl2 "$deps/src/libsdl2" "${args[@]}"
    mark_built sdl2 "$v ${args[*]}"
fi

# [SECTION] stb: Debian's headers (the ones the Linux build uses) and one library of their code
v=$(dpkg-query -W -f='${Version}' libstb-dev)
if ! built stb "$v"; then
    start_dep stb "$v"
    rm -rf "$prefix/include/stb" && cp -r /usr/include/stb "$prefix/include/stb"
    cat >"$deps/stb.c" <<'EOF'
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
EOF
    logged stb building $CC -O2 -I"$prefix/include" -c "$deps/stb.c" -o "$deps/stb.o"
    rm -f "$prefix/lib/libstb.a"
    logged stb archiving $host-ar rcsD "$prefix/lib/libstb.a" "$deps/stb.o"
    cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
prefix=$prefix
Name: stb
Description: stb single-file libraries
Version: 0.0
Libs: -L\${prefix}/lib -lstb
Cflags: -I\${prefix}/include
EOF
    mark_built stb "$v"
fi

# [SECTION] Dear ImGui: the core and the two back ends, built as Debian builds them (stb from stb)
v=1.86+ds-1
if ! built imgui $v; then
    start_dep imgui $v
    fetch_source imgui $v
    src=$deps/src/imgui
    obj=$deps/build/imgui
    rm -rf "$obj" && mkdir -p "$obj"
    imgui_objects() {
        printf '%s\n' imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
            backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp |
            xargs -P "$jobs" -I{} sh -c '$0 -O2 -std=c++17 -I"$1" -I"$2/include" -I"$2/include/SDL2" \
                -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION -DIMGUI_STB_RECT_PACK_FILENAME="<stb/stb_rect_pack.h>" \
                -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION -DIMGUI_STB_TRUETYPE_FILENAME="<stb/stb_truetype.h>" \
                -c "$1/{}" -o "$3/$(basename {} .cpp).o"' "$CXX" "$src" "$prefix" "$obj"
    }
    logged imgui building imgui_objects
    rm -f "$prefix/lib/libimgui.a"
    logged imgui archiving $host-ar rcsD "$prefix/lib/libimgui.a" "$obj"/*.o
    rm -rf "$prefix/include/imgui" && mkdir -p "$prefix/include/imgui/backends"
    cp "$src"/*.h "$prefix/include/imgui/"
    cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3.h \
        "$src"/backends/imgui_impl_opengl3_loader.h "$prefix/include/imgui/backends/"
    cat >"$prefix/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include/imgui
Name: imgui
Description: Dear ImGui with its SDL 2 and OpenGL 3 back ends
Version: 1.86
Requires: stb
Libs: -L\${prefix}/lib -limgui
Cflags: -I\${includedir}
EOF
    mark_built imgui $v
fi

# [SECTION] libzip: static, zlib only (no encryption, no other compressors, no tools or docs)
v=1.7.3-1
if ! built libzip $v; then
    start_dep libzip $v
    fetch_source libzip $v
    cmake_dep libzip "$deps/src/libzip" -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF
    # A static library on Windows: the users must not declare its functions as DLL imports.
    cat >"$prefix/lib/pkgconfig/libzip.pc" <<EOF
prefix=$prefix
Name: libzip
Description: library for handling zip archives
Version: 1.7.3
Libs: -L\${prefix}/lib -lzip -lz -ladvapi32
Cflags: -I\${prefix}/include -DZIP_STATIC
EOF
    mark_built libzip $v
fi

# [SECTION] GoogleTest (with GoogleMock), static
v=1.12.1-0.2
if ! built googletest $v; then
    start_dep googletest $v
    fetch_source googletest $v
    cmake_dep googletest "$deps/src/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_build_tests=OFF
    mark_built googletest $v
fi

# [SECTION] Nestopia's libretro core, built by its own Makefile as Debian's package is, with the
# C++ runtime and winpthread linked in (the DLL then needs no DLL but Windows' own), stripped
nestopia_version=1.52.0+20230102.gitcb1e24e-1
nestopia_make=(platform=win "CC=$CC" "CXX=$CXX"
               "SHARED=-shared -static -Wl,-no-undefined -Wl,-version-script=link.T -Wl,--no-insert-timestamp")
nestopia_dll=$prefix/bin/nestopia_libretro.dll
if ! built nestopia "$nestopia_version ${nestopia_make[*]}"; then
    start_dep nestopia $nestopia_version
    fetch_source libretro-nestopia $nestopia_version
    rm -rf "$deps/build/nestopia" && cp -r "$deps/src/libretro-nestopia" "$deps/build/nestopia"
    logged nestopia building make -C "$deps/build/nestopia/libretro" -j"$jobs" "${nestopia_make[@]}"
    mkdir -p "$prefix/bin"
    logged nestopia stripping env SOURCE_DATE_EPOCH="$epoch" $host-strip -o "$nestopia_dll" \
        "$deps/build/nestopia/libretro/nestopia_libretro.dll"
    imports=$($host-objdump -p "$nestopia_dll" | awk '/DLL Name:/ {print tolower($3)}' | sort | tr '\n' ' ')
    if [ "$imports" != "kernel32.dll msvcrt.dll " ]; then
        echo "windows: nestopia: the DLL imports $imports(only kernel32.dll and msvcrt.dll belong there)" >&2
        exit 1
    fi
    mark_built nestopia "$nestopia_version ${nestopia_make[*]}"
fi

# [SECTION] The build-time tools, built for this machine
echo "windows: building the build-time tools natively"
env -u CC -u CXX cmake -S . -B "$out/host" -G Ninja -DVIGIL_TESTS=OFF -DVIGIL_BENCH=OFF >/dev/null
env -u CC -u CXX cmake --build "$out/host" -j"$jobs" --target vigil_build_tools >/dev/null

# [SECTION] The cross build
echo "windows: cross-building the launcher and the tests"
unset CC CXX
# The product's data folder: -DVIGIL_PRODUCT_DATA=<folder> or the environment variable. The tests
# assume the stand-ins, so a product build makes none. Either way Nestopia goes beside the launcher.
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/tools/mingw-w64.cmake" \
    -DVIGIL_WIN_DEPS="$prefix" -DVIGIL_HOST_TOOLS="$out/host/tools" -DVIGIL_PRODUCT_DATA="$product" \
    -DVIGIL_NES_CORE="$nestopia_dll" -DVIGIL_WERROR=ON -DVIGIL_TESTS=$tests -DVIGIL_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$jobs"

# [SECTION] The release folder: the programs, the licences, Nestopia's source
rel=$out/release/vigil-of-embers
rm -rf "$out/release" && mkdir -p "$rel"
cp "$out/bin/vigil-of-embers.exe" "$out/bin/nestopia_libretro.dll" "$out/bin/SDL2.dll" "$rel/"
for f in "$rel"/*.exe "$rel"/*.dll; do
    SOURCE_DATE_EPOCH=$epoch $host-strip "$f"
done

src=$deps/src
lic=$rel/licenses
licence() {  # licence FOLDER FILE...
    local folder=$1
    shift
    mkdir -p "$lic/$folder"
    cp "$@" "$lic/$folder/"
}
licence nestopia "$src/libretro-nestopia/COPYING" "$src/libretro-nestopia/debian/copyright" \
    "$src/libretro-nestopia/source/nes_ntsc/license.txt"
licence sdl2 "$src/libsdl2/LICENSE.txt" "$src/libsdl2/debian/copyright"
licence imgui "$src/imgui/LICENSE.txt" "$src/imgui/debian/copyright"
licence libzip "$src/libzip/LICENSE" "$src/libzip/debian/copyright"
licence zlib /usr/share/doc/libz-mingw-w64-dev/copyright
licence stb /usr/share/doc/libstb-dev/copyright
licence mingw-w64 /usr/share/doc/mingw-w64-x86-64-dev/copyright
licence gcc /usr/share/doc/gcc-mingw-w64-base/copyright
licence texts /usr/share/common-licenses/GPL-2 /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/LGPL-2.1
version_of() { dpkg-query -W -f='${Version}' "$1"; }
{
    echo "The third-party parts of this release and their licences: each folder here holds the"
    echo "upstream licence and Debian's copyright file, texts/ the GNU licences they refer to."
    echo
    echo "nestopia_libretro.dll"
    echo "  Nestopia's libretro core $nestopia_version: GPL-2+ (nestopia/COPYING, nestopia/copyright, texts/GPL-2)"
    echo "  nes_ntsc, part of it: LGPL-2.1+ (nestopia/license.txt, texts/LGPL-2.1)"
    echo "  libretro.h, part of it: Expat (nestopia/copyright)"
    echo "  The complete source it is built from, and how: ../source/ (README.txt there)"
    echo "SDL2.dll"
    echo "  SDL $(cut -d' ' -f1 "$deps/sdl2.done"): zlib (sdl2/LICENSE.txt, sdl2/copyright)"
    echo "vigil-of-embers.exe"
    echo "  Dear ImGui $(cat "$deps/imgui.done"): MIT (imgui/LICENSE.txt, imgui/copyright)"
    echo "  libzip $(cat "$deps/libzip.done"): BSD-3-clause (libzip/LICENSE, libzip/copyright)"
    echo "  stb $(cat "$deps/stb.done"): public domain or MIT (stb/copyright)"
    echo "  zlib $(version_of libz-mingw-w64-dev): zlib (zlib/copyright)"
    # The title font is embedded; a product build that brings its own leaves the stand-in out.
    if [ -z "$product" ] || [ ! -f "$product/PlayfairDisplaySC-Regular.ttf" ]; then
        licence ebgaramond /usr/share/doc/fonts-ebgaramond-extra/copyright
        echo "  EB Garamond SC 12, the title font (also drawn into the pictures): SIL OFL 1.1 (ebgaramond/copyright)"
    fi
    echo "All three"
    echo "  mingw-w64 runtime $(version_of mingw-w64-x86-64-dev), with winpthreads in the launcher and"
    echo "  Nestopia: ZPL-2.1, MIT and others (mingw-w64/copyright)"
    echo "  GCC's runtime $(version_of gcc-mingw-w64-base): libgcc, and libstdc++ in the launcher and"
    echo "  Nestopia: GPL-3 with the GCC Runtime Library Exception (gcc/copyright, texts/GPL-3)"
} >"$lic/README.txt"

mkdir -p "$rel/source"
cp "$src/libretro-nestopia.archive"/* "$rel/source/"
{
    echo "Debian's source package of Nestopia's libretro core, version $nestopia_version, as"
    echo "apt-get source libretro-nestopia=$nestopia_version fetches it. nestopia_libretro.dll is built"
    echo "from it with Debian's mingw-w64 cross compiler for 64-bit Windows (POSIX threads):"
    echo
    echo "  dpkg-source -x libretro-nestopia_$nestopia_version.dsc nestopia"
    echo "  cd nestopia/libretro"
    printf '  make'
    printf " '%s'" "${nestopia_make[@]}"
    echo
    echo "  SOURCE_DATE_EPOCH=$epoch $host-strip -o nestopia_libretro.dll.stripped nestopia_libretro.dll"
} >"$rel/source/README.txt"

# [SECTION] The .zip: its entries in name order, one time stamp, fixed modes, no extra fields
find "$rel" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
chmod 755 "$rel"/*.exe "$rel"/*.dll
find "$rel" -exec touch -h -d "@$epoch" {} +
python3 - "$out/release" vigil-of-embers "$epoch" <<'EOF'
import os, sys, time, zipfile
root, top, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip's times begin in 1980
names = sorted(os.path.relpath(os.path.join(d, f), root)
               for d, _, files in os.walk(os.path.join(root, top)) for f in files)
with zipfile.ZipFile(os.path.join(root, top + "-windows.zip"), "w") as z:
    for name in names:
        info = zipfile.ZipInfo(name, stamp)
        info.create_system = 3
        info.external_attr = (0o100755 if name.endswith((".exe", ".dll")) else 0o100644) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(root, name), "rb") as f:
            z.writestr(info, f.read())
EOF
echo "windows: $rel"
echo "windows: $out/release/vigil-of-embers-windows.zip"
