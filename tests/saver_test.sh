#!/bin/sh
# saver_test.sh OMSS: the screensaver as a person leaving it on sees it
# (run it under with-xvfb with XVFB_SIZE=1280x720), started in a folder that
# holds a stray img1.bmp, which changes nothing: the root window covered, with
# no black and no unsmoothed grain; the drift changing by itself, to a second
# colour within 40 s; a settings preview of 200 x 120 that XSCREENSAVER_WINDOW
# names in decimal with a leading zero, with a look's pictures; a window of
# 32767 x 32767, in bounded memory; and --fullscreen --frame cover, whose
# snapshots stay 480 x 272. The program finds the build's pictures beside itself.
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
NAME=saver_test
. "$(dirname "$0")/script_lib.sh"
cd "$work"
printf 'not a picture' >img1.bmp

# PNG N: how grainy its worst column and row are beside the median ones, in
# tenths: each the mean difference between pixels N apart across it (a frame
# pixel at scale N and the next), as "COLUMNS ROWS"
grain() {
    w=$(identify -format %w "$1") h=$(identify -format %h "$1")
    for axis in "+$2+0 ${w}x1" "+0+$2 1x$h"; do
        # NOTE: -roll wraps around; the first N lines compare with the last ones
        convert "$1" \( +clone -roll "${axis% *}" \) -compose difference -composite -colorspace gray \
            -scale "${axis#* }!" -depth 16 txt:- |
            sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9.]*\).*/\1 \2 \3/p' |
            awk -v n="$2" '$1 + $2 >= n { print $3 }' | sort -n |
            awk '{ v[NR] = $1 } END { printf "%d ", 10 * v[NR] / v[int((NR + 1) / 2)] }'
    done
}
shot_root() {
    import -window root shot.png 2>/dev/null
}
root_covered() {
    shot_root && covered shot.png
}

# The root window, as xscreensaver's --root without its window. NOTE: the
# first frames are still the grainy mix the run starts from: the grain is
# waited for to settle, as a viewer sees it.
env -u XSCREENSAVER_WINDOW "$omss" --root >out.txt 2>err.txt &
pid=$!
started=$(date +%s)
smooth_cover() {
    root_covered || return 1
    set -- $(grain shot.png 3)
    grains="$1 $2"
    [ "$1" -le 40 ] && [ "$2" -le 40 ]
}
grains=
if poll "$WAIT" smooth_cover; then
    set -- $grains
    echo "saver_test: the root window's worst column is $(($1 / 10)).$(($1 % 10)) x the median one's grain," \
        "its worst row $(($2 / 10)).$(($2 % 10)) x"
elif [ -n "$grains" ]; then
    fail "the root window shows unsmoothed grain (worst column, row: $grains tenths of the median)"
else
    fail "the root window is not covered with the effect: $(convert shot.png -format '%k colours, mean %[fx:mean]' info:)"
fi

# The drift colour, as the mean colour of the screen says it: red, green or
# blue when one channel is well above the others.
colour_now() {
    shot_root || return 0
    convert shot.png -format '%[fx:int(100 * mean.r)] %[fx:int(100 * mean.g)] %[fx:int(100 * mean.b)]' info: |
        awk -v t=$(($(date +%s) - started)) '{
            name = "-"
            if ($1 >= 50 && $2 <= 35 && $3 <= 35) name = "red"
            if ($2 >= 50 && $1 <= 35 && $3 <= 35) name = "green"
            if ($3 >= 50 && $1 <= 35 && $2 <= 35) name = "blue"
            printf "%3d s: red %.2f, green %.2f, blue %.2f: %s\n", t, $1 / 100, $2 / 100, $3 / 100, name }' >>colours.txt
}
two_colours() {
    colour_now
    [ "$(awk '$NF != "-" { print $NF }' colours.txt | sort -u | wc -l)" -ge 2 ]
}
: >colours.txt
poll $((started + 40 - $(date +%s))) two_colours ||
    fail "no second drift colour within 40 s: $(awk '{ print $NF }' colours.txt | uniq | tr '\n' ' ')"
sed 's/^/saver_test: /' colours.txt | awk '!seen[$NF]++ || NR % 5 == 0'
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "--root ended with status $status on SIGTERM"
[ ! -s err.txt ] || fail "--root from a folder with a stray img1.bmp wrote: $(cat err.txt)"

# A settings preview, named as xscreensaver might write it: decimal, a leading zero.
open_host 200x120
preview() {
    xwd -silent -id "$window" | convert xwd:- shot.png && covered shot.png
}
XSCREENSAVER_WINDOW=0$(printf %d "$window") "$omss" --root --look bold >out.txt 2>err.txt &
pid=$!
poll "$WAIT" preview || fail "a 200 x 120 window named $(printf 0%d "$window") doesn't show the effect: $(cat err.txt)"
kill -TERM "$pid"
wait "$pid" || fail "the preview's run ended with status $?"
pid=
close_host

# A window of X's largest size, its middle on the screen: the frame goes no
# larger than --scale 16, and memory stays bounded.
open_host 32767x32767 -15743 -16023
"$omss" --window-id "$window" >out.txt 2>err.txt &
pid=$!
poll "$WAIT" root_covered || fail "the 32767 x 32767 window shows no effect in its middle"
peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
echo "saver_test: in a 32767 x 32767 window, $((peak / 1024)) MB at most"
[ "$peak" -lt 512000 ] || fail "a 32767 x 32767 window took $((peak / 1024)) MB"
kill -TERM "$pid"
ended() { ! running "$pid"; }
poll "$WAIT" ended || fail "the run in a 32767 x 32767 window still runs a minute after SIGTERM"
wait "$pid" || fail "the run in a 32767 x 32767 window ended with status $?"
pid=
close_host

# The whole display covered the same way, when asked; from a look, as the
# stray picture is the pictures' folder's for the other modes.
SDL_VIDEODRIVER=x11 "$omss" --fullscreen --frame cover --look calm >out.txt 2>err.txt &
pid=$!
poll "$WAIT" root_covered || fail "--fullscreen --frame cover doesn't cover the display: $(cat err.txt)"
xdotool key s
snapshot() {
    [ -f omss1.bmp ] && [ "$(identify -format '%wx%h' omss1.bmp 2>/dev/null)" = 480x272 ]
}
poll "$WAIT" snapshot || fail "S under --frame cover saved no 480 x 272 omss1.bmp"
xdotool key Escape
wait "$pid" || fail "--fullscreen --frame cover ended with status $? on Escape"
pid=

# A screensaver never shows pictures that flash: storm asked for gives the
# calm look, smooth as the others settle, and one line saying why.
env -u XSCREENSAVER_WINDOW "$omss" --root --look storm >out.txt 2>err.txt &
pid=$!
poll "$WAIT" smooth_cover || fail "--root --look storm: not the calm look's smooth cover (grain $grains)"
kill "$pid"
wait "$pid" || fail "--root --look storm ended with status $? on SIGTERM"
pid=
[ "$(cat err.txt)" = "omss: these pictures flash, and a screensaver can't warn whoever passes: it shows the look calm instead" ] ||
    fail "--root --look storm: stderr says \"$(cat err.txt)\""

finish
echo "saver_test: ok"
