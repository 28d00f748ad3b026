#!/usr/bin/env bash
# Builds the Windows release of the launcher with the mingw-w64 cross compiler:
#   build-win/deps/    cache of the Windows libraries, built from Debian's source packages
#                      (SDL 2, Dear ImGui with its SDL 2 and OpenGL 3 back ends, libzip, GoogleTest,
#                      stb); a later run reuses what is there
#   build-win/host/    a native build of the build-time tools (embedder, stand-in generators)
#   build-win/         the cross build itself (CMake, Ninja)
#   build-win/release/vigil-of-embers/ and build-win/release/vigil-of-embers-windows.zip:
#                      vigil-of-embers.exe, nestopia_libretro.dll (our core) and SDL2.dll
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
fetch_source() {  # fetch_source PACKAGE VERSION -> unpacks into $deps/src/PACKAGE-VERSION
    local pkg=$1 version=$2
    [ -f "$deps/src/$pkg.unpacked" ] && return 0
    if [ ! -d "$apt_dir/lists" ]; then
        mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
        local archive
        archive=$(system_archive)
        if [ -z "$archive" ]; then
            echo "windows: no Debian archive for $release main in the system's apt sources" >&2
            exit 1
        fi
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $release main" \
            >"$apt_dir/sources.list"
        apt-get "${apt_opts[@]}" update -qq
    fi
    local dl=$deps/src/download-$pkg
    rm -rf "$dl" && mkdir -p "$dl"
    (cd "$dl" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg=$version")
    rm -rf "$deps/src/$pkg"
    # apt has checked every file against the archive's signed index.
    dpkg-source -x "$dl"/*.dsc "$deps/src/$pkg" >/dev/null 2>&1
    rm -rf "$dl"
    touch "$deps/src/$pkg.unpacked"
}

cmake_dep() {  # cmake_dep NAME SOURCE-DIR cmake-args...
    local name=$1 src=$2
    shift 2
    rm -rf "$deps/build/$name"
    cmake -S "$src" -B "$deps/build/$name" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
        -DCMAKE_C_COMPILER=$CC -DCMAKE_CXX_COMPILER=$CXX -DCMAKE_RC_COMPILER=$host-windres \
        -DCMAKE_FIND_ROOT_PATH="/usr/$host;$prefix" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
        -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$deps/build/$name" -j"$jobs" >/dev/null
    cmake --install "$deps/build/$name" >/dev/null
}

# [SECTION] SDL 2: one DLL, only what the launcher uses (no renderer, Vulkan, power, tests; the disk audio driver stays for the tests)
if [ ! -f "$deps/sdl2.done" ]; then
    echo "windows: building SDL 2"
    fetch_source libsdl2 2.26.5+dfsg-1
    cmake_dep sdl2 "$deps/src/libsdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        -DSDL_RENDER=OFF -DSDL_VULKAN=OFF -DSDL_POWER=OFF -DSDL_CCACHE=OFF -DSDL_DISKAUDIO=ON \
        -DCMAKE_SHARED_LINKER_FLAGS="-static-libgcc"
    touch "$deps/sdl2.done"
fi

# [SECTION] stb: Debian's headers (the ones the Linux build uses) and one library of their code
if [ ! -f "$deps/stb.done" ]; then
    echo "windows: building stb"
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
    $CC -O2 -I"$prefix/include" -c "$deps/stb.c" -o "$deps/stb.o"
    $host-ar rcs "$prefix/lib/libstb.a" "$deps/stb.o"
    cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
prefix=$prefix
Name: stb
Description: stb single-file libraries
Version: 0.0
Libs: -L\${prefix}/lib -lstb
Cflags: -I\${prefix}/include
EOF
    touch "$deps/stb.done"
fi

# [SECTION] Dear ImGui: the core and the two back ends, built as Debian builds them (stb from stb)
if [ ! -f "$deps/imgui.done" ]; then
    echo "windows: building Dear ImGui"
    fetch_source imgui 1.86+ds-1
    src=$deps/src/imgui
    obj=$deps/build/imgui
    rm -rf "$obj" && mkdir -p "$obj"
    printf '%s\n' imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
        backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp |
        xargs -P "$jobs" -I{} sh -c '$0 -O2 -std=c++17 -I"$1" -I"$2/include" -I"$2/include/SDL2" \
            -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION -DIMGUI_STB_RECT_PACK_FILENAME="<stb/stb_rect_pack.h>" \
            -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION -DIMGUI_STB_TRUETYPE_FILENAME="<stb/stb_truetype.h>" \
            -c "$1/{}" -o "$3/$(basename {} .cpp).o"' "$CXX" "$src" "$prefix" "$obj"
    rm -f "$prefix/lib/libimgui.a"
    $host-ar rcs "$prefix/lib/libimgui.a" "$obj"/*.o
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
    touch "$deps/imgui.done"
fi

# [SECTION] libzip: static, zlib only (no encryption, no other compressors, no tools or docs)
if [ ! -f "$deps/libzip.done" ]; then
    echo "windows: building libzip"
    fetch_source libzip 1.7.3-1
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
    touch "$deps/libzip.done"
fi

# [SECTION] GoogleTest (with GoogleMock), static
if [ ! -f "$deps/googletest.done" ]; then
    echo "windows: building GoogleTest"
    fetch_source googletest 1.12.1-0.2
    cmake_dep googletest "$deps/src/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_build_tests=OFF
    touch "$deps/googletest.done"
fi

# [SECTION] The build-time tools, built for this machine
echo "windows: building the build-time tools natively"
env -u CC -u CXX cmake -S . -B "$out/host" -G Ninja -DVIGIL_TESTS=OFF -DVIGIL_BENCH=OFF >/dev/null
env -u CC -u CXX cmake --build "$out/host" -j"$jobs" --target vigil_build_tools >/dev/null

# [SECTION] The cross build
echo "windows: cross-building the launcher, our core and the tests"
unset CC CXX
# The product's data folder: -DVIGIL_PRODUCT_DATA=<folder> or the environment variable. The tests
# assume the stand-ins, so a product build makes none.
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/tools/mingw-w64.cmake" \
    -DVIGIL_WIN_DEPS="$prefix" -DVIGIL_HOST_TOOLS="$out/host/tools" -DVIGIL_PRODUCT_DATA="$product" \
    -DVIGIL_WERROR=ON -DVIGIL_TESTS=$tests -DVIGIL_BENCH=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$jobs"

# [SECTION] The release folder and its .zip
release=$out/release/vigil-of-embers
rm -rf "$out/release" && mkdir -p "$release"
cp "$out/bin/vigil-of-embers.exe" "$out/bin/nestopia_libretro.dll" "$out/bin/SDL2.dll" "$release/"
$host-strip "$release"/*.exe "$release"/*.dll
(cd "$out/release" && cmake -E tar cf vigil-of-embers-windows.zip --format=zip vigil-of-embers)
echo "windows: $release"
echo "windows: $out/release/vigil-of-embers-windows.zip"
