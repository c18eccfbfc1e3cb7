#!/bin/sh
# start_test.sh OMSS FOLDER: how the built program starts, or why it can't:
# each case checks the exit status and what stderr says. FOLDER holds the
# pictures and font the build made.
set -eu
omss=$1
from=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "start_test: $*" >&2
    sed 's/^/  stderr: /' "$work/err.txt" >&2
    failures=$((failures + 1))
}

# SETUP ENV...: a fresh folder with the pictures and the font, SETUP run in it,
# then the program with ENV; sets status
run() {
    rm -rf "$work/run" && mkdir "$work/run"
    cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$from"/font.kvf "$work/run/"
    (cd "$work/run" && eval "$1")
    shift
    status=0
    (cd "$work/run" && timeout 3 env "$@" "$omss" </dev/null >"$work/out.txt" 2>"$work/err.txt") || status=$?
}

# STATUS PATTERN SETUP ENV...: the exit status and a line stderr must hold
check() {
    expect=$1 pattern=$2
    shift 2
    run "$@"
    [ "$status" -eq "$expect" ] || fail "$* gave exit status $status, not $expect"
    if [ -n "$pattern" ]; then
        grep -q -- "$pattern" "$work/err.txt" || fail "$*: stderr does not say \"$pattern\""
        [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "$*: more than one line on stderr"
    fi
}

# 124: still running when timeout ended it, three seconds on: a working run
check 1 "no display to open a window on" ":" -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY
check 1 "couldn't initialise SDL" ":" SDL_VIDEODRIVER=no-such-driver
check 1 "couldn't load img3.bmp" "rm img3.bmp" SDL_VIDEODRIVER=dummy
check 1 "img2.bmp is 479 x 272 pixels" "convert img2.bmp -crop 479x272+0+0 img2.bmp" SDL_VIDEODRIVER=dummy
check 124 "" ":" SDL_VIDEODRIVER=dummy # no joystick on this machine: runs without buttons
check 124 "Error invalid font file format!" "printf '\\234\\377\\377\\377\\373\\000\\000\\000' > font.kvf" SDL_VIDEODRIVER=dummy
check 124 "" "rm font.kvf" SDL_VIDEODRIVER=dummy

[ "$failures" -eq 0 ] || exit 1
echo "start_test: ok"
