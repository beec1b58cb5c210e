#!/usr/bin/env bash
# Takes the pictures of the program's windows: builds the program, starts it
# on a scratch copy of a demo root under a virtual X display (Xvfb) with a
# small window manager (twm, for the title bar), lets its streams run,
# captures a window with its frame, then closes the program with SIGTERM.
# Installs Xvfb, twm with its fonts, the X window tools, xdotool and
# ImageMagick when they are missing.
#   tools/screenshot.sh [OUTPUT]   the main window (README.md), default docs/main-window.png
#   tools/screenshot.sh --screens  the monitor windows, into docs/screens/:
#                                  stream-status.png (View > View Status on the
#                                  virtual cards), bert.png and bert-large.png
#                                  (the BERT window, opened at start by the
#                                  options, a pattern with known errors),
#                                  card-setup.png (stream 1's card setup window,
#                                  restored at start) and word-attributes.png
#                                  (its per-word dialog, four words selected),
#                                  simulator-page.png (its "Simulator" page),
#                                  tarn-setup.png (stream 1's Tarn window on
#                                  the virtual cards, the same window's
#                                  "Bitsync" tab),
#                                  bitsync-page.png, irig-page.png (stream 4's
#                                  card setup window on the virtual cards, a tab
#                                  clicked) and wend-page.png (stream 3's),
#                                  serial-dump.png, fpi-dump.png and
#                                  pcm-analysis.png (stream 1's dump and analysis
#                                  windows as they paint themselves)
set -euo pipefail
cd "$(dirname "$0")/.."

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
cmake --build build -j "$(nproc)" --target Orvane Orvane_V732 Tarnix_V732 windrvr6 \
    orvane_window_pictures

# capture DEMO SECONDS TITLE OUTPUT [ACTION]: runs the program in a copy of
# DEMO (with the files of $extra, a folder laid over it, when set), waits for
# its main window and SECONDS more, runs ACTION (a shell snippet; $main is the main window), waits 2 s more and
# captures the first window whose line in the window tree holds TITLE (a
# leading \" ties it to the title's start).
capture() {
    local demo=$1 seconds=$2 title=$3 output=$4 action=${5:-}
    local run
    run=$(mktemp -d)
    cp -r "$demo"/. "$run"
    if [ -n "${extra:-}" ]; then cp -r "$extra"/. "$run"; fi
    # twm places windows where they ask (no interactive placement); the frame
    # is the window manager's parent of the program's window.
    printf '%s\n' 'UsePPosition "on"' RandomPlacement NoGrabServer DecorateTransients 'TitleFont "fixed"' \
        'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' \
        >"$run/twmrc"
    xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
        LC_ALL=C twm -f "$1/twmrc" 2>/dev/null &
        sleep 1
        cd "$1"
        "$2/build/bin/Orvane" &
        program=$!
        # The start on virtual cards talks to their daughter cards first.
        for attempt in $(seq 120); do
            main=$(xwininfo -root -tree | awk "/\"Orvane Ver/ { print \$1; exit }")
            [ -n "$main" ] && break
            sleep 0.5
        done
        sleep "$3"
        eval "$6"
        sleep 2
        window=$(xwininfo -root -tree | awk -v t="$4" "index(\$0, t) { print \$1; exit }")
        import -window "${window:-root}" -frame "$5"
        kill -TERM "$program"
        wait "$program"
    ' _ "$run" "$PWD" "$seconds" "$title" "$(realpath -m "$output")" "$action"
    rm -rf "$run"
    echo "Wrote $output"
}

if [ "${1:-}" != "--screens" ]; then
    capture demo-root 6 '"Orvane Ver' "${1:-docs/main-window.png}"
    exit 0
fi

mkdir -p docs/screens
extra=$(mktemp -d)
trap 'rm -rf "$extra"' EXIT

# The status window: the first menu clicked open, then four menus to the
# right (View) and its first item.
capture demo-root-virtual-cards 4 '"Orvane Stream Status' docs/screens/stream-status.png \
    'xdotool mousemove --window "$main" 20 10 click 1; sleep 0.5;
     xdotool key Right Right Right Right Return'

# The BERT window, opened at start, reading a pattern with known errors; its
# history running; then the large display from its button.
mkdir -p "$extra/SYSTEM/OPTIONS" "$extra/SYSTEM/HARDWARECONFIGURATION"
printf '[OPERATIONS]\r\nStartOrvaneInBertMode=YES\r\n' >"$extra/SYSTEM/OPTIONS/Server8xOptions.Opt"
printf '[DECOM]\r\nBitRate=1000000\r\nKnownErrorMode=YES\r\n[CURRENT SAMPLE]\r\nAvgPeriodSecs=5\r\n' \
    >"$extra/SYSTEM/HARDWARECONFIGURATION/OrvaBert.Cfg"
capture demo-root-virtual-cards 10 '"Orva BERT' docs/screens/bert.png
# The large display: its button ("Large Display", below the results) at its
# place in the BERT window as the fonts under Xvfb lay it out.
capture demo-root-virtual-cards 10 '"BERT STATUS' docs/screens/bert-large.png \
    'bert=$(xwininfo -root -tree | awk "/\"Orva BERT/ { print \$1; exit }");
     xdotool mousemove --window "$bert" 458 314 click 1'

# Stream 1's card setup window, restored at start-up beside the main window
# as the last close left it; then its per-word dialog: focus puts the window
# on its "Load Decom" button, the next button is "Word Attributes"; word 3,
# then with Shift word 6, four words selected.
rm -rf "${extra:?}"/*
mkdir -p "$extra/SYSTEM/OPTIONS" "$extra/SYSTEM/HARDWARECONFIGURATION"
printf '[OPERATIONS]\r\nDisplayLastHwSetup=YES\r\n' >"$extra/SYSTEM/OPTIONS/Server8xOptions.Opt"
printf '[ORVA Position Area OrvaNum_0]\r\nCard 1_ScreenPosX=20\r\nCard 1_ScreenPosY=60\r\nCard 1_WasVisible=YES\r\n' \
    >"$extra/SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"
capture demo-root 4 "Setup :: " docs/screens/card-setup.png
capture demo-root 4 '"Adjust Word Length' docs/screens/word-attributes.png \
    'setup=$(xwininfo -root -tree | awk "index(\$0, \"Setup :: \") { print \$1; exit }");
     xdotool windowfocus --sync "$setup" key Tab space; sleep 2;
     dialog=$(xwininfo -root -tree | awk "/\"Adjust Word Length/ { print \$1; exit }");
     xdotool mousemove --window "$dialog" 300 70 click 1;
     xdotool mousemove --window "$dialog" 540 70 keydown shift click 1 keyup shift; sleep 1'
# Its simulator page: a click on the second tab.
capture demo-root 4 "Setup :: " docs/screens/simulator-page.png \
    'setup=$(xwininfo -root -tree | awk "index(\$0, \"Setup :: \") { print \$1; exit }");
     xdotool mousemove --window "$setup" 100 32 click 1'

# The same window on the virtual cards: its third tab (Decom, Simulator,
# Bitsync) is the Tarn window; its card answers within a few status ticks.
capture demo-root-virtual-cards 6 "Setup :: " docs/screens/tarn-setup.png \
    'setup=$(xwininfo -root -tree | awk "index(\$0, \"Setup :: \") { print \$1; exit }");
     x=$(xwininfo -id "$setup" | awk "/Absolute upper-left X/ { print \$4 }");
     y=$(xwininfo -id "$setup" | awk "/Absolute upper-left Y/ { print \$4 }");
     xdotool mousemove $((x + 173)) $((y + 31)) click 1; sleep 2'

# The bit-sync and IRIG pages of stream 4 (the Pell alone) and the Wend page
# of stream 3 on the virtual cards: the stream's setup window restored at
# start-up at (20, 60), its tab clicked where the tab bar lays it out.
device_page() {
    local stream=$1 tab_x=$2 output=$3
    rm -rf "${extra:?}"/*
    mkdir -p "$extra/SYSTEM/OPTIONS" "$extra/SYSTEM/HARDWARECONFIGURATION"
    printf '[OPERATIONS]\r\nDisplayLastHwSetup=YES\r\n' >"$extra/SYSTEM/OPTIONS/Server8xOptions.Opt"
    printf '[ORVA Position Area OrvaNum_%d]\r\nCard %d_ScreenPosX=20\r\nCard %d_ScreenPosY=60\r\nCard %d_WasVisible=YES\r\n' \
        $((stream - 1)) "$stream" "$stream" "$stream" >"$extra/SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"
    capture demo-root-virtual-cards 14 "(Stream $stream) Setup :: " "$output" \
        "xdotool mousemove $tab_x 111 click 1"
}
device_page 4 195 docs/screens/bitsync-page.png
device_page 4 251 docs/screens/irig-page.png
device_page 3 211 docs/screens/wend-page.png

# Stream 1's frame dump windows and PCM analysis window as they paint
# themselves: tools/WindowPictures.cpp opens them from the main window's menus.
run=$(mktemp -d)
cp -r demo-root/. "$run"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    cd "$1"
    LC_ALL=C "$2/build/bin/orvane_window_pictures" "$3" 5
' _ "$run" "$PWD" "$(realpath -m docs/screens)"
rm -rf "$run"
