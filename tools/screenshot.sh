#!/usr/bin/env bash
# Takes the picture of the main window that README.md shows: builds the
# program, starts it on a scratch copy of the demo root under a virtual X
# display (Xvfb), lets its streams run, captures the screen cut to the window,
# then closes the program with SIGTERM. Installs Xvfb and ImageMagick when
# they are missing.
#   tools/screenshot.sh [OUTPUT]      default: docs/main-window.png
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/main-window.png}")

as_root() {
    if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

if ! command -v xvfb-run >/dev/null || ! command -v import >/dev/null; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        xvfb xauth imagemagick
fi

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target Orvane Orvane_V732 Tarnix_V732 windrvr6

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cp -r demo-root/. "$run"

# The root window is black and the program's window the only one (no window
# manager, so no title bar): -trim leaves the window.
xvfb-run -a -s "-screen 0 1024x400x24" bash -c '
    cd "$1"
    "$2/build/bin/Orvane" &
    program=$!
    sleep 6
    import -window root -trim +repage "$3"
    kill -TERM "$program"
    wait "$program"
' _ "$run" "$PWD" "$output"
echo "Wrote $output"
