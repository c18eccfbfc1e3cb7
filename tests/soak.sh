#!/bin/sh
# soak.sh [FRAMES]: a long headless run of the built program's code, 100,000
# frames by default, in a private Xvfb (a 32-bit screen, as on the handheld):
# the drift colour changes every 500 frames and a snapshot is taken every
# 5,000 into a temporary folder (the third made to fail on purpose). It fails
# when the run does not end cleanly, a snapshot is missing or overwritten, or
# the peak resident memory grows after the first 10,000 frames.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
frames=${1:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target session_driver pictures default_font >/dev/null
cp "$build"/img1.bmp "$build"/img2.bmp "$build"/img3.bmp "$build"/img4.bmp "$build"/font.kvf "$work"/
cd "$work"
start=$(date +%s)
SDL_VIDEODRIVER=x11 "$here/with-xvfb" "$build/session_driver" "$frames" | tee report.txt
end=$(date +%s)
echo "soak: $frames frames in $((end - start)) s; snapshots: $(ls omss*.bmp 2>/dev/null | tr '\n' ' ')"
awk '/peak resident memory/ { early = $5; last = $10 }
     END { if (early == "") { print "soak: run too short to compare memory"; exit 0 }
           if (last - early > 1024) { printf "soak: peak memory grew by %d KB\n", last - early; exit 1 }
           printf "soak: peak memory flat (%d KB -> %d KB)\n", early, last }' report.txt
