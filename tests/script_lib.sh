# script_lib.sh: what the tests' shell scripts share, sourced with NAME set to
# the script's name. A work folder that goes at the end, with the programs the
# script left running: $pid (the program under test) and $host (a helper).
# fail counts a failure and goes on; the script ends with "finish".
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
