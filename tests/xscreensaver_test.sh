#!/bin/sh
# xscreensaver_test.sh OMSS FOLDER: xscreensaver's own daemon runs the program
# from the programs: line the README gives (run it under with-xvfb with
# XVFB_SIZE=1280x720). The daemon starts no saver as root, so as root the
# daemon runs as the unprivileged user nobody, with a home of its own; the test
# blanks the screen, finds the program drawing in the daemon's window, and
# unblanks: the daemon ends the program. FOLDER holds the pictures.
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
from=$(cd "$2" && pwd)
NAME=xscreensaver_test
. "$(dirname "$0")/script_lib.sh"
home=$work # the daemon's, the pid in $host; the program it starts in $pid
as_user=
if [ "$(id -u)" -eq 0 ]; then
    as_user="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
fi
fail() {
    echo "xscreensaver_test: $*" >&2
    sed 's/^/  xscreensaver: /' "$home/log" >&2
    exit 1
}
# Its own home: the settings, and the program and the pictures where that user
# may read them (the build's folder may be closed to others).
cp "$omss" "$home/omss"
mkdir "$home/pictures"
cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$from"/font.kvf "$home/pictures/"
cat >"$home/.xscreensaver" <<EOF_SETTINGS
mode: one
selected: 0
splash: False
lock: False
fade: False
unfade: False
programs: "omss" $home/omss --root --pictures $home/pictures \\n
EOF_SETTINGS
[ -z "$as_user" ] || chown -R nobody "$home"
user() {
    # shellcheck disable=SC2086
    $as_user env HOME="$home" "$@"
}

user xscreensaver --no-splash --verbose >"$home/log" 2>&1 &
host=$!
answers() { user xscreensaver-command -time >/dev/null 2>&1; }
eventually answers || true
user xscreensaver-command -activate >/dev/null 2>&1 || fail "the daemon did not take -activate"

# "forked "... --root ..." in pid N on window 0x..."
forked() {
    pid=$(sed -n 's/.*forked ".*omss --root.*" in pid \([0-9]*\) on window.*/\1/p' "$home/log" | head -n 1)
    [ -n "$pid" ]
}
eventually forked || fail "the daemon did not start omss"
# the effect on the blanked screen, in the middle: its first frames are the loading notice
shows_effect() {
    running "$pid" && import -window root "$home/shot.png" 2>/dev/null &&
        convert "$home/shot.png" -crop 960x544+160+88 +repage "$home/frame.png" && [ "$(colours "$home/frame.png")" -gt 50 ]
}
eventually shows_effect || true
running "$pid" || fail "omss (pid $pid) did not keep running"
[ "$(colours "$home/frame.png")" -gt 50 ] ||
    fail "the blanked screen shows $(colours "$home/frame.png") colours, not the effect"
border=$(convert "$home/shot.png" -fill black -draw 'rectangle 160,88 1119,631' -format '%[max]' info:)
[ "$border" = 0 ] || fail "not black around the frame (brightest $border)"

user xscreensaver-command -deactivate >/dev/null 2>&1 || fail "the daemon did not take -deactivate"
ended() { ! running "$pid"; }
eventually ended || fail "omss (pid $pid) still runs after unblanking"
pid=
user xscreensaver-command -exit >/dev/null 2>&1 || true
wait "$host" 2>/dev/null || true
host=
echo "xscreensaver_test: ok"
