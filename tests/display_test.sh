#!/bin/sh
# display_test.sh OMSS FOLDER: the frame at --scale 2 in a window and with
# --fullscreen on a 1280 x 720 display (run it under with-xvfb with
# XVFB_SIZE=1280x720): the frame's size and place, exact 2 x 2 squares, black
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

# PNG N: each N x N square of the picture is one colour, on the grid from its corner
squares() {
    size=$(identify -format '%wx%h' "$1")
    w=${size%x*} h=${size#*x}
    convert "$1" -sample "$((w / $2))x$((h / $2))!" -sample "${size}!" "$work/squares.png"
    differ=$(compare -metric AE "$1" "$work/squares.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "$1: not exact $2 x $2 squares ($differ pixels differ)"
}
# PNG: the window's picture, or the frame in the middle of the full screen;
# each true when it shows the effect, more than 50 colours (it shows black
# or the loading notice first)
window_shot() { xwd -silent -id "$win" 2>/dev/null | convert xwd:- "$1" 2>/dev/null && [ "$(colours "$1")" -gt 50 ]; }
frame_shot() {
    import -window root full.png 2>/dev/null && convert full.png -crop 960x544+160+88 +repage "$1" &&
        [ "$(colours "$1")" -gt 50 ]
}
# the window of the run just started, in $win; its keys go to it once it
# shows the effect: a key pressed before the window is mapped, or focused, is
# lost, which a loaded machine or the emulator makes likely
find_window() {
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^omss' | head -n 1) ||
        { fail "no window for $1"; exit 1; }
    xdotool windowfocus --sync "$win"
    poll "$WAIT" window_shot started.png || fail "$1: the window never showed the effect"
}
title_is() { [ "$(xdotool getwindowname "$1")" = "$2" ]; }
# NAME TEXT: waits for the window NAME's title to be TEXT
title_becomes() {
    poll "$WAIT" title_is "$1" "$2" || fail "the title is \"$(xdotool getwindowname "$1")\", not \"$2\""
}
complete_snapshot() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq 391734 ]; }
ended() { ! running "$pid"; }
# STATUS: Escape ends the run with it
ends_on_escape() {
    xdotool key Escape
    poll "$WAIT" ended || { fail "Escape did not end the run"; kill "$pid"; }
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status after Escape"
}

# --scale 2: a 960 x 544 window, the title after each snapshot.
"$omss" --scale 2 >out.txt 2>err.txt &
pid=$!
find_window "--scale 2"
poll "$WAIT" window_shot scaled.png || fail "scaled.png: $(colours scaled.png) colours, not the effect"
size=$(identify -format '%wx%h' scaled.png)
[ "$size" = 960x544 ] || fail "--scale 2 gave a window of $size"
squares scaled.png 2
xdotool key s
poll "$WAIT" complete_snapshot omss1.bmp || fail "no complete omss1.bmp"
title_becomes "$win" "omss: saved omss1.bmp"
ends_on_escape
[ ! -s err.txt ] || fail "--scale 2 wrote to stderr: $(cat err.txt)"

# Started in a folder deleted before it: S saves nowhere else, and says so.
rm -f omss*.bmp
mkdir gone
(cd gone && rmdir ../gone && exec "$omss" --pictures "$work") >out.txt 2>err.txt &
pid=$!
find_window "a deleted folder"
xdotool key s
why="couldn't save omss1.bmp in the working directory: it, or its folder, is missing (No such file or directory)"
title_becomes "$win" "omss: $why"
ends_on_escape
# (the cross build's emulator is started by a shell, which says it can't tell its folder)
[ "$(grep '^omss' err.txt)" = "omss: $why" ] || fail "the deleted folder's snapshot: stderr says \"$(cat err.txt)\""
[ ! -e omss1.bmp ] || fail "the deleted folder's snapshot went into the pictures' folder"

# A folder made unwritable after a snapshot was saved in it: the title says
# the next one failed. As a user other than root, whom no permission stops.
chmod 755 "$work"
mkdir shots
as_user=
if [ "$(id -u)" -eq 0 ]; then
    as_user="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
    chown nobody shots
fi
if $as_user "$omss" --help >/dev/null 2>&1; then
    $as_user "$omss" --snapshots shots >out.txt 2>err.txt &
    pid=$!
    find_window "an unwritable folder"
    xdotool key s
    title_becomes "$win" "omss: saved omss1.bmp"
    chmod 600 shots
    xdotool key s
    why="couldn't save omss2.bmp in $work/shots: not allowed (Permission denied)"
    title_becomes "$win" "omss: $why"
    ends_on_escape
    [ "$(cat err.txt)" = "omss: $why" ] || fail "the unwritable folder's snapshot: stderr says \"$(cat err.txt)\""
else
    echo "display_test: ${as_user:-this user} can't run $omss here; the unwritable folder's title is left out"
fi

# The same on a disk of 1 MB, in a mount namespace of the test's own, where
# the third snapshot finds no room: the title says so.
if unshare -rm true 2>/dev/null; then
    mkdir small
    unshare -rm sh -c 'mount -t tmpfs -o size=1m omss-small small && exec "$0" --scale 2 --snapshots small' \
        "$omss" >out.txt 2>err.txt &
    pid=$!
    find_window "the small disk"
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
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^omss' | head -n 1) || { fail "no window for pictures that flash"; exit 1; }
xdotool windowfocus --sync "$win"
# NOTE: the window opens before the pictures are read; the warning comes at the first pass.
poll "$WAIT" grep -q "^omss: warning: .*flash" err.txt
warning=$(sed -n 's/^omss: \(warning: .*flash.*photosensitive epilepsy\)$/\1/p' err.txt)
[ -n "$warning" ] || fail "pictures that flash: no warning on stderr, which says \"$(cat err.txt)\""
title_becomes "$win" "omss: $warning"
# Held still behind the warning, white on black, until a key goes on.
shows_warning() {
    import -window "$win" warning.png 2>/dev/null && [ "$(colours warning.png)" -le 2 ] &&
        [ "$(convert warning.png -format '%[fx:mean > 0.005 ? 1 : 0]' info:)" = 1 ]
}
poll "$WAIT" shows_warning || fail "pictures that flash: the window doesn't show the warning"
xdotool key space
runs_effect() {
    import -window "$win" going.png 2>/dev/null && ! compare -metric AE warning.png going.png null: 2>/dev/null
}
poll "$WAIT" runs_effect || fail "pictures that flash: a key didn't start the effect"
xdotool key s
poll "$WAIT" complete_snapshot flashing/omss1.bmp || fail "no complete flashing/omss1.bmp"
title_becomes "$win" "omss: saved omss1.bmp; $warning"
ends_on_escape
[ "$(wc -l <err.txt)" -eq 1 ] || fail "pictures that flash: not one line on stderr: $(cat err.txt)"

# --fullscreen, with nothing focused before it starts and no window manager.
rm -f omss*.bmp
"$xhelper" "$here/xhelper.py" focus none
"$omss" --fullscreen >out.txt 2>err.txt &
pid=$!
timeout 60 xdotool search --sync --name '^omss' >/dev/null || { fail "no --fullscreen window"; exit 1; }
poll "$WAIT" frame_shot frame.png || fail "frame.png: $(colours frame.png) colours, not the effect"
[ "$(identify -format '%wx%h' full.png)" = 1280x720 ] || fail "the display is not 1280x720"
# 1280 x 720 holds the frame twice over: 960 x 544 at 160, 88
squares frame.png 2
border=$(convert full.png -fill black -draw 'rectangle 160,88 1119,631' -format '%[max]' info:)
[ "$border" = 0 ] || fail "the borders are not black (brightest $border)"
[ "$("$xhelper" "$here/xhelper.py" cursor)" = hidden ] || fail "the pointer shows over the full screen"
xdotool key s
poll "$WAIT" complete_snapshot omss1.bmp || fail "no complete omss1.bmp"
ends_on_escape
[ ! -s err.txt ] || fail "--fullscreen wrote to stderr: $(cat err.txt)"

finish
echo "display_test: ok"
