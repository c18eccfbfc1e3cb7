#!/bin/sh
# host_test.sh OMSS FOLDER: the program as a screensaver, drawing into host
# windows of several sizes on a 1280 x 720 display (run it under with-xvfb with
# XVFB_SIZE=1280x720), showing the whole frame (--frame whole; saver_test.sh
# holds the cover a screensaver shows unless told): where the frame lands, its
# scale (exact squares), the black around it, no keys read and no snapshots
# taken, and the end with status 0 when the window is destroyed, on SIGTERM
# and on SIGINT; a window whose size changes. FOLDER holds the pictures.
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
from=$(cd "$2" && pwd)
NAME=host_test
. "$(dirname "$0")/script_lib.sh"
copy_pictures "$from"
cd "$work"

# PNG X Y W H SCALE: the frame at W x H from X, Y, in exact squares of SCALE
# (0: shrunk), and black everywhere else; true when it is, else the reason in $wrong
frame_at() {
    wrong=
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage frame.png
    colours=$(colours frame.png)
    [ "$colours" -gt 50 ] || { wrong="the frame at $2,$3 shows $colours colours, not the effect"; return 1; }
    if [ "$6" -gt 1 ]; then
        convert frame.png -sample "$(($4 / $6))x$(($5 / $6))!" -sample "${4}x${5}!" squares.png
        differ=$(compare -metric AE frame.png squares.png null: 2>&1 || true)
        [ "$differ" = 0 ] || { wrong="not exact $6 x $6 squares ($differ pixels differ)"; return 1; }
    fi
    border=$(convert "$1" -fill black -draw "rectangle $2,$3 $(($2 + $4 - 1)),$(($3 + $5 - 1))" -format '%[max]' info:)
    [ "$border" = 0 ] || { wrong="not black around the frame (brightest $border)"; return 1; }
}
# SHOT X Y W H SCALE: the host window (SHOT "window") or the root window
# shows the frame so, sooner or later: the first frames are the loading notice
window_png() { xwd -silent -id "$window" 2>/dev/null | convert xwd:- shot.png 2>/dev/null; }
root_png() { import -window root shot.png 2>/dev/null; }
shows() {
    "${1}_png" && frame_at shot.png "$2" "$3" "$4" "$5" "$6"
}
frame_shows() {
    poll "$WAIT" shows "$@" || fail "$label: ${wrong:-no picture of the window}"
}
# The frame changes: the program has run a pass since the last shot.
another_frame() {
    cp shot.png before.png
    poll "$WAIT" frame_changed || fail "$label: the frame stopped changing"
}
frame_changed() {
    window_png && [ "$(compare -metric AE before.png shot.png null: 2>&1 || true)" != 0 ]
}

ended() { ! running "$pid"; }
# HOW: ends the run (destroy, TERM or INT) and checks it ends with status 0
end_by() {
    start=$(date +%s%N)
    case $1 in
    destroy) echo destroy >&3 ;;
    *) kill "-$1" "$pid" ;;
    esac
    poll "$WAIT" ended # NOTE: it takes a frame or two
    took=$((($(date +%s%N) - start) / 1000000))
    if running "$pid"; then
        fail "$label: still running $WAIT s after $1"
        kill -KILL "$pid"
    fi
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "$label: exit status $status after $1"
    echo "host_test: $label: ended $took ms after $1"
}

# window size, the frame's x y w h and scale, how the run is started and ended
while read -r size x y w h scale how end; do
    label="$size window ($how)"
    open_host "$size"
    rm -f omss*.bmp
    case $how in
    window-id) "$omss" --window-id "$window" --frame whole >out.txt 2>err.txt & ;;
    root) XSCREENSAVER_WINDOW=$window "$omss" --root --frame whole >out.txt 2>err.txt & ;;
    esac
    pid=$!
    frame_shows window "$x" "$y" "$w" "$h" "$scale"
    xdotool windowfocus "$window" key s key Escape 2>/dev/null || true
    another_frame
    another_frame
    running "$pid" || fail "$label: Escape in the window ended the run"
    [ -z "$(ls omss*.bmp 2>/dev/null)" ] || fail "$label: S took a snapshot"
    end_by "$end"
    [ ! -s err.txt ] || fail "$label: wrote to stderr: $(cat err.txt)"
    close_host
done <<'EOF_SIZES'
1280x720 160 88 960 544 2 window-id destroy
480x272 0 0 480 272 1 window-id TERM
1000x300 260 14 480 272 1 root INT
320x240 0 29 320 181 0 root destroy
200x400 0 143 200 113 0 window-id destroy
EOF_SIZES

# A host window whose size changes: the frame follows it.
label="a window from 1280x720 to 500x400"
open_host 1280x720
"$omss" --window-id "$window" --frame whole >out.txt 2>err.txt &
pid=$!
frame_shows window 160 88 960 544 2
echo "resize 500x400" >&3
frame_shows window 10 64 480 272 1
[ "$(identify -format '%wx%h' shot.png)" = 500x400 ] || fail "$label: the window did not change its size"
end_by destroy
close_host

# xscreensaver's settings preview: the saver's own line, --root and all, with
# --window-id added, which wins over XSCREENSAVER_WINDOW.
label="--root --window-id"
open_host 640x360
XSCREENSAVER_WINDOW=junk "$omss" --root --window-id "$window" --frame whole >out.txt 2>err.txt &
pid=$!
frame_shows window 80 44 480 272 1
end_by destroy
close_host

# An InputOnly window shows nothing: one line saying so, status 1.
open_host --input-only 640x360
status=0
"$omss" --window-id "$window" >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "an InputOnly window: exit status $status, not 1"
grep -q "^omss: window $window (--window-id) is an InputOnly window: it takes input and shows nothing" err.txt &&
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "an InputOnly window: not one line saying so: $(cat err.txt)"
close_host

# --root with no XSCREENSAVER_WINDOW: the root window itself.
label="the root window"
env -u XSCREENSAVER_WINDOW "$omss" --root --frame whole >out.txt 2>err.txt &
pid=$!
frame_shows root 160 88 960 544 2
end_by TERM

# A window that isn't there, or a bad XSCREENSAVER_WINDOW: one line, status 2.
while read -r expect setting args; do
    status=0
    env $setting "$omss" $args >out.txt 2>err.txt || status=$?
    [ "$status" -eq 2 ] || fail "$setting $args: exit status $status, not 2"
    grep -q "$expect" err.txt || fail "$setting $args: stderr does not say \"$expect\": $(cat err.txt)"
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "$setting $args: not one line on stderr"
done <<'EOF_BAD'
there.is.no.window.0x7654321 XSCREENSAVER_WINDOW= --window-id 0x7654321
there.is.no.window.0x7654321.(XSCREENSAVER_WINDOW) XSCREENSAVER_WINDOW=0x7654321 --root
holds."junk",.not.an.X.window XSCREENSAVER_WINDOW=junk --root
EOF_BAD

finish
echo "host_test: ok"
