#!/usr/bin/env bash
# Takes the pictures the docs show: builds the program, starts it on a
# scratch copy of the demo root under a virtual X display (Xvfb) with a small
# window manager (twm, for the title bars), lets its streams run, captures
# the windows with their frames, then closes the program with SIGTERM.
# Installs Xvfb, twm with its fonts, the X window tools, xdotool and
# ImageMagick when they are missing.
#   tools/screenshot.sh [OUTPUT]          the main window, default docs/main-window.png
#   tools/screenshot.sh --setup [FOLDER]  stream 1's card setup window and its
#                                         per-word dialog, default docs/screens/
#   tools/screenshot.sh --devices [FOLDER] the bit-sync, IRIG and Wend pages on
#                                         the virtual-card demo, default docs/screens/
set -euo pipefail
cd "$(dirname "$0")/.."
mode=main
if [ "${1:-}" = "--setup" ] || [ "${1:-}" = "--devices" ]; then
    mode=${1#--}
    shift
    output=$(realpath -m "${1:-docs/screens}")
    mkdir -p "$output"
else
    output=$(realpath -m "${1:-docs/main-window.png}")
fi

as_root() {
    if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

if ! command -v xvfb-run >/dev/null || ! command -v import >/dev/null ||
    ! command -v twm >/dev/null || ! command -v xwininfo >/dev/null ||
    ! command -v xdotool >/dev/null ||
    ! dpkg-query -W -f='${Status}' xfonts-base 2>/dev/null | grep -q "install ok installed"; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        xvfb xauth imagemagick twm x11-utils xfonts-base xdotool
fi

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target Orvane Orvane_V732 Tarnix_V732 windrvr6

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
if [ "$mode" = devices ]; then
    cp -r demo-root-virtual-cards/. "$run"
else
    cp -r demo-root/. "$run"
fi

if [ "$mode" = setup ]; then
    # The program restores the setup windows shown at its last close: stream
    # 1's opens at start-up, beside the main window.
    printf '[OPERATIONS]\r\nDisplayLastHwSetup=YES\r\n' >"$run/SYSTEM/OPTIONS/Server8xOptions.Opt"
    printf '[ORVA Position Area OrvaNum_0]\r\nCard 1_ScreenPosX=20\r\nCard 1_ScreenPosY=60\r\nCard 1_WasVisible=YES\r\n' \
        >"$run/SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"
    screen="1024x720x24"
elif [ "$mode" = devices ]; then
    # Streams 3 (the Wend) and 4 (the Pell alone) open their setup windows.
    printf '[OPERATIONS]\r\nDisplayLastHwSetup=YES\r\n' >"$run/SYSTEM/OPTIONS/Server8xOptions.Opt"
    printf '[ORVA Position Area OrvaNum_%d]\r\nCard %d_ScreenPosX=%d\r\nCard %d_ScreenPosY=60\r\nCard %d_WasVisible=YES\r\n' \
        2 3 20 3 3 3 4 800 4 4 \
        >"$run/SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"
    screen="1600x720x24"
else
    screen="1024x400x24"
fi

# twm places windows where they ask (no interactive placement); the frame is
# the window manager's parent of the program's window.
printf '%s\n' 'UsePPosition "on"' RandomPlacement NoGrabServer DecorateTransients 'TitleFont "fixed"' \
    'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' \
    >"$run/twmrc"
xvfb-run -a -s "-screen 0 $screen" bash -c '
    set -e
    LC_ALL=C twm -f "$1/twmrc" 2>/dev/null &
    sleep 1
    cd "$1"
    "$2/build/bin/Orvane" &
    program=$!
    sleep 6
    named() { xwininfo -root -tree | awk -v name="$1" "index(\$0, name) { print \$1; exit }"; }
    if [ "$4" = main ]; then
        window=$(named "\"Orvane Ver")
        import -window "${window:-root}" -frame "$3"
    elif [ "$4" = devices ]; then
        sleep 14  # the virtual cards attach and the streams start
        # The windows stand side by side; a click on a tab shows its page.
        tab() { xdotool mousemove "$1" 111 click 1; sleep 2; }
        shot() { import -window root -crop "735x562+$1+60" "$2"; }
        tab 975
        shot 800 "$3/bitsync-page.png"
        tab 1031
        shot 800 "$3/irig-page.png"
        tab 211
        shot 20 "$3/wend-page.png"
    else
        setup=$(named "Setup :: ")
        import -window "${setup:-root}" -frame "$3/card-setup.png"
        # Focus puts the setup window on its "Load Decom" button; the next
        # button is "Word Attributes".
        xdotool windowfocus --sync "$setup" key Tab space
        sleep 2
        dialog=$(named "\"Adjust Word Length")
        # Word 3, then with Shift word 6: four words selected.
        xdotool mousemove --window "$dialog" 300 70 click 1
        xdotool mousemove --window "$dialog" 540 70 keydown shift click 1 keyup shift
        sleep 1
        import -window "${dialog:-root}" -frame "$3/word-attributes.png"
    fi
    kill -TERM "$program"
    wait "$program"
' _ "$run" "$PWD" "$output" "$mode"
echo "Wrote $output"
