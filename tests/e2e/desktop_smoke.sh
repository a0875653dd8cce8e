#!/bin/sh
# Desktop smoke test: runs the demo game on the desktop backend under Xvfb with
# SDL's X11 driver, checks that its main window appears with the demo's
# caption, takes a screenshot of the screen, and asks the program to close
# from outside, as a session ending does. Then a small game switches to full
# screen and back: its window covers the screen meanwhile and has its own
# size again afterwards. With the menu above the screen, a surface window
# follows the picture when the menu comes down. Under a window manager, a
# surface window stays above the main window that owns it.
#
# Usage: desktop_smoke.sh [build folder]   (default: ../../build from here)
# Needs: Xvfb (xvfb), xwininfo (x11-utils), ps (procps), and xwd (x11-apps) or import
# (imagemagick) for the screenshot. Exits 77 (skipped) when one is missing.
# With xdotool, the window menu's about item is also chosen with the mouse;
# with xdotool, openbox and xprop, the window manager's part runs.
# The screenshot is left in the build folder as desktop_smoke.png (import) or
# desktop_smoke.xwd (xwd).
set -u

# In sanitizer builds: the system's display libraries (D-Bus, X) keep some
# allocations until the process ends; those are not the program's leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
build=$(cd "$build" && pwd) || exit 1
demo=$build/demo/DEMO
cfg=$build/demo/DEMO.cfg

for tool in Xvfb xwininfo iconv; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
if command -v import >/dev/null 2>&1; then
    shot=$build/desktop_smoke.png
elif command -v xwd >/dev/null 2>&1; then
    shot=$build/desktop_smoke.xwd
else
    echo "SKIP: neither import (imagemagick) nor xwd (x11-apps) is installed"
    exit 77
fi
[ -x "$demo" ] || { echo "FAIL: $demo is missing"; exit 1; }
[ -f "$cfg" ] || { echo "FAIL: $cfg is missing"; exit 1; }

# The caption is the first line of the demo's configuration, in Shift-JIS.
caption=$(head -n 1 "$cfg" | tr -d '\r' | iconv -f CP932 -t UTF-8)
[ -n "$caption" ] || { echo "FAIL: no caption in $cfg"; exit 1; }

# Whether a process runs (an ended child the shell has not reaped yet is a
# zombie, which kill -0 would still find).
alive() {
    state=$(ps -o stat= -p "$1" 2>/dev/null)
    [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

work=$(mktemp -d "${TMPDIR:-/tmp}/korva-smoke.XXXXXX")
xvfb_pid=
demo_pid=
wm_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display itself and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
# The number is whole once its line has ended; on a busy machine the server
# may take a moment more before it takes clients.
line_ended() { [ -s "$work/display" ] && [ -z "$(tail -c 1 "$work/display")" ]; }
while ! line_ended && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
line_ended || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
i=0
while ! xwininfo -root >/dev/null 2>&1 && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done

# The player's files go to a fresh folder, never to the user's own.
mkdir -p "$work/data" "$work/locks"
env -u KORVA_PLATFORM SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    KORVA_DATA_DIR="$work/data" KORVA_LOCK_DIR="$work/locks" \
    "$demo" >"$work/demo.log" 2>&1 &
demo_pid=$!

found=
i=0
while [ $i -lt 100 ]; do
    if xwininfo -root -tree 2>/dev/null | grep -F "\"$caption\"" >/dev/null; then
        found=1
        break
    fi
    alive "$demo_pid" || break
    sleep 0.1
    i=$((i + 1))
done
if [ -z "$found" ]; then
    echo "FAIL: no window captioned '$caption' appeared"
    xwininfo -root -tree 2>/dev/null
    cat "$work/demo.log"
    exit 1
fi
echo "window: $(xwininfo -root -tree | grep -F "\"$caption\"" | head -n 1 | sed 's/^ *//')"

# Let it run a moment (the demo shows its title for five seconds), then look
# at the screen.
sleep 1
alive "$demo_pid" || { echo "FAIL: the demo ended by itself"; cat "$work/demo.log"; exit 1; }
case $shot in
*.png) import -window root "$shot" ;;
*) xwd -root -silent -out "$shot" ;;
esac
[ -s "$shot" ] || { echo "FAIL: no screenshot"; exit 1; }
echo "screenshot: $shot"

# A close request from outside ends the program without running the script.
kill -TERM "$demo_pid"
i=0
while alive "$demo_pid" && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
if alive "$demo_pid"; then
    echo "FAIL: the demo did not end within 5 s of the close request"
    exit 1
fi
wait "$demo_pid"
code=$?
demo_pid=
if [ "$code" -ne 0 ]; then
    echo "FAIL: the demo ended with code $code"
    cat "$work/demo.log"
    exit 1
fi

# Full screen and back. The game is 640 x 480 with the menu bar above it; in
# full screen its window is the whole 1024 x 768 screen.
asm=$build/korva-asm
[ -x "$asm" ] || { echo "FAIL: $asm is missing"; exit 1; }
# Makes a 640 x 480 game captioned $1 in folder $2 from the script on
# standard input and starts it on the desktop (its log is $2.log); its
# process id is then in demo_pid.
start_game() {
    mkdir -p "$2"
    cat >"$2/init.kas"
    "$asm" "$2/init.kas" -o "$2/INIT.SO4" || { echo "FAIL: the $1 script did not assemble"; exit 1; }
    printf '%s\n640\n480\n1000\n1000\nINIT.SO4\n\n\n\n\n\n\n\n\n\n\n\n\n\n' "$1" >"$2/GAME.cfg"
    ln -s "$build/korva" "$2/GAME"
    (cd "$2" && exec env -u KORVA_PLATFORM SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        KORVA_DATA_DIR="$work/data" KORVA_LOCK_DIR="$work/locks" ./GAME) >"$2.log" 2>&1 &
    demo_pid=$!
}
# The window's size as "WIDTHxHEIGHT", or nothing while there is none.
size_of() {
    xwininfo -name FULLSCREEN 2>/dev/null |
        awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w) print w "x" h }'
}
# Waits up to 10 s for the window to have the size.
wait_size() {
    i=0
    while [ $i -lt 100 ]; do
        [ "$(size_of)" = "$1" ] && return 0
        alive "$demo_pid" || return 1
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}
start_game FULLSCREEN "$work/fs" <<'SCRIPT'
_wait 6000
_change_display 640, 480, 8, 0, 0
_wait 3000
_restore_display_setting
_wait 3000
_end
SCRIPT
# The menu bar: a click on its popup, then on the about item, opens the about
# box (the window is at its place from start-up: the bar's top-left corner at
# (192, 120) on the 1024 x 768 screen).
if command -v xdotool >/dev/null 2>&1; then
    wait_size 640x499 || { echo "FAIL: no window for the menu"; cat "$work/fs.log"; exit 1; }
    pos=$(xwininfo -name FULLSCREEN | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
    bx=${pos% *}
    by=${pos#* }
    # A loaded machine may not draw the bar in time for the first try.
    opened=
    for attempt in 1 2 3; do
        xdotool mousemove $((bx + 20)) $((by + 9)) click 1
        sleep 0.5
        xdotool mousemove $((bx + 40)) $((by + 30))
        sleep 0.3
        xdotool click 1
        i=0
        while [ $i -lt 15 ]; do
            if xwininfo -root -tree 2>/dev/null | grep -F '"ﾊﾞｰｼﾞｮﾝ情報"' >/dev/null; then
                opened=1
                break
            fi
            sleep 0.1
            i=$((i + 1))
        done
        [ -n "$opened" ] && break
    done
    if [ -z "$opened" ]; then
        echo "FAIL: the menu's about item opened no about box"
        cat "$work/fs.log"
        exit 1
    fi
    echo "menu: the about item opened the about box"
fi
for step in "640x499 windowed" "1024x768 full screen" "640x499 windowed again"; do
    want=${step%% *}
    if ! wait_size "$want"; then
        echo "FAIL: the window is not $want ($step): $(size_of)"
        cat "$work/fs.log"
        exit 1
    fi
    echo "window $step: $want"
done
i=0
while alive "$demo_pid" && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if alive "$demo_pid"; then
    echo "FAIL: the full-screen game did not end by itself"
    exit 1
fi
wait "$demo_pid"
code=$?
demo_pid=
if [ "$code" -ne 0 ]; then
    echo "FAIL: the full-screen game ended with code $code"
    cat "$work/fs.log"
    exit 1
fi

# Full screen with the menu above the screen: the pointer at the top edge
# brings the menu down and the picture shrinks below it; a surface window
# stays where the engine puts it relative to the main window's client area,
# scaled as the picture is. The picture is 640 x 480 at 1.6 (the whole
# screen), and 998 x 749 at (13, 19) with the menu down.
if command -v xdotool >/dev/null 2>&1; then
    start_game FULLMENU "$work/fullmenu" <<'SCRIPT'
_change_display 640, 480, 8, 0, 2
_create_window 1, 1, 100, 60, 64, 48, 0, 0
_cls 0, 249, 1, 0, 0, 64, 48
_wait 120000
_end
SCRIPT
    # Waits up to 10 s for a window captioned FULLMENU with that geometry.
    wait_geometry() {
        i=0
        while [ $i -lt 100 ]; do
            xwininfo -root -tree 2>/dev/null | grep -F '"FULLMENU"' | grep -F " $1 " >/dev/null && return 0
            alive "$demo_pid" || return 1
            sleep 0.1
            i=$((i + 1))
        done
        return 1
    }
    for step in "102x76+160+96 menu above" "99x74+168+82 menu down" "102x76+160+96 menu above again"; do
        case $step in
        *"menu down") xdotool mousemove 500 0 ;;
        *) xdotool mousemove 500 300 ;;
        esac
        want=${step%% *}
        if ! wait_geometry "$want"; then
            echo "FAIL: no surface window at $want (${step#* })"
            xwininfo -root -tree 2>/dev/null | grep -F '"FULLMENU"'
            cat "$work/fullmenu.log"
            exit 1
        fi
        echo "surface window, ${step#* }: $want"
    done
    kill -TERM "$demo_pid"
    wait "$demo_pid"
    demo_pid=
fi

# Under a window manager (openbox, when installed): a click on the main
# window raises it, and a surface window, which the main window owns, stays
# above it; full screen covers the whole screen, the frame taken away, kept
# above the other windows until the way back. Last,
# since the manager's frames move every window.
if command -v xdotool >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1 &&
    command -v xprop >/dev/null 2>&1; then
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    i=0
    while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -F 'window id' >/dev/null &&
        [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    start_game OWNED "$work/owned" <<'SCRIPT'
_create_window 1, 1, 100, 60, 64, 48, 0, 0
_cls 0, 249, 1, 0, 0, 64, 48
_wait_click 0
_change_display 640, 480, 8, 0, 0
_wait_click 0
_restore_display_setting
_wait 120000
_end
SCRIPT
    # The window of that width captioned OWNED, and its frame: the ancestor
    # that is a child of the root window.
    window_of() {
        for w in $(xdotool search --name '^OWNED$' 2>/dev/null); do
            xwininfo -id "$w" 2>/dev/null | grep -q "Width: $1\$" && { echo "$w"; return; }
        done
    }
    frame_of() {
        w=$1
        root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
        while :; do
            parent=$(xwininfo -id "$w" -tree | awk '/Parent window id:/ { print $4 }')
            [ -z "$parent" ] || [ $((parent)) -eq $((root)) ] && break
            w=$parent
        done
        printf '%d\n' "$w"
    }
    # The place of a frame in the stacking order (xwininfo lists the top first).
    stack_place() {
        xwininfo -root -children | awk '/^ +0x/ { print $1 }' | while read -r c; do printf '%d\n' "$c"; done |
            grep -n -x "$1" | cut -d: -f1
    }
    main= sub=
    i=0
    while { [ -z "$main" ] || [ -z "$sub" ]; } && [ $i -lt 100 ]; do
        alive "$demo_pid" || break
        main=$(window_of 640)
        sub=$(window_of 64)
        sleep 0.1
        i=$((i + 1))
    done
    if [ -z "$main" ] || [ -z "$sub" ]; then
        echo "FAIL: the owned game's windows did not appear"
        cat "$work/owned.log"
        exit 1
    fi
    sleep 1
    pos=$(xwininfo -id "$main" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
    xdotool mousemove $((${pos% *} + 500)) $((${pos#* } + 400)) click 1
    above=
    i=0
    while [ $i -lt 20 ]; do
        sleep 0.1
        i=$((i + 1))
        m=$(stack_place "$(frame_of "$main")")
        s=$(stack_place "$(frame_of "$sub")")
        [ -n "$m" ] && [ -n "$s" ] && [ "$s" -lt "$m" ] && above=1 || above=
    done
    if [ -z "$above" ]; then
        echo "FAIL: the surface window went behind the main window after a click on it"
        xwininfo -root -children
        exit 1
    fi
    echo "window manager: the surface window stays above the main window"
    # The click also took the game to full screen: the window covers the
    # screen from its corner, frame or not.
    i=0
    while [ $i -lt 100 ]; do
        geometry=$(xwininfo -id "$main" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h "+" x "+" y }')
        [ "$geometry" = "1024x768+0+0" ] && break
        sleep 0.1
        i=$((i + 1))
    done
    if [ "$geometry" != "1024x768+0+0" ]; then
        echo "FAIL: under the window manager the full-screen window is $geometry"
        exit 1
    fi
    echo "window manager: full screen covers the screen"
    # Kept above the other windows in full screen, and the surface window it
    # owns with it; let go again on the way back.
    kept_above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -F _NET_WM_STATE_ABOVE >/dev/null; }
    i=0
    while ! { kept_above "$main" && kept_above "$sub"; } && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if ! kept_above "$main" || ! kept_above "$sub"; then
        echo "FAIL: in full screen the windows are not kept above the others"
        exit 1
    fi
    xdotool mousemove 500 400 click 1
    i=0
    while { kept_above "$main" || kept_above "$sub"; } && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if kept_above "$main" || kept_above "$sub"; then
        echo "FAIL: back from full screen the windows are still kept above the others"
        exit 1
    fi
    echo "window manager: kept above in full screen only"
    kill -TERM "$demo_pid"
    wait "$demo_pid"
    demo_pid=
    kill "$wm_pid" 2>/dev/null
    wm_pid=
fi
echo "PASS"
