#!/bin/sh
# xscreensaver_test.sh OMSS FOLDER: xscreensaver's own daemon runs the program
# from a fresh account set up by the README's steps, as written (run it under with-xvfb with
# XVFB_SIZE=1280x720). The daemon starts no saver as root, so as root the
# daemon runs as the unprivileged user nobody, with a home of its own; the test
# blanks the screen, finds the program covering the daemon's window with the
# effect, and unblanks: the daemon ends the program. Then the settings
# program's preview runs it in its pane. FOLDER holds the pictures.
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
from=$(cd "$2" && pwd)
NAME=xscreensaver_test
. "$(dirname "$0")/script_lib.sh"
home=$work
daemon=
as_user=
if [ "$(id -u)" -eq 0 ]; then
    as_user="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
fi
cleanup() {
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() {
    echo "xscreensaver_test: $*" >&2
    sed 's/^/  xscreensaver: /' "$home/log" >&2
    exit 1
}
# A fresh home of its own, with no ~/.xscreensaver, and the program on the
# PATH with its pictures beside it, as an install has them, where that user may
# read them (the build's folder may be closed to others).
mkdir "$home/bin"
cp "$omss" "$home/bin/omss"
cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$from"/font.kvf "$home/bin/"
[ -z "$as_user" ] || chown -R nobody "$home"
user() {
    # shellcheck disable=SC2086
    $as_user env HOME="$home" PATH="$home/bin:$PATH" "$@"
}
# The README's steps, as they are, as that user.
sed -n '/^<!-- xscreensaver_test.sh runs these lines/,/^<!-- end -->/s/^    //p' "$tests_dir/../README.md" >"$home/steps.sh"
grep -q '^mode:' "$home/steps.sh" || { echo "xscreensaver_test: no steps in the README" >&2; exit 1; }
user sh -eu "$home/steps.sh" || { echo "xscreensaver_test: the README's steps failed" >&2; exit 1; }
grep -q '^programs:	omss --root \\n$' "$home/.xscreensaver" || { echo "xscreensaver_test: the steps wrote no programs: line" >&2; exit 1; }
# Quicker, and nothing to type: what the steps leave as it is.
printf 'splash: False\nlock: False\nfade: False\nunfade: False\n' >>"$home/.xscreensaver"

user xscreensaver --no-splash --verbose >"$home/log" 2>&1 &
daemon=$!
answers() { user xscreensaver-command -time >/dev/null 2>&1; }
poll "$WAIT" answers || true # -activate below says it if not
user xscreensaver-command -activate >/dev/null 2>&1 || fail "the daemon did not take -activate"

# "forked "omss --root" in pid N on window 0x...": omss, and none of xscreensaver's own
pid=
forked() {
    [ -z "$(sed -n '/forked ".* on window /{/forked "omss --root"/!p}' "$home/log")" ] || fail "the daemon ran another screensaver"
    pid=$(sed -n 's/.*forked "omss --root" in pid \([0-9]*\) on window.*/\1/p' "$home/log" | head -n 1)
    [ -n "$pid" ]
}
poll "$WAIT" forked || true
[ -n "$pid" ] || fail "the daemon did not start omss"
covering() {
    kill -0 "$pid" 2>/dev/null || fail "omss (pid $pid) did not keep running"
    import -window root "$home/shot.png" && covered "$home/shot.png"
}
poll "$WAIT" covering || fail "the blanked screen is not covered with the effect:" \
    "$(convert "$home/shot.png" -format '%k colours, mean %[fx:mean]' info:)"

user xscreensaver-command -deactivate >/dev/null 2>&1 || fail "the daemon did not take -deactivate"
gone() { ! kill -0 "$pid" 2>/dev/null; }
poll "$WAIT" gone || fail "omss (pid $pid) still runs after unblanking"
user xscreensaver-command -exit >/dev/null 2>&1 || true
wait "$daemon" 2>/dev/null || true
daemon=

# The settings program's preview runs the line with --window-id added, and
# XSCREENSAVER_WINDOW set: the program draws into its pane.
# NOTE: not through user(), whose & would fork a shell: $! is the settings program itself.
# shellcheck disable=SC2086
$as_user env HOME="$home" PATH="$home/bin:$PATH" xscreensaver-settings >"$home/log" 2>&1 &
daemon=$!
preview=
previewing() { # the program's pid and the pane, from its command line
    for p in /proc/[0-9]*; do
        line=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null) || continue
        case $line in
        "omss --root --window-id 0x"*)
            pid=${p#/proc/}
            preview=$(printf '%s\n' "$line" | sed 's/.*--window-id \(0x[0-9a-fA-F]*\).*/\1/')
            return 0 ;;
        esac
    done
    return 1
}
poll "$WAIT" previewing || fail "the settings program did not run omss with --window-id"
pane_shows() {
    kill -0 "$pid" 2>/dev/null || fail "omss (pid $pid) ended in the preview: $(cat "$home/log")"
    xwd -silent -id "$preview" 2>/dev/null | convert xwd:- "$home/pane.png" 2>/dev/null &&
        [ "$(colours "$home/pane.png")" -gt 50 ]
}
poll "$WAIT" pane_shows || fail "the preview $preview doesn't show the effect"
echo "xscreensaver_test: the settings program ran: $(tr '\0' ' ' <"/proc/$pid/cmdline")in a pane of $(identify -format '%wx%h' "$home/pane.png")"
kill "$daemon"
wait "$daemon" 2>/dev/null || true
daemon=
poll "$WAIT" gone || fail "omss (pid $pid) still runs after the settings program ended"
echo "xscreensaver_test: ok"
