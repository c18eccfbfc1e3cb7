#!/bin/sh
# window_test.sh OMSS FOLDER: the built program in a real X window (run it
# under with-xvfb). FOLDER holds the pictures (and font) the build made.
# Keys reach the window only while it has the focus: there is no window manager.
# Ten presses of S while the pointer moves over the window at a mouse's rate
# (500 motions a second, through XTEST) give ten snapshots.
set -eu
omss=$1
from=$2
here=$(cd "$(dirname "$0")" && pwd)
NAME=window_test
. "$here/script_lib.sh"
fail() { # here a failure ends the test: each step needs the one before
    echo "window_test: $*" >&2
    [ -f "$work/err.txt" ] && sed 's/^/  omss stderr: /' "$work/err.txt" >&2
    exit 1
}

cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$work"/
[ -f "$from/font.kvf" ] && cp "$from/font.kvf" "$work"/
cd "$work"
"$omss" >out.txt 2>err.txt &
pid=$!

win=$(timeout 60 xdotool search --sync --onlyvisible --name '^omss$' | head -n 1) || fail "no omss window appeared"
xdotool windowfocus --sync "$win"

shot() { xwd -silent -id "$win" 2>/dev/null | convert xwd:- "$1" 2>/dev/null; }
# the window shows a frame that differs from first.png in more than 10,000 pixels
moved_on() {
    shot second.png || return 1
    changed=$(compare -metric AE first.png second.png null: 2>&1 >/dev/null || true)
    [ "${changed%% *}" -gt 10000 ] 2>/dev/null
}
# PNG: waits for frames to change from it: the program has run on since
runs_on() {
    cp "$1" first.png
    poll "$WAIT" moved_on
}
shot first.png
size=$(identify -format '%wx%h' first.png)
[ "$size" = 480x272 ] || fail "the window is $size, not 480x272"
runs_on first.png || fail "frames did not change (pixels differing: $changed)"

xdotool key t key o key x
runs_on second.png && running "$pid" || fail "the program ended on a colour key"

xdotool key s
complete() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq 391734 ]; }
poll "$WAIT" complete omss1.bmp ||
    fail "S wrote no complete omss1.bmp ($(stat -c %s omss1.bmp 2>/dev/null || echo no) bytes, not 391734)"
depth=$(identify -format '%[bit-depth]x%[channels] %wx%h' omss1.bmp)
case "$depth" in
8xsrgb*" 480x272" | 8xrgb*" 480x272") ;;
*) fail "omss1.bmp is not a 24-bit 480x272 BMP: $depth" ;;
esac
[ ! -f omss2.bmp ] || fail "one press of S wrote more than one file"

# A busy pointer: 3 s of motion first, then ten presses a quarter of a second
# apart while it goes on. NOTE: the effect takes one event a pass; SDL's queue
# holds 128, which motion alone would keep full.
/usr/bin/python3 "$here/xhelper.py" busy "$win" 500 6 s 10 3 0.25 >busy.txt ||
    fail "the pointer's motion could not be sent: $(cat busy.txt)"
poll "$WAIT" complete omss11.bmp || true
runs_on second.png || true # a press still waiting would have its pass by now
saved=$(ls omss*.bmp | wc -l)
[ "$saved" -eq 11 ] || fail "ten presses of S under a busy pointer saved $((saved - 1)) snapshots ($(cat busy.txt))"

xdotool key Escape
ended() { ! running "$pid"; }
poll "$WAIT" ended || fail "Escape did not end the run"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ ! -s err.txt ] || fail "the run wrote to stderr"
echo "window_test: ok"
