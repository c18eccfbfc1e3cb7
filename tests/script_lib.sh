# script_lib.sh: what the tests' shell scripts share, sourced with NAME set to
# the script's name. A work folder that goes at the end, with the programs the
# script left running: $pid (the program under test) and $host (a helper).
# fail counts a failure and goes on; the script ends with "finish".
tests_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid= host=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$host" ] && kill "$host" 2>/dev/null && wait "$host" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "$NAME: $*" >&2
    failures=$((failures + 1))
}
finish() {
    [ "$failures" -eq 0 ] || exit 1
}
# FOLDER: the build's pictures and font, from FOLDER into the work folder.
copy_pictures() {
    cp "$1"/img1.bmp "$1"/img2.bmp "$1"/img3.bmp "$1"/img4.bmp "$1"/font.kvf "$work"/
}
# SECONDS COMMAND...: runs COMMAND until it succeeds, a few times a second, for
# up to SECONDS; false when it never did
poll() {
    deadline=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
# What a test waits for it polls for, for a minute, which a loaded machine or
# an emulator never needs: never a fixed sleep before a check.
WAIT=60
# PID: whether it still runs (a child of the script stays a zombie until waited for)
running() {
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c 1)
    [ -n "$state" ] && [ "$state" != Z ]
}
# PID FOLDER: waits until the program has entered FOLDER, its snapshots'
# folder, which it does once everything is read and its main loop has begun;
# false when it ended first, or was still starting at the deadline
in_main_loop() {
    poll "$WAIT" in_folder_or_ended "$1" "$2" && [ "$(readlink "/proc/$1/cwd" 2>/dev/null)" = "$2" ]
}
in_folder_or_ended() {
    [ "$(readlink "/proc/$1/cwd" 2>/dev/null)" = "$2" ] || ! running "$1"
}
# PNG: the number of colours in it (0: no picture)
colours() {
    identify -format '%k' "$1" 2>/dev/null || echo 0
}
# PNG: the effect (more than 50 colours) all over it: hardly a pure black pixel
covered() {
    [ "$(identify -format '%k' "$1")" -gt 50 ] &&
        [ "$(convert "$1" -fill white +opaque black -format '%[fx:int(1000 * (1 - mean))]' info:)" -lt 10 ]
}
read_window() {
    window=$(head -n 1 host.txt 2>/dev/null)
    [ -n "$window" ]
}
# SIZE [X Y]: a white host window of that size at 0,0 (or X,Y), in $window;
# "destroy" or "resize WxH" on fd 3 (run in the work folder)
open_host() {
    rm -f control host.txt
    mkfifo control
    /usr/bin/python3 "$tests_dir/xhelper.py" host "$@" <control >host.txt &
    host=$!
    exec 3>control
    window=
    poll "$WAIT" read_window && return 0
    fail "no host window of $1"
    exit 1
}
close_host() {
    exec 3>&-
    wait "$host" 2>/dev/null || true
    host=
}
