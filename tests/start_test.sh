#!/bin/sh
# start_test.sh OMSS FOLDER [PART]: how the built program starts, or why it
# can't: each case checks the exit status and what stderr says (PART "lines",
# the default); or the window on the depth Xvfb was started at (PART
# "window", under with-xvfb). FOLDER holds the pictures and font the build made.
# OMSS_EXPECT_SDL=1.2.60 says the SDL-2-based SDL 1.2 runs it;
# OMSS_HOST_WINDOWS=1 that the build draws into host windows (--root).
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
from=$(cd "$2" && pwd)
part=${3:-lines}
NAME=start_test
. "$(dirname "$0")/script_lib.sh"
work=$(cd "$work" && pwd -P) # as /proc names the program's folders
fail() {
    echo "start_test: $*" >&2
    sed 's/^/  stderr: /' "$work/err.txt" >&2
    failures=$((failures + 1))
}

# SETUP ENV...: a fresh folder with the pictures and the font, SETUP run in
# it, then the program with ENV and the arguments in $args, through $launcher
# and as $as_user where they are set; sets status. With
# $expect "runs", the run is given --snapshots "$work/shots", which it enters
# once everything is read and its main loop has begun: then SIGTERM ends it,
# and a working run ends with status 0. A failure ends by itself.
args= launcher= as_user=
fresh() {
    rm -rf "$work/run" "$work/shots" && mkdir "$work/run" "$work/shots"
    cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$from"/font.kvf "$work/run/"
}
run() {
    fresh
    (cd "$work/run" && eval "$1")
    shift
    status=0
    if [ "$expect" != runs ]; then
        # shellcheck disable=SC2086
        (cd "$work/run" && timeout 60 $as_user env "$@" $launcher "$omss" $args </dev/null >"$work/out.txt" 2>"$work/err.txt") ||
            status=$?
        return
    fi
    shots="--snapshots $work/shots"
    case " $args " in *" --snapshots "*) shots= ;; esac
    # shellcheck disable=SC2086
    (cd "$work/run" && exec $as_user env "$@" $launcher "$omss" $args $shots </dev/null >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    if in_main_loop "$pid" "$work/shots"; then
        kill -TERM "$pid"
    elif running "$pid"; then
        status=124 # still starting at the deadline
        kill "$pid"
    fi
    wait "$pid" || status=$?
    pid=
}

# STATUS PATTERN SETUP ENV...: the exit status ("runs": a working run) and a
# line stderr must hold: the only line (or one of $stderr_lines), or for
# status 2 the one before the usage line (but for a folder that isn't one,
# with no_usage set)
check() {
    expect=$1 pattern=$2
    shift 2
    run "$@"
    want=$expect
    [ "$expect" = runs ] && want=0
    [ "$status" -eq "$want" ] || fail "$* gave exit status $status, not $want ($expect)"
    if [ -n "$pattern" ]; then
        grep -q -- "$pattern" "$work/err.txt" || fail "$*: stderr does not say \"$pattern\""
        lines=${stderr_lines:-1}
        [ "$expect" = 2 ] && [ -z "${no_usage:-}" ] && lines=2 && { tail -n 1 "$work/err.txt" | grep -q '^usage: omss ' || fail "$*: no usage line"; }
        [ "$(wc -l <"$work/err.txt")" -eq "$lines" ] || fail "$*: not $lines line(s) on stderr"
    elif [ "$expect" = runs ]; then
        [ ! -s "$work/err.txt" ] || fail "$*: a working run wrote to stderr"
    fi
}

# The window on the depth Xvfb was started at (XVFB_DEPTH; ImageMagick's
# import reads 30-bit screens, xwd doesn't): the effect in it. The SDL-2-based
# library has no 8-bit renderer: it can only say so. The pictures are of the
# full range, whose first frames already show many colours (and flash).
if [ "$part" = window ]; then
    fresh
    for n in 1 2 3 4; do
        convert -seed "$n" -size 480x272 plasma:fractal -type TrueColor "BMP3:$work/run/img$n.bmp"
    done
    depth=${XVFB_DEPTH:-24}
    (cd "$work/run" && exec "$omss" --i-know-it-flashes >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    shows_effect() {
        ! running "$pid" ||
            { import -window root -crop 480x272+0+0 "$work/shot.png" 2>/dev/null && [ "$(colours "$work/shot.png")" -gt 50 ]; }
    }
    poll "$WAIT" shows_effect || true
    status=0
    kill "$pid" 2>/dev/null || true
    wait "$pid" || status=$?
    pid=
    if [ "$depth" = 8 ] && [ "${OMSS_EXPECT_SDL:-}" = 1.2.60 ]; then
        [ "$status" -eq 1 ] && grep -q "couldn't set 480x272 video mode" "$work/err.txt" || fail "depth 8: no clear failure"
    else
        [ "$(colours "$work/shot.png")" -gt 50 ] || fail "depth $depth: the window shows $(colours "$work/shot.png") colours, not the effect"
        [ "$status" -eq 0 ] || fail "depth $depth: exit status $status after SIGTERM"
        # full-range pictures flash: the warning is the one line
        [ -z "$(grep -v '^omss: warning: these pictures flash' "$work/err.txt")" ] || fail "depth $depth: the run wrote to stderr"
    fi
    finish
    echo "start_test: window at depth $depth: ok"
    exit 0
fi

check 1 "no display to open a window on" ":" -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY
# Classic SDL meets an unknown driver in SDL_Init, the SDL-2-based one when it opens the screen.
check 1 "couldn't \(initialise SDL\|set 480x272 video mode\): .*" ":" SDL_VIDEODRIVER=no-such-driver
check 1 "couldn't load img3.bmp: there is no such file in $work/run, the working directory" "rm img3.bmp" SDL_VIDEODRIVER=dummy
# A folder the start-up entered to read them is named as that, not as where the person started.
args="--pictures $work/run" check 1 "couldn't load img3.bmp: there is no such file in $work/run, the pictures' folder, where" \
    "rm img3.bmp" SDL_VIDEODRIVER=dummy
args=
check 1 "couldn't load img3.bmp: it is a FIFO (named pipe), not a file" "rm img3.bmp && mkfifo img3.bmp" SDL_VIDEODRIVER=dummy
check 1 "img2.bmp is 479 x 272 pixels" "convert img2.bmp -crop 479x272+0+0 img2.bmp" SDL_VIDEODRIVER=dummy
check runs "" ":" SDL_VIDEODRIVER=dummy # no joystick on this machine: runs without buttons
[ ! -s "$work/err.txt" ] || fail "the default pictures: stderr is not empty"
# Pictures that flash: the warning, one line, and the run goes on.
check runs "^omss: warning: these pictures flash .* photosensitive epilepsy$" \
    "for n in 1 2 3 4; do convert -size 480x272 xc:'rgb(64,64,64)' -type TrueColor BMP3:img\$n.bmp; done" \
    SDL_VIDEODRIVER=dummy
# The font unit's own message, then the start-up's line with the reason.
stderr_lines=2 check runs "^omss: font.kvf is not a usable .kvf font: its width, 251, is over 250; the notices are left out$" \
    "printf '\\234\\377\\377\\377\\373\\000\\000\\000' > font.kvf" SDL_VIDEODRIVER=dummy
[ "$(head -n 1 "$work/err.txt")" = "Error invalid font file format!" ] || fail "a font 251 wide: not the font unit's message first"
stderr_lines=
check runs "^omss: font.kvf is not a .kvf font: it starts with 42 4D 36 FA, where a .kvf font starts with 9C FF FF FF;" \
    "cp img1.bmp font.kvf" SDL_VIDEODRIVER=dummy
check runs "^omss: font.kvf is cut short at 1000 of [0-9]* bytes; the cells it lacks keep its default value$" \
    "head -c 1000 font.kvf >cut && mv cut font.kvf" SDL_VIDEODRIVER=dummy
check runs "" "rm font.kvf" SDL_VIDEODRIVER=dummy
check runs "couldn't load font.kvf: it is a FIFO (named pipe), not a file; the notices are left out" \
    "rm font.kvf && mkfifo font.kvf" SDL_VIDEODRIVER=dummy

# The command line.
args="--help" check 0 "" ":" SDL_VIDEODRIVER=dummy
[ ! -s "$work/err.txt" ] || fail "--help wrote to stderr"
grep -q -- "--fps N" "$work/out.txt" || fail "--help does not tell --fps"
for look in calm bold storm; do
    grep -q "^ *$look " "$work/out.txt" || fail "--help does not list the look $look"
done
args="--look nope" check 2 'omss: there is no look called "nope"' ":" SDL_VIDEODRIVER=dummy
args="--look storm" check runs "^omss: warning: these pictures flash .* photosensitive epilepsy$" \
    "rm img1.bmp img2.bmp img3.bmp img4.bmp" SDL_VIDEODRIVER=dummy
for a in "--fps 0" "--fps 30" "--fps=1000"; do
    args=$a check runs "" ":" SDL_VIDEODRIVER=dummy
done
for a in "--fps" "--fps abc" "--fps -1" "--fps 1001" "--fps 12x" "--fps="; do
    args=$a check 2 "omss: --fps takes a whole number of frames a second from 0 to 1000" ":" SDL_VIDEODRIVER=dummy
done
args="--fast" check 2 'omss: unknown argument "--fast"' ":" SDL_VIDEODRIVER=dummy
args="--scale 17" check 2 "omss: --scale takes a whole number from 1 to 16" ":" SDL_VIDEODRIVER=dummy
no_usage=1 args="--pictures nowhere" check 2 'omss: --pictures: there is no folder "nowhere"' ":" SDL_VIDEODRIVER=dummy
no_usage=1 args="--snapshots img1.bmp" check 2 'omss: --snapshots: "img1.bmp" is not a folder' ":" SDL_VIDEODRIVER=dummy
no_usage=1 args= check 2 'omss: OMSS_SNAPSHOTS: there is no folder "nowhere"' ":" SDL_VIDEODRIVER=dummy OMSS_SNAPSHOTS=nowhere
args="--snapshots ../shots" check runs "" ":" SDL_VIDEODRIVER=dummy # taken from where it starts
args=

# A folder that can be seen but not entered, as a user other than root (whom
# no permission stops): refused at the start like any other bad folder.
# NOTE: the probe runs the program through env, as run() does: setpriv
# itself still has root's powers when it starts a program. A build inside a
# folder closed to others (a checkout in a private home) can't be run by that
# user: then a copy in the work folder is.
chmod 755 "$work"
as_user=
[ "$(id -u)" -ne 0 ] || as_user="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
own_omss=$omss
if ! $as_user env "$omss" --help >/dev/null 2>&1; then
    mkdir -p "$work/bin" && cp "$omss" "$work/bin/omss" && chmod 755 "$work/bin" "$work/bin/omss" && omss=$work/bin/omss
fi
if $as_user env "$omss" --help >/dev/null 2>&1; then
    for option in --snapshots --pictures; do
        no_usage=1 args="$option shut" check 2 "omss: $option: the folder \"shut\" can't be entered (Permission denied)" \
            "mkdir shut && chmod 600 shut" SDL_VIDEODRIVER=dummy
    done
    args=
else
    echo "start_test: ${as_user:-this user} can't run $own_omss, nor a copy of it; the folders that can't be entered are left out"
fi
omss=$own_omss
as_user=

# Output that can't be written: --help into a full disk or a closed pipe is a
# failure (status 1, one line), and a closed stderr never ends a run (SIGPIPE):
# the bad font's line is written into one, and the run goes on.
status=0
"$omss" --help >/dev/full 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "couldn't write to standard output: No space left on device" "$work/err.txt" ||
    fail "--help into a full disk gave exit status $status"
# STREAM COMMAND...: the command with that stream a pipe whose reader has gone,
# and SIGPIPE as a shell leaves it (Python ignores it, and exec keeps that)
cat >"$work/closed_pipe.py" <<'EOF_PY'
import os, signal, sys
r, w = os.pipe()
os.close(r)
os.dup2(w, 1 if sys.argv[1] == "stdout" else 2)
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
os.execvp(sys.argv[2], sys.argv[2:])
EOF_PY
launcher="/usr/bin/python3 $work/closed_pipe.py stdout"
args="--help" check 1 "couldn't write to standard output: Broken pipe" ":"
launcher="/usr/bin/python3 $work/closed_pipe.py stderr"
check runs "" "printf '\\234\\377\\377\\377\\373\\000\\000\\000' > font.kvf" SDL_VIDEODRIVER=dummy
launcher= args=

# A display that can't be reached, or refuses: one line naming it, never
# SDL's text art in the terminal (or into stdout).
check 1 'couldn.t open a window on display ":999"' ":" -u SDL_VIDEODRIVER DISPLAY=:999
[ ! -s "$work/out.txt" ] || fail "DISPLAY=:999 wrote $(wc -c <"$work/out.txt") bytes to stdout"
mkfifo "$work/display"
# The server takes the cookie whatever display it names; a client looks for its display's.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$work/server-auth" "$work/auth"
xauth -q -f "$work/server-auth" add :0 . "$cookie"
Xvfb -displayfd 3 -auth "$work/server-auth" -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
host=$!
read -r display <"$work/display"
xauth -q -f "$work/auth" add ":$display" . "$cookie"
check 1 "couldn't open a window on display \":$display\"; it said: Authorization required" ":" \
    -u SDL_VIDEODRIVER DISPLAY=":$display" XAUTHORITY="$work/no-such-file"
check runs "" ":" -u SDL_VIDEODRIVER DISPLAY=":$display" XAUTHORITY="$work/auth"
if [ -n "${OMSS_HOST_WINDOWS:-}" ]; then # a screensaver's run opens the display itself
    args="--root" check 1 "couldn't open display \":$display\" to draw into; check DISPLAY and XAUTHORITY; it said: Authorization required" \
        ":" -u SDL_VIDEODRIVER DISPLAY=":$display" XAUTHORITY="$work/no-such-file"
    args="--root" check 1 "couldn't open display \":999\" to draw into" ":" DISPLAY=:999
    args="--root" check 1 "no display to draw into: DISPLAY is not set" ":" -u DISPLAY
    args=
fi
kill "$host" && wait "$host" 2>/dev/null || true
host=

finish
echo "start_test: ok"
