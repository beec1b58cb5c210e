#!/usr/bin/env bash
# Takes the picture of the main window that README.md shows: builds the
# program, starts it on a scratch copy of the demo root under a virtual X
# display (Xvfb) with a small window manager (twm, for the title bar), lets
# its streams run, captures the window with its frame, then closes the
# program with SIGTERM. Then, on another scratch copy, pictures of stream
# 1's frame dump windows and PCM analysis window as they paint themselves
# (tools/WindowPictures.cpp opens them from the main window's menus).
# Installs Xvfb, twm with its fonts, the X window tools and ImageMagick when
# they are missing.
#   tools/screenshot.sh [OUTPUT [FOLDER]]
#     OUTPUT  the main window, default docs/main-window.png
#     FOLDER  the dump and analysis windows, default docs/screens/
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/main-window.png}")
windows=$(realpath -m "${2:-docs/screens}")

as_root() {
    if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

if ! command -v xvfb-run >/dev/null || ! command -v import >/dev/null ||
    ! command -v twm >/dev/null || ! command -v xwininfo >/dev/null ||
    ! dpkg-query -W -f='${Status}' xfonts-base 2>/dev/null | grep -q "install ok installed"; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        xvfb xauth imagemagick twm x11-utils xfonts-base
fi

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target Orvane Orvane_V732 Tarnix_V732 windrvr6 \
    orvane_window_pictures

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cp -r demo-root/. "$run"

# twm places windows where they ask (no interactive placement); the frame is
# the window manager's parent of the program's window.
printf '%s\n' 'UsePPosition "on"' RandomPlacement NoGrabServer 'TitleFont "fixed"' \
    'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' \
    >"$run/twmrc"
xvfb-run -a -s "-screen 0 1024x400x24" bash -c '
    LC_ALL=C twm -f "$1/twmrc" 2>/dev/null &
    sleep 1
    cd "$1"
    "$2/build/bin/Orvane" &
    program=$!
    sleep 6
    window=$(xwininfo -root -tree | awk "/\"Orvane Ver/ { print \$1; exit }")
    import -window "${window:-root}" -frame "$3"
    kill -TERM "$program"
    wait "$program"
' _ "$run" "$PWD" "$output"
echo "Wrote $output"

rm -rf "$run"
mkdir -p "$run" "$windows"
cp -r demo-root/. "$run"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    cd "$1"
    LC_ALL=C "$2/build/bin/orvane_window_pictures" "$3" 5
' _ "$run" "$PWD" "$windows"
