#!/usr/bin/env bash
# End to end, the Windows release under Wine on an X display of this script's own (so no other
# test's window takes the focus from the keys it sends). Run by tools/windows-test.sh, which
# provides WINEPREFIX. The release is the one from its .zip, unpacked:
#   - the zip holds the release folder whole, and every third-party part has its licence text;
#   - the resources in the executable: icon group (16 to 256 pixels, seven sizes), version
#     record, manifest;
#   - only system DLLs and SDL2.dll imported, Nestopia's core only KERNEL32 and msvcrt;
#   - a .zip given as the first argument from a folder with spaces and non-ASCII characters
#     installs, with the release itself in such a folder (the core found beside the executable);
#   - the test script's screenshots (card, home, game, pause) at the window's size;
#   - the recorder child writes menu.wav with Nestopia, and the menus then play it;
#   - the open-file dialog opens, is answered through xdotool, and the chosen file installs;
#   - the stand-in game in Nestopia: every button lights its own box; the A count reaches the
#     .srm and is back after a restart and after a reset confirmed with keys; sound in both
#     channels after Start (SDL's disk audio driver);
#   - a SIGKILL during play leaves every saved file whole (its old content or its new one);
#   - without OpenGL 3.2 the failure box shows and the exit code is 1.
# usage: tests/windows/e2e.sh <cross build folder>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?}"
export WINEDEBUG=${WINEDEBUG:--all} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
xvfb=
cleanup() {
    /usr/lib/wine/wineserver -k 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

pass() { echo "PASS: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
not() { ! "$@"; }
shots_py() { python3 "$here/shots.py" "$@"; }

# The X display of our own: Xvfb writes its number once it accepts connections; no key repeat.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -r 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    exit 1
fi
export DISPLAY=:$(head -n1 "$work/display")
/usr/lib/wine/wineserver -k 2>/dev/null  # a server left on another display would keep it
"$wine" wineboot --init >/dev/null 2>&1

winpath() { printf 'Z:%s' "${1//\//\\}"; }
wait_for() {  # wait_for SECONDS COMMAND...: true once the command succeeds
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.5
    done
}
bmp_size() { od -An -tu4 -j18 -N8 "$1" | awk '{print $1 "x" ($2 < 2147483648 ? $2 : 4294967296 - $2)}'; }
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v -x Public | head -n1)
pref=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/TERVIK/The\ Vigil\ of\ Embers
reset_prefs() { rm -rf "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/TERVIK"; }

# The launcher from its folder ($app) with the test mode's script; more arguments go to the exe.
run_launcher() {  # run_launcher SCRIPT SHOTS-FOLDER [ARG]
    local script=$1 shots=$2
    shift 2
    mkdir -p "$shots"
    VIGIL_TESTE=1 VIGIL_ROTEIRO="$script" VIGIL_SAIDA="$(winpath "$shots")" \
        timeout 120 "$wine" "$app/vigil-of-embers.exe" "$@" >/dev/null 2>&1
}
# The launcher's window on our display, given the focus.
launcher_window() {
    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morrowgate III - The Vigil of Embers$' 2>/dev/null | head -n1)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null && echo "$window"
}

# [SECTION] The release as its .zip holds it, and the licences of its parts
app="$work/Jogo com espaços çãõ ✓"
mkdir -p "$app"
(cd "$app" && cmake -E tar xf "$build/release/vigil-of-embers-windows.zip")
app=$app/vigil-of-embers
release=$build/release/vigil-of-embers
check "the zip unpacks to the release folder, file for file" diff -r "$release" "$app"

# licences_complete FOLDER: every third-party part found in the programs (by a text it leaves in
# them) has its licence file, holding that licence's words and named in the index, and the source
# archive Nestopia is built from is there whole (the sums its .dsc lists).
licences_complete() {
    local dir=$1 ok=0 program marker file words
    while IFS='|' read -r program marker file words; do
        [ -z "$program" ] && continue
        local found=
        for f in "$dir"/$program; do grep -a -q -- "$marker" "$f" && found=$f; done
        [ -z "$found" ] && continue
        if ! grep -q -- "$words" "$dir/licenses/$file" 2>/dev/null; then
            echo "  ${found##*/} holds \"$marker\", but licenses/$file with \"$words\" is missing"
            ok=1
        elif ! grep -q -F -- "$file" "$dir/licenses/README.txt"; then
            echo "  licenses/README.txt does not name licenses/$file"
            ok=1
        fi
    done <<'EOF'
nestopia_libretro.dll|Nestopia|nestopia/COPYING|GNU GENERAL PUBLIC LICENSE
nestopia_libretro.dll|nes_ntsc|nestopia/license.txt|GNU LESSER GENERAL PUBLIC LICENSE
nestopia_libretro.dll|RetroArch|nestopia/copyright|Permission is hereby granted
nestopia_libretro.dll|Nestopia|texts/GPL-2|Version 2, June 1991
nestopia_libretro.dll|nes_ntsc|texts/LGPL-2.1|Version 2.1, February 1999
SDL2.dll|SDL_Init|sdl2/LICENSE.txt|Sam Lantinga
vigil-of-embers.exe|Dear ImGui|imgui/LICENSE.txt|Omar Cornut
vigil-of-embers.exe|Not a zip archive|libzip/LICENSE|Dieter Baron
vigil-of-embers.exe|Mark Adler|zlib/copyright|Jean-loup Gailly
vigil-of-embers.exe|stb_image|stb/copyright|Sean Barrett
vigil-of-embers.exe|EB Garamond|ebgaramond/copyright|SIL OPEN FONT LICENSE
*.*|Mingw-w64 runtime failure|mingw-w64/copyright|mingw-w64
*.*|winpthread|mingw-w64/copyright|winpthreads
*.*|GCC: (GNU)|gcc/copyright|GCC RUNTIME LIBRARY EXCEPTION
*.*|GCC: (GNU)|texts/GPL-3|Version 3, 29 June 2007
EOF
    local dsc
    dsc=$(ls "$dir"/source/*.dsc 2>/dev/null | head -n1)
    if [ -z "$dsc" ]; then
        echo "  no Debian source package in source/"
        ok=1
    else
        local sum size name
        while read -r sum size name; do
            if [ "$(sha256sum <"$dir/source/$name" 2>/dev/null | cut -d' ' -f1)" != "$sum" ]; then
                echo "  source/$name is not the file the .dsc names"
                ok=1
            fi
        done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
    fi
    return $ok
}
check "every third-party part of the release has its licence text, and Nestopia its source" licences_complete "$app"
# The check itself, on copies that lack a licence or hold a damaged source archive.
cp -r "$app" "$work/no-zlib" && rm "$work/no-zlib/licenses/zlib/copyright"
check "the licence check fails without zlib's licence" not licences_complete "$work/no-zlib"
cp -r "$app" "$work/torn-source" && truncate -s 1000 "$work/torn-source"/source/*.orig.tar.xz
check "the licence check fails on a cut source archive" not licences_complete "$work/torn-source"
rm -rf "$work/no-zlib" "$work/torn-source"

# [SECTION] The executable's resources and imports
x86_64-w64-mingw32-windres -i "$app/vigil-of-embers.exe" -O rc >"$work/res.rc" 2>/dev/null
icon_sizes=$(sed -n '/RT_GROUP_ICON/,/^END/p' "$work/res.rc" | grep -o '"\\[0-9]*' | tr -d '"\\' | tr '\n' ' ')
check "icon group 1 holds 16, 24, 32, 48, 64, 128 and 256 pixels (it holds ${icon_sizes:-none})" \
    [ "$icon_sizes" = "020 030 040 060 100 200 000 " ]
check "icon group is resource 1" grep -q '^1 14 /\* RT_GROUP_ICON' "$work/res.rc"
check "version record in Portuguese (Brazil), Unicode" grep -q 'BLOCK "041604B0"' "$work/res.rc"
check "version record names the product" grep -q 'VALUE "ProductName", "Morrowgate III - The Vigil of Embers"' "$work/res.rc"
check "manifest: per-monitor DPI awareness" grep -q 'PerMonitorV2' "$work/res.rc"
check "manifest: UTF-8 code page" grep -q 'activeCodePage.*UTF-8' "$work/res.rc"
check "manifest: assembly identity" grep -q 'TERVIK.VigilOfEmbers' "$work/res.rc"
allowed='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|msvcrt|imm32|setupapi|version|winmm|comdlg32|uuid|shlwapi|sdl2)\.dll$'
for f in vigil-of-embers.exe nestopia_libretro.dll SDL2.dll; do
    bad=$(x86_64-w64-mingw32-objdump -p "$app/$f" | awk '/DLL Name:/ {print tolower($3)}' | grep -Ev "$allowed" || true)
    check "$f imports only system DLLs and SDL2.dll${bad:+ (not: $bad)}" [ -z "$bad" ]
done
imports=$(x86_64-w64-mingw32-objdump -p "$app/nestopia_libretro.dll" | awk '/DLL Name:/ {print tolower($3)}' | sort | tr '\n' ' ')
check "Nestopia's core imports only KERNEL32 and msvcrt (it imports $imports)" [ "$imports" = "kernel32.dll msvcrt.dll " ]

# [SECTION] Install from a .zip given as the first argument; screenshots; the core beside the exe
romdir="$work/Minhas ROMs (cópia) ção"
mkdir -p "$romdir"
cp "$build/assets/standin-base.nes" "$romdir/o jogo base.nes"
(cd "$romdir" && cmake -E tar cf "minha rom ç.zip" --format=zip "o jogo base.nes")
reset_prefs
shots=$work/shots1
run_launcher "2:shot=card;150:shot=home;151:play;230:shot=game;231:pause;240:shot=pause;250:quit" "$shots" \
    "$(winpath "$romdir/minha rom ç.zip")"
check "the first run exits normally" [ $? -eq 0 ]
check "the .zip given as the first argument installed the game" cmp -s "$pref/The Vigil of Embers.nes" "$build/assets/standin-game.nes"
for s in card home game pause; do
    size=$( [ -f "$shots/$s.bmp" ] && bmp_size "$shots/$s.bmp")
    check "screenshot $s at the window's size, 980x800 (it is ${size:-missing})" [ "$size" = "980x800" ]
done
check "the game screen shows the core's picture (differs from home)" bash -c "[ -f '$shots/game.bmp' ] && ! cmp -s '$shots/game.bmp' '$shots/home.bmp'"
check "the pause menu lies over the game (differs from the game)" bash -c "[ -f '$shots/pause.bmp' ] && ! cmp -s '$shots/pause.bmp' '$shots/game.bmp'"
check "settings written under %APPDATA% at exit" test -f "$pref/config.ini"

# The same script with the core taken away: the game cannot start, so no game picture.
nocore="$work/Sem núcleo"
mkdir -p "$nocore"
cp "$app/vigil-of-embers.exe" "$app/SDL2.dll" "$nocore/"
app_saved=$app
app=$nocore
run_launcher "2:play;80:shot=game;90:quit" "$work/shots-nocore"
app=$app_saved
check "without nestopia_libretro.dll beside it the game does not start" \
    bash -c "[ -f '$work/shots-nocore/game.bmp' ] && ! cmp -s '$work/shots-nocore/game.bmp' '$shots/game.bmp'"

# [SECTION] The recorder child (CreateProcessW, paths with spaces) and the title music
# The launcher on home while the recorder child it starts plays the game in Nestopia; once the
# child has ended, the launcher moves its file into place.
VIGIL_TESTE=1 VIGIL_ROTEIRO="100000:quit" timeout 150 "$wine" "$app/vigil-of-embers.exe" >/dev/null 2>&1 &
launcher=$!
check "the recorder child wrote menu.wav" wait_for 120 test -f "$pref/menu.wav"
kill "$launcher" 2>/dev/null
wait "$launcher" 2>/dev/null
check "no recorder output left over" bash -c "! ls '$pref' | grep -q '^menu\.wav\.tmp\.'"
# Nestopia's rate and the embedded script's cut give this size.
size=$(stat -c %s "$pref/menu.wav" 2>/dev/null)
check "menu.wav recorded from Nestopia: 5684000 bytes (it has ${size:-none})" [ "${size:-0}" = 5684000 ]
if [ -f "$pref/menu.wav" ]; then
    # SDL's disk driver writes what the device plays: on home the only stream is the title music.
    rm -f "$work/out.raw"
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$(winpath "$work/out.raw")" run_launcher "300:quit" "$work/shots2"
    heard=$( [ -f "$work/out.raw" ] && od -An -v -tx1 "$work/out.raw" | tr -s ' \n' '\n' | grep -cv '^\(00\|\)$' || echo 0)
    check "the menus play the recorded music ($heard non-zero bytes played)" [ "${heard:-0}" -gt 1000 ]
fi

# [SECTION] The open-file dialog, answered with xdotool (typing an ASCII path: xdotool cannot type
# every character into Wine)
pick="$work/dialog pick/base rom.nes"
mkdir -p "$work/dialog pick"
cp "$build/assets/standin-base.nes" "$pick"
reset_prefs
shots=$work/shots3
VIGIL_TESTE=1 VIGIL_ROTEIRO="5:shot=card" VIGIL_SAIDA="$(winpath "$shots")" \
    timeout 120 "$wine" "$app/vigil-of-embers.exe" >/dev/null 2>&1 &
launcher=$!
mkdir -p "$shots"
wait_for 60 test -s "$shots/card.bmp"
window=$(xdotool search --sync --onlyvisible --name '^Morrowgate III - The Vigil of Embers$' 2>/dev/null | head -n1)
# The "Choose file…" button: the first-run card's crimson button, found in the card's screenshot.
button=$(shots_py button "$shots/card.bmp")
if [ -n "$window" ] && [ -n "$button" ]; then
    # Without a window manager Wine draws the frame inside the X window: the picture (the client
    # area, the size of the screenshot) sits above the bottom border, between the side borders.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    read -r shot_w shot_h <<<"$(bmp_size "$shots/card.bmp" | tr x ' ')"
    border=$(((WIDTH - shot_w) / 2))
    read -r bx by <<<"$button"
    bx=$((bx + border))
    by=$((by + HEIGHT - shot_h - border))
    dialog=
    for attempt in 1 2 3; do  # a click lost on a busy machine is made again (one dialog at a time)
        xdotool mousemove --window "$window" "$bx" "$by"
        sleep 0.2
        xdotool mousedown 1
        sleep 0.1
        xdotool mouseup 1
        dialog=$(timeout 15 xdotool search --sync --onlyvisible --name '^Open$' 2>/dev/null | head -n1)
        [ -n "$dialog" ] && break
    done
    check "the open-file dialog opens" [ -n "$dialog" ]
    if [ -n "$dialog" ]; then
        sleep 1
        # No window manager here: the focus is given straight to the dialog.
        xdotool windowfocus --sync "$dialog" 2>/dev/null
        xdotool type --delay 30 "$(winpath "$pick")"
        xdotool key Return
        check "the file chosen in the dialog installs" wait_for 30 cmp -s "$pref/The Vigil of Embers.nes" "$build/assets/standin-game.nes"
    fi
else
    fail "the first-run card's window and button were found (window '$window', button '$button')"
fi
kill "$launcher" 2>/dev/null
wait "$launcher" 2>/dev/null

# [SECTION] The stand-in game in Nestopia: its buttons, its battery save across a restart and a
# confirmed reset, its sound.
reset_prefs
run_launcher "2:quit" "$work/install" "$(winpath "$romdir/minha rom ç.zip")"
srm=$pref/The\ Vigil\ of\ Embers.srm
count_in() { [ -f "$1" ] && od -An -tu4 -N4 "$1" | tr -d ' '; }
above_hint=730  # the window's rows above the in-game hint
# Each button held for 100 iterations (a few emulator frames however fast the loop turns), a
# screenshot while held and one after its release. The run first waits on home until the in-game
# hint's time is over (home turns at most 250 times a second), so that only the game changes.
shots=$work/buttons
script="5:play;6:home;1500:play;1580:shot=idle"
boxes=("$shots/idle.bmp")
at=1600
for id in 0 8 2 3 4 5 6 7; do  # B, A, Select, Start, Up, Down, Left, Right
    script+=";$at:pad=$((1 << id));$((at + 80)):shot=held$id;$((at + 100)):pad=0;$((at + 180)):shot=free$id"
    boxes+=("$shots/held$id.bmp" "$shots/free$id.bmp")
    at=$((at + 200))
done
run_launcher "$script;$at:quit" "$shots"
check "the button run exits normally" [ $? -eq 0 ]
check "every button lights a box of its own in Nestopia" shots_py boxes "${boxes[@]}"
check "the A press reached the battery save (count $(count_in "$srm"))" [ "$(count_in "$srm")" = 1 ]
counted=$shots/free7.bmp  # the game showing one press
check "the game shows the count (one press differs from none)" \
    test "$(shots_py differ "$shots/idle.bmp" "$counted" $above_hint)" -gt 100

# A restart: the save is read back and shown; Start plays the tune; the reset popup opened by the
# script is confirmed with keys (Right, Right, Return: its Reset button, right of Cancel); the
# tune stops with the reset, the count stays and goes on. This run goes straight to the game (the
# title music plays only on home, and the sound is what is checked): the screenshots are compared
# above the hint's rows. The popup waits at most 250 iterations a second, so the keys land well
# before iteration 2500, and the game then runs for seconds before the end.
shots=$work/restart
mkdir -p "$shots"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$(winpath "$work/reset.raw")" VIGIL_TESTE=1 VIGIL_SAIDA="$(winpath "$shots")" \
    VIGIL_ROTEIRO="5:play;300:shot=restart;350:pad=8;380:pad=0;900:pause;910:reset;960:shot=popup;4000:shot=final;4020:pad=256;4100:pad=0;4200:quit" \
    timeout 120 "$wine" "$app/vigil-of-embers.exe" >/dev/null 2>&1 &
launcher=$!
confirmed=
if wait_for 90 test -s "$shots/popup.bmp" && window=$(launcher_window); then
    sleep 1
    for key in Right Right Return; do
        xdotool keydown "$key" sleep 0.12 keyup "$key" 2>/dev/null
        sleep 1
    done
    confirmed=yes
fi
wait "$launcher"
code=$?
check "the launcher's window took the keys for the reset popup" [ "$confirmed" = yes ]
check "the restart run exits normally (exit code $code)" [ $code -eq 0 ]
check "after a restart the game shows the saved count" \
    test "$(shots_py differ "$shots/restart.bmp" "$counted" $above_hint)" -le 20
check "the reset popup opened over the game" test "$(shots_py differ "$shots/restart.bmp" "$shots/popup.bmp")" -gt 1000
check "after the confirmed reset the game shows the saved count" \
    test "$(shots_py differ "$shots/final.bmp" "$counted" $above_hint)" -le 20
check "the tune played after Start" test "$(shots_py channels "$work/reset.raw" | cut -d' ' -f1)" -gt 12000
check "the tune stopped with the reset (its last half second is silent)" shots_py silent-tail "$work/reset.raw" 0.5
check "the count went on after the reset (count $(count_in "$srm"))" [ "$(count_in "$srm")" = 2 ]

# Sound after Start, in both channels.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$(winpath "$work/sound.raw")" run_launcher "5:play;60:pad=8;90:pad=0;1200:quit" "$work/sound"
read -r left right <<<"$(shots_py channels "$work/sound.raw")"
check "sound after Start in both channels ($left left, $right right non-zero samples)" \
    test "${left:-0}" -gt 24000 -a "${right:-0}" -gt 24000

# [SECTION] A SIGKILL during play leaves every saved file whole: its content from before, or the
# new one (the battery save one A press further)
shots=$work/shots4
saved=("config.ini" "The Vigil of Embers.nes" "original.nes" "The Vigil of Embers.srm")
mkdir -p "$work/before" "$work/new"
for f in "${saved[@]}"; do cp "$pref/$f" "$work/before/$f" && cp "$pref/$f" "$work/new/$f"; done
python3 -c 'import struct, sys
b = bytearray(open(sys.argv[1], "rb").read())
b[0:4] = struct.pack("<I", struct.unpack("<I", b[0:4])[0] + 1)
open(sys.argv[2], "wb").write(b)' "$work/before/The Vigil of Embers.srm" "$work/new/The Vigil of Embers.srm"
# Wine runs the program in the process it starts, so its id is the one the signal goes to.
VIGIL_TESTE=1 VIGIL_ROTEIRO="5:play;100:pad=256;200:pad=0;300:shot=playing" VIGIL_SAIDA="$(winpath "$shots")" \
    "$wine" "$app/vigil-of-embers.exe" >/dev/null 2>&1 &
launcher=$!
mkdir -p "$shots"
wait_for 60 test -s "$shots/playing.bmp"
sleep 1
kill -KILL "$launcher" 2>/dev/null
wait "$launcher" 2>/dev/null
check "the game was running when it was killed" test -s "$shots/playing.bmp"
whole() { [ -f "$1" ] && { cmp -s "$1" "$2" || cmp -s "$1" "$3"; }; }  # whole FILE OLD NEW
for f in "${saved[@]}"; do
    check "$f is whole after the SIGKILL" whole "$pref/$f" "$work/before/$f" "$work/new/$f"
done
# The check itself, on a save cut short as a torn write would leave it.
head -c 4096 "$work/new/The Vigil of Embers.srm" >"$work/torn.srm"
check "the wholeness check refuses a cut save" not whole "$work/torn.srm" "$work/before/The Vigil of Embers.srm" \
    "$work/new/The Vigil of Embers.srm"

# [SECTION] No OpenGL 3.2: the failure box, exit code 1
MESA_GL_VERSION_OVERRIDE=3.0 timeout 120 "$wine" "$app/vigil-of-embers.exe" >/dev/null 2>&1 &
launcher=$!
box=$(timeout 60 xdotool search --sync --onlyvisible --name '^The Vigil of Embers$' 2>/dev/null | head -n1)
check "without OpenGL 3.2 the error box shows" [ -n "$box" ]
[ -n "$box" ] && sleep 1 && xdotool windowfocus --sync "$box" key Return 2>/dev/null
wait "$launcher"
code=$?
check "and the launcher exits with 1 (exit code $code)" [ $code -eq 1 ]

echo "windows e2e: $failures failure(s)"
[ "$failures" -eq 0 ]
