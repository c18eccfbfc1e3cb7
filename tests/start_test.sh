#!/bin/sh
# start_test.sh OMSS FOLDER: how the built program starts, or why it can't:
# each case checks the exit status and what stderr says; then the window on
# every depth that Xvfb offers. FOLDER holds the pictures and font the build
# made. OMSS_EXPECT_SDL=1.2.60 says the SDL-2-based SDL 1.2 runs it;
# OMSS_HOST_WINDOWS=1 that the build draws into host windows (--root).
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
from=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "start_test: $*" >&2
    sed 's/^/  stderr: /' "$work/err.txt" >&2
    failures=$((failures + 1))
}

# SETUP ENV...: a fresh folder with the pictures and the font, SETUP run in
# it, then the program with ENV and the arguments in $args; sets status
args=
fresh() {
    rm -rf "$work/run" && mkdir "$work/run"
    cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$from"/font.kvf "$work/run/"
}
run() {
    fresh
    (cd "$work/run" && eval "$1")
    shift
    status=0
    # shellcheck disable=SC2086
    (cd "$work/run" && timeout 3 env "$@" "$omss" $args </dev/null >"$work/out.txt" 2>"$work/err.txt") || status=$?
}

# STATUS PATTERN SETUP ENV...: the exit status and a line stderr must
# hold: the only line (or one of $stderr_lines), or for status 2 the one
# before the usage line (but for a folder that isn't one, with no_usage set)
check() {
    expect=$1 pattern=$2
    shift 2
    run "$@"
    [ "$status" -eq "$expect" ] || fail "$* gave exit status $status, not $expect"
    if [ -n "$pattern" ]; then
        grep -q -- "$pattern" "$work/err.txt" || fail "$*: stderr does not say \"$pattern\""
        lines=${stderr_lines:-1}
        [ "$expect" -eq 2 ] && [ -z "${no_usage:-}" ] && lines=2 && { tail -n 1 "$work/err.txt" | grep -q '^usage: omss ' || fail "$*: no usage line"; }
        [ "$(wc -l <"$work/err.txt")" -eq "$lines" ] || fail "$*: not $lines line(s) on stderr"
    fi
}

# 124: still running when timeout ended it, three seconds on: a working run
check 1 "no display to open a window on" ":" -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY
# Classic SDL meets an unknown driver in SDL_Init, the SDL-2-based one when it opens the screen.
check 1 "couldn't \(initialise SDL\|set 480x272 video mode\): .*" ":" SDL_VIDEODRIVER=no-such-driver
check 1 "couldn't load img3.bmp: there is no such file in $work/run, the working directory" "rm img3.bmp" SDL_VIDEODRIVER=dummy
check 1 "couldn't load img3.bmp: it is a FIFO (named pipe), not a file" "rm img3.bmp && mkfifo img3.bmp" SDL_VIDEODRIVER=dummy
check 1 "img2.bmp is 479 x 272 pixels" "convert img2.bmp -crop 479x272+0+0 img2.bmp" SDL_VIDEODRIVER=dummy
check 124 "" ":" SDL_VIDEODRIVER=dummy # no joystick on this machine: runs without buttons
[ ! -s "$work/err.txt" ] || fail "the default pictures: stderr is not empty"
# Pictures that flash: the warning, one line, and the run goes on.
check 124 "^omss: warning: these pictures flash .* photosensitive epilepsy$" \
    "for n in 1 2 3 4; do convert -size 480x272 xc:'rgb(64,64,64)' -type TrueColor BMP3:img\$n.bmp; done" \
    SDL_VIDEODRIVER=dummy
# The font unit's own message, then the start-up's line with the reason.
stderr_lines=2 check 124 "^omss: font.kvf is not a usable .kvf font: its width, 251, is over 250; the notices are left out$" \
    "printf '\\234\\377\\377\\377\\373\\000\\000\\000' > font.kvf" SDL_VIDEODRIVER=dummy
[ "$(head -n 1 "$work/err.txt")" = "Error invalid font file format!" ] || fail "a font 251 wide: not the font unit's message first"
stderr_lines=
check 124 "^omss: font.kvf is not a .kvf font: it starts with 42 4D 36 FA, where a .kvf font starts with 9C FF FF FF;" \
    "cp img1.bmp font.kvf" SDL_VIDEODRIVER=dummy
check 124 "^omss: font.kvf is cut short at 1000 of [0-9]* bytes; the cells it lacks keep its default value$" \
    "head -c 1000 font.kvf >cut && mv cut font.kvf" SDL_VIDEODRIVER=dummy
check 124 "" "rm font.kvf" SDL_VIDEODRIVER=dummy
check 124 "couldn't load font.kvf: it is a FIFO (named pipe), not a file; the notices are left out" \
    "rm font.kvf && mkfifo font.kvf" SDL_VIDEODRIVER=dummy

# The command line.
args="--help" check 0 "" ":" SDL_VIDEODRIVER=dummy
[ ! -s "$work/err.txt" ] || fail "--help wrote to stderr"
grep -q -- "--fps N" "$work/out.txt" || fail "--help does not tell --fps"
for look in calm bold storm; do
    grep -q "^ *$look " "$work/out.txt" || fail "--help does not list the look $look"
done
args="--look nope" check 2 'omss: there is no look called "nope"' ":" SDL_VIDEODRIVER=dummy
args="--look storm" check 124 "^omss: warning: these pictures flash .* photosensitive epilepsy$" \
    "rm img1.bmp img2.bmp img3.bmp img4.bmp" SDL_VIDEODRIVER=dummy
for a in "--fps 0" "--fps 30" "--fps=1000"; do
    args=$a check 124 "" ":" SDL_VIDEODRIVER=dummy
done
for a in "--fps" "--fps abc" "--fps -1" "--fps 1001" "--fps 12x" "--fps="; do
    args=$a check 2 "omss: --fps takes a whole number of frames a second from 0 to 1000" ":" SDL_VIDEODRIVER=dummy
done
args="--fast" check 2 'omss: unknown argument "--fast"' ":" SDL_VIDEODRIVER=dummy
args="--scale 17" check 2 "omss: --scale takes a whole number from 1 to 16" ":" SDL_VIDEODRIVER=dummy
no_usage=1 args="--pictures nowhere" check 2 'omss: --pictures: there is no folder "nowhere"' ":" SDL_VIDEODRIVER=dummy
no_usage=1 args="--snapshots img1.bmp" check 2 'omss: --snapshots: "img1.bmp" is not a folder' ":" SDL_VIDEODRIVER=dummy
args="--snapshots ." check 124 "" ":" SDL_VIDEODRIVER=dummy
args=

# Output that can't be written: --help into a full disk or a closed pipe is a
# failure (status 1, one line), and a closed stderr never ends a run (SIGPIPE):
# the bad font's line is written into one, and the run goes on.
status=0
"$omss" --help >/dev/full 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "couldn't write to standard output: No space left on device" "$work/err.txt" ||
    fail "--help into a full disk gave exit status $status"
closed_pipe() { # STREAM COMMAND...: runs the command with that stream a pipe whose reader has gone
    /usr/bin/python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
streams = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, sys.argv[1]: w}
p = subprocess.run(sys.argv[2:], stdin=subprocess.DEVNULL, **streams)
sys.exit(p.returncode if p.returncode >= 0 else 128 - p.returncode)' "$@"
}
status=0
closed_pipe stdout "$omss" --help || status=$?
[ "$status" -eq 1 ] || fail "--help into a closed pipe gave exit status $status, not 1"
fresh
printf '\234\377\377\377\373\000\000\000' >"$work/run/font.kvf"
status=0
(cd "$work/run" && SDL_VIDEODRIVER=dummy closed_pipe stderr timeout 3 "$omss") || status=$?
[ "$status" -eq 124 ] || fail "a closed stderr ended the run with exit status $status"

# A display that can't be reached, or refuses: one line naming it, never
# SDL's text art in the terminal (or into stdout).
check 1 'couldn.t open a window on display ":999"' ":" -u SDL_VIDEODRIVER DISPLAY=:999
[ "$(wc -c <"$work/out.txt")" -lt 4096 ] || fail "DISPLAY=:999 wrote $(wc -c <"$work/out.txt") bytes to stdout"
mkfifo "$work/display"
# The server takes the cookie whatever display it names; a client looks for its display's.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$work/server-auth" "$work/auth"
xauth -q -f "$work/server-auth" add :0 . "$cookie"
Xvfb -displayfd 3 -auth "$work/server-auth" -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
read -r display <"$work/display"
xauth -q -f "$work/auth" add ":$display" . "$cookie"
check 1 "couldn't open a window on display \":$display\"; it said: Authorization required" ":" \
    -u SDL_VIDEODRIVER DISPLAY=":$display" XAUTHORITY="$work/no-such-file"
check 124 "" ":" -u SDL_VIDEODRIVER DISPLAY=":$display" XAUTHORITY="$work/auth"
if [ -n "${OMSS_HOST_WINDOWS:-}" ]; then # a screensaver's run opens the display itself
    args="--root" check 1 "couldn't open display \":$display\" to draw into; check DISPLAY and XAUTHORITY; it said: Authorization required" \
        ":" -u SDL_VIDEODRIVER DISPLAY=":$display" XAUTHORITY="$work/no-such-file"
    args="--root" check 1 "couldn't open display \":999\" to draw into" ":" DISPLAY=:999
    args=
fi
kill "$server" && wait "$server" 2>/dev/null || true
server=

# Every depth Xvfb offers: the effect in the window (ImageMagick's import
# reads 30-bit screens, xwd doesn't). The SDL-2-based library has no 8-bit
# renderer: it can only say so. The pictures are of the full range, whose
# first frames already show many colours: the default ones start near black
# and take a second or two, longer than a slow (emulated) 8-bit start leaves.
mkdir "$work/full"
for n in 1 2 3 4; do
    convert -seed "$n" -size 480x272 plasma:fractal -type TrueColor "BMP3:$work/full/img$n.bmp"
done
for depth in 8 15 16 24 30; do
    fresh
    cp "$work"/full/img*.bmp "$work/run/"
    (cd "$work/run" && SDL_VIDEODRIVER=x11 XVFB_DEPTH=$depth "$here/with-xvfb" sh -c \
        "\"$omss\" >\"$work/out.txt\" 2>\"$work/err.txt\" & p=\$!; sleep 1.5; import -window root -crop 480x272+0+0 \"$work/shot.png\"; kill \$p 2>/dev/null; wait \$p") || true
    if [ "$depth" = 8 ] && [ "${OMSS_EXPECT_SDL:-}" = 1.2.60 ]; then
        grep -q "couldn't set 480x272 video mode" "$work/err.txt" || fail "depth 8: no clear failure"
        continue
    fi
    colours=$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)
    [ "$colours" -gt 50 ] || fail "depth $depth: the window shows $colours colours, not the effect"
    # full-range pictures flash: the warning is the one line
    [ -z "$(grep -v '^omss: warning: these pictures flash' "$work/err.txt")" ] || fail "depth $depth: the run wrote to stderr"
done

[ "$failures" -eq 0 ] || exit 1
echo "start_test: ok"
