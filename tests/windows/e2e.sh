#!/usr/bin/env bash
# End to end, the Windows release under Wine on the current X display (run by tools/windows-test.sh,
# which provides WINEPREFIX, DISPLAY and SDL's dummy audio driver):
#   - the resources in the executable: icon group (16, 32, 48, 256), version record, manifest;
#   - only system DLLs and SDL2.dll imported;
#   - a .zip given as the first argument from a folder with spaces and non-ASCII characters
#     installs, with the release itself in such a folder (the core found beside the executable);
#   - the test script's screenshots (card, home, game, pause) at the window's size;
#   - the recorder child writes menu.wav, and the menus then play it;
#   - the open-file dialog opens, is answered through xdotool, and the chosen file installs;
#   - a SIGKILL during play loses no saved file;
#   - without OpenGL 3.2 the failure box shows and the exit code is 1.
# usage: tests/windows/e2e.sh <cross build folder>
set -uo pipefail
build=$(cd "$1" && pwd)
release=$build/release/vigil-of-embers
: "${WINEPREFIX:?}" "${DISPLAY:?}"
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

pass() { echo "PASS: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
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

# [SECTION] The executable's resources and imports
x86_64-w64-mingw32-windres -i "$release/vigil-of-embers.exe" -O rc >"$work/res.rc" 2>/dev/null
icon_sizes=$(sed -n '/RT_GROUP_ICON/,/^END/p' "$work/res.rc" | grep -o '"\\[0-9]*' | tr -d '"\\' | tr '\n' ' ')
check "icon group 1 holds 16, 32, 48 and 256 pixels" [ "$icon_sizes" = "020 040 060 000 " ]
check "icon group is resource 1" grep -q '^1 14 /\* RT_GROUP_ICON' "$work/res.rc"
check "version record in Portuguese (Brazil), Unicode" grep -q 'BLOCK "041604B0"' "$work/res.rc"
check "version record names the product" grep -q 'VALUE "ProductName", "Morrowgate III - The Vigil of Embers"' "$work/res.rc"
check "manifest: per-monitor DPI awareness" grep -q 'PerMonitorV2' "$work/res.rc"
check "manifest: UTF-8 code page" grep -q 'activeCodePage.*UTF-8' "$work/res.rc"
check "manifest: assembly identity" grep -q 'TERVIK.VigilOfEmbers' "$work/res.rc"
allowed='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|msvcrt|imm32|setupapi|version|winmm|comdlg32|uuid|shlwapi|sdl2)\.dll$'
for f in vigil-of-embers.exe nestopia_libretro.dll SDL2.dll; do
    bad=$(x86_64-w64-mingw32-objdump -p "$release/$f" | awk '/DLL Name:/ {print tolower($3)}' | grep -Ev "$allowed" || true)
    check "$f imports only system DLLs and SDL2.dll${bad:+ (not: $bad)}" [ -z "$bad" ]
done

# [SECTION] Install from a .zip given as the first argument; screenshots; the core beside the exe
app="$work/Jogo com espaços çãõ ✓"
romdir="$work/Minhas ROMs (cópia) ção"
mkdir -p "$app" "$romdir"
cp "$release"/* "$app/"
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
cp "$release/vigil-of-embers.exe" "$release/SDL2.dll" "$nocore/"
app_saved=$app
app=$nocore
run_launcher "2:play;80:shot=game;90:quit" "$work/shots-nocore"
app=$app_saved
check "without nestopia_libretro.dll beside it the game does not start" \
    bash -c "[ -f '$work/shots-nocore/game.bmp' ] && ! cmp -s '$work/shots-nocore/game.bmp' '$shots/game.bmp'"

# [SECTION] The recorder child (CreateProcessW, paths with spaces) and the title music
check "the recorder child wrote menu.wav" wait_for 90 test -f "$pref/menu.wav"
check "no recorder output left over" bash -c "! ls '$pref' | grep -q '^menu\.wav\.tmp\.'"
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
button=$(python3 - "$shots/card.bmp" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
off, w, h, bpp = struct.unpack_from("<I", data, 10)[0], *struct.unpack_from("<iiH", data, 18)[:2], struct.unpack_from("<H", data, 28)[0]
step, rows = bpp // 8, abs(h)
pitch = (w * step + 3) & ~3
xs, ys = [], []
for y in range(rows):
    row = off + (rows - 1 - y if h > 0 else y) * pitch
    for x in range(0, w, 2):
        b, g, r = data[row + x * step], data[row + x * step + 1], data[row + x * step + 2]
        if abs(r - 204) < 14 and abs(g - 23) < 14 and abs(b - 41) < 14:
            xs.append(x); ys.append(y)
print(f"{(min(xs) + max(xs)) // 2} {(min(ys) + max(ys)) // 2}" if xs else "")
EOF
)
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

# [SECTION] A SIGKILL during play loses no saved file
shots=$work/shots4
run_launcher "5:play;60:pad=256;62:pad=0;64:pad=256;66:pad=0;120:quit" "$shots"  # two A presses, then a normal exit
sum_before=$(cd "$pref" && sha256sum config.ini "The Vigil of Embers.nes" original.nes "The Vigil of Embers.srm" 2>/dev/null)
# Wine runs the program in the process it starts, so its id is the one the signal goes to.
VIGIL_TESTE=1 VIGIL_ROTEIRO="5:play;20:pad=256;22:pad=0;40:shot=playing" VIGIL_SAIDA="$(winpath "$shots")" \
    "$wine" "$app/vigil-of-embers.exe" >/dev/null 2>&1 &
launcher=$!
wait_for 60 test -s "$shots/playing.bmp"
sleep 1
kill -KILL "$launcher" 2>/dev/null
wait "$launcher" 2>/dev/null
sum_after=$(cd "$pref" && sha256sum config.ini "The Vigil of Embers.nes" original.nes "The Vigil of Embers.srm" 2>/dev/null)
check "the game was running when it was killed" test -s "$shots/playing.bmp"
check "every saved file is whole after the SIGKILL" [ -n "$sum_before" ] && [ "$sum_before" = "$sum_after" ]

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
