#!/bin/sh
# display_test.sh OMSS FOLDER: the frame at --scale 2 in a window and with
# --fullscreen on a 1280 x 720 display (run it under with-xvfb with
# XVFB_SIZE=1280x720): the frame's size and place, exact 2 x 2 blocks, black
# borders, the pointer hidden, keys with nothing focused, and the window's
# title naming the last snapshot, saved or not, and keeping the warning
# about pictures that flash. FOLDER holds the pictures.
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
from=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
xhelper=/usr/bin/python3
NAME=display_test
. "$here/script_lib.sh"
copy_pictures "$from"
cd "$work"

# PNG N: each N x N block of the picture is one colour, on the grid from its corner
blocks() {
    size=$(identify -format '%wx%h' "$1")
    w=${size%x*} h=${size#*x}
    convert "$1" -sample "$((w / $2))x$((h / $2))!" -sample "${size}!" "$work/blocks.png"
    differ=$(compare -metric AE "$1" "$work/blocks.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "$1: not whole $2 x $2 blocks ($differ pixels differ)"
    colours=$(identify -format '%k' "$1")
    [ "$colours" -gt 50 ] || fail "$1: $colours colours, not the effect"
}
# NAME TEXT: waits up to 5 s for the window NAME's title to be TEXT
title_becomes() {
    for _ in $(seq 1 50); do
        [ "$(xdotool getwindowname "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "the title is \"$(xdotool getwindowname "$1")\", not \"$2\""
}
# FILE: waits up to 5 s for it to be a whole snapshot
snapshot_appears() {
    for _ in $(seq 1 50); do
        [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq 391734 ] && return 0
        sleep 0.1
    done
    fail "no whole $1"
}
# STATUS: Escape ends the run with it, within 5 s
ends_on_escape() {
    xdotool key Escape
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    status=0
    kill -0 "$pid" 2>/dev/null && { fail "Escape did not end the run"; kill "$pid"; }
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status after Escape"
}

# --scale 2: a 960 x 544 window, the title after each snapshot.
"$omss" --scale 2 >out.txt 2>err.txt &
pid=$!
win=$(timeout 20 xdotool search --sync --name '^omss' | head -n 1) || { fail "no --scale 2 window"; exit 1; }
xdotool windowfocus --sync "$win"
sleep 0.5
xwd -silent -id "$win" | convert xwd:- scaled.png
size=$(identify -format '%wx%h' scaled.png)
[ "$size" = 960x544 ] || fail "--scale 2 gave a window of $size"
blocks scaled.png 2
xdotool key s
snapshot_appears omss1.bmp
title_becomes "$win" "omss: saved omss1.bmp"
ends_on_escape
[ ! -s err.txt ] || fail "--scale 2 wrote to stderr: $(cat err.txt)"

# The same on a disk of 1 MB, in a mount namespace of the test's own, where
# the third snapshot finds no room: the title says so.
if unshare -rm true 2>/dev/null; then
    mkdir small
    unshare -rm sh -c 'mount -t tmpfs -o size=1m omss-small small && exec "$0" --scale 2 --snapshots small' \
        "$omss" >out.txt 2>err.txt &
    pid=$!
    win=$(timeout 20 xdotool search --sync --name '^omss' | head -n 1) || { fail "no window on the small disk"; exit 1; }
    xdotool windowfocus --sync "$win"
    for n in 1 2 3; do
        xdotool key s
        [ "$n" = 3 ] || title_becomes "$win" "omss: saved omss$n.bmp"
    done
    title_becomes "$win" "omss: couldn't save omss3.bmp: the disk is full (No space left on device)"
    ends_on_escape
    grep -q "couldn't save omss3.bmp" err.txt || fail "the full disk's snapshot gave no line on stderr"
else
    echo "display_test: no mount namespace here; the full disk's title is left out"
fi

# Pictures that flash: the warning on stderr and in the title, which keeps it
# after a snapshot's outcome.
mkdir flashing
for n in 1 2 3 4; do convert -size 480x272 xc:'rgb(64,64,64)' -type TrueColor "BMP3:flashing/img$n.bmp"; done
"$omss" --pictures flashing --snapshots flashing >out.txt 2>err.txt &
pid=$!
win=$(timeout 20 xdotool search --sync --name '^omss' | head -n 1) || { fail "no window for pictures that flash"; exit 1; }
# NOTE: the window opens before the pictures are read; the warning comes at the first pass.
poll 60 grep -q "^omss: warning: .*flash" err.txt
warning=$(sed -n 's/^omss: \(warning: .*flash.*photosensitive epilepsy\)$/\1/p' err.txt)
[ -n "$warning" ] || fail "pictures that flash: no warning on stderr, which says \"$(cat err.txt)\""
title_becomes "$win" "omss: $warning"
xdotool windowfocus --sync "$win"
xdotool key s
snapshot_appears flashing/omss1.bmp
title_becomes "$win" "omss: saved omss1.bmp; $warning"
ends_on_escape
[ "$(wc -l <err.txt)" -eq 1 ] || fail "pictures that flash: not one line on stderr: $(cat err.txt)"

# --fullscreen, with nothing focused before it starts and no window manager.
rm -f omss*.bmp
"$xhelper" "$here/xhelper.py" focus none
"$omss" --fullscreen >out.txt 2>err.txt &
pid=$!
timeout 20 xdotool search --sync --name '^omss' >/dev/null || { fail "no --fullscreen window"; exit 1; }
sleep 1
import -window root full.png
[ "$(identify -format '%wx%h' full.png)" = 1280x720 ] || fail "the display is not 1280x720"
# 1280 x 720 holds the frame twice over: 960 x 544 at 160, 88
convert full.png -crop 960x544+160+88 +repage frame.png
blocks frame.png 2
border=$(convert full.png -fill black -draw 'rectangle 160,88 1119,631' -format '%[max]' info:)
[ "$border" = 0 ] || fail "the borders are not black (brightest $border)"
[ "$("$xhelper" "$here/xhelper.py" cursor)" = hidden ] || fail "the pointer shows over the full screen"
xdotool key s
snapshot_appears omss1.bmp
ends_on_escape
[ ! -s err.txt ] || fail "--fullscreen wrote to stderr: $(cat err.txt)"

finish
echo "display_test: ok"
