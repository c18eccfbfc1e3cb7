#!/bin/sh
# lost_display_test.sh OMSS FOLDER: the X server ends under a running
# program, in a window, at full screen, on the root window and in a host
# window: each run ends with one "omss: " line naming the lost display, and
# status 1. Each mode gets an Xvfb of its own (this script again, under
# with-xvfb, with "one MODE"), since the test ends it. FOLDER holds the pictures.
set -eu
if [ "$1" = one ]; then
    mode=$2 omss=$3
    NAME="lost_display_test $mode"
    . "$(dirname "$0")/script_lib.sh"
    cp "$4"/img*.bmp "$4"/font.kvf "$work"/
    cd "$work"
    case $mode in
    window) args= ;;
    --window-id)
        open_host 640x480
        args="--window-id $window"
        ;;
    *) args=$mode ;;
    esac
    # shellcheck disable=SC2086
    SDL_VIDEODRIVER=x11 "$omss" $args >out.txt 2>err.txt &
    pid=$!
    shows() {
        kill -0 "$pid" 2>/dev/null || return 0
        import -window root shot.png 2>/dev/null && [ "$(identify -format '%k' shot.png)" -gt 50 ]
    }
    poll "$WAIT" shows || { echo "$NAME: the program showed no frame" >&2; exit 1; }
    kill -0 "$pid" 2>/dev/null || { echo "$NAME: the program ended first: $(cat err.txt)" >&2; exit 1; }
    kill -TERM "$XVFB_PID"
    status=0
    wait "$pid" || status=$?
    pid=
    [ -z "$host" ] || { kill "$host" 2>/dev/null; close_host; } # its display is gone too
    failed=0
    [ "$status" -eq 1 ] || { echo "$NAME: exit status $status, not 1" >&2; failed=1; }
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q '^omss: lost the connection to display ":[0-9]*": ' err.txt ||
        { echo "$NAME: not one line about the lost display:" >&2; sed 's/^/  stderr: /' err.txt >&2; failed=1; }
    exit "$failed"
fi
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
NAME=lost_display_test
. "$(dirname "$0")/script_lib.sh"
copy_pictures "$2"
for mode in window --fullscreen --root --window-id; do
    "$tests_dir/with-xvfb" "$tests_dir/lost_display_test.sh" one "$mode" "$omss" "$work" || fail "$mode failed"
done
finish
echo "lost_display_test: ok"
