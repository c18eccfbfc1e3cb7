#!/bin/sh
# lost_display_test.sh OMSS FOLDER: the X server ends under a running
# program, in a window, at full screen, on the root window and in a host
# window: each run ends with one "omss: " line naming the lost display, and
# status 1. Each mode gets an Xvfb of its own (this script again, under
# with-xvfb, with "one MODE"), since the test ends it. FOLDER holds the pictures.
set -eu
if [ "$1" = one ]; then
    mode=$2 omss=$3 work=$4
    tests_dir=$(cd "$(dirname "$0")" && pwd)
    NAME="lost_display_test $mode"
    pid= host=
    poll() {
        deadline=$(($(date +%s) + $1))
        shift
        until "$@"; do
            [ "$(date +%s)" -lt "$deadline" ] || return 1
            sleep 0.2
        done
    }
    cd "$work"
    case $mode in
    window) args= ;;
    --window-id)
        rm -f control && mkfifo control # its stdin, held open until the end
        /usr/bin/python3 "$tests_dir/xhelper.py" host 640x480 <control >host.txt 2>/dev/null &
        host=$!
        exec 3>control
        read_window() { [ -n "$(head -n 1 host.txt 2>/dev/null)" ]; }
        poll 60 read_window || { echo "$NAME: no host window" >&2; exit 1; }
        args="--window-id $(head -n 1 host.txt)"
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
    poll 60 shows || { echo "$NAME: the program showed no frame" >&2; exit 1; }
    kill -0 "$pid" 2>/dev/null || { echo "$NAME: the program ended first: $(cat err.txt)" >&2; exit 1; }
    kill -TERM "$XVFB_PID"
    status=0
    wait "$pid" || status=$?
    [ -z "$host" ] || { exec 3>&-; kill "$host" 2>/dev/null; wait "$host" 2>/dev/null || true; }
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
