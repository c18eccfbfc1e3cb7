#!/bin/sh
# install_test.sh BUILD: `cmake --install BUILD --prefix P` and the installed
# program (run it under with-xvfb): the files in place, a desktop entry that
# desktop-file-validate passes, its icon, xscreensaver's settings and the
# options they offer, the AppStream metadata, a man page that renders without
# warnings; the program run from an empty folder and from a moved prefix,
# reading the installed pictures, --pictures and --snapshots, and folders that
# aren't there.
set -eu
build=$(cd "$1" && pwd)
NAME=install_test
. "$(dirname "$0")/script_lib.sh"
work=$(cd "$work" && pwd -P) # as /proc names the program's folders
cmake --install "$build" --prefix "$work/P" >"$work/install.txt" || { cat "$work/install.txt" >&2; exit 1; }
P=$work/P
for f in bin/omss share/omss/font.kvf share/omss/img1.bmp share/omss/img2.bmp share/omss/img3.bmp \
    share/omss/img4.bmp share/applications/omss.desktop share/icons/hicolor/128x128/apps/omss.png \
    share/xscreensaver/config/omss.xml share/metainfo/org.example.omss.metainfo.xml share/man/man6/omss.6; do
    [ -f "$P/$f" ] || fail "no $f in the prefix"
done
[ ! -e "$P/games" ] && [ ! -e "$P/share/games" ] || fail "the install holds the package's layout too"
desktop-file-validate "$P/share/applications/omss.desktop" || fail "desktop-file-validate refuses the desktop entry"
[ "$(identify -format '%m %wx%h' "$P/share/icons/hicolor/128x128/apps/omss.png")" = "PNG 128x128" ] ||
    fail "the icon is not a 128 x 128 PNG"
/usr/bin/python3 -c '
import sys, xml.etree.ElementTree as t
r = t.parse(sys.argv[1]).getroot()
assert r.tag == "screensaver" and r.get("name") == "omss", "not omss'"'"'s settings"
assert r.find("command").get("arg") == "--root", "no --root"
offered = {e.get("arg") or e.get("arg-set") for e in r.iter()}
for arg in ("--drift-every %", "--look calm", "--look bold", "--frame whole"):
    assert arg in offered, "no " + arg
assert "--look storm" not in offered, "a screensaver offers the look that flashes"
' "$P/share/xscreensaver/config/omss.xml" || fail "xscreensaver's settings file is not right"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$P/share/man/man6/omss.6" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
MANWIDTH=80 man -l "$P/share/man/man6/omss.6" 2>/dev/null | grep -q -- "--window-id" || fail "the man page does not render"

# STATUS PATTERN ARGS...: the installed program from $where, its status and
# the one line it says. STATUS "runs": a working run, which is given
# --snapshots "$work/shots" and ended with SIGTERM once it has entered it
# (everything read, its main loop begun): then its status is 0.
check() {
    expect=$1 pattern=$2
    shift 2
    status=0
    if [ "$expect" = runs ]; then
        (cd "$where" && SDL_VIDEODRIVER=dummy exec "$P/bin/omss" "$@" --snapshots "$work/shots") </dev/null \
            >"$work/out.txt" 2>"$work/err.txt" &
        pid=$!
        if in_main_loop "$pid" "$work/shots"; then
            kill -TERM "$pid"
        elif running "$pid"; then
            kill "$pid"
            fail "from $where, omss $*: still starting at the deadline"
        fi
        wait "$pid" || status=$?
        pid=
        expect=0
    else
        (cd "$where" && SDL_VIDEODRIVER=dummy timeout 60 "$P/bin/omss" "$@") </dev/null >"$work/out.txt" 2>"$work/err.txt" ||
            status=$?
    fi
    [ "$status" -eq "$expect" ] || fail "from $where, omss $*: exit status $status, not $expect: $(cat "$work/err.txt")"
    if [ -n "$pattern" ]; then
        grep -q -- "$pattern" "$work/err.txt" || fail "omss $*: stderr does not say \"$pattern\": $(cat "$work/err.txt")"
        [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "omss $*: not one line on stderr"
    else
        [ ! -s "$work/err.txt" ] || fail "from $where, omss $*: $(cat "$work/err.txt")"
    fi
}
mkdir "$work/empty" "$work/own" "$work/shots"
where=$work/empty
check runs ""
check 2 'omss: --pictures: there is no folder "nowhere"' --pictures nowhere
check 2 'omss: --snapshots: there is no folder "nowhere"' --snapshots nowhere
check 2 'omss: --pictures: "/etc/passwd" is not a folder' --pictures /etc/passwd
# A folder with a picture of its own is where the pictures are read from.
printf 'not a picture' >"$work/own/img1.bmp"
where=$work/own
check 1 "couldn't load img1.bmp: it is not a BMP picture" 
where=$work/empty
check 1 "couldn't load img1.bmp: it is not a BMP picture" --pictures ../own
cp "$P"/share/omss/* "$work/own/"
check runs "" --pictures "$work/own"
mv "$P" "$work/Q"
P=$work/Q
check runs "" # the prefix moved: found from the program itself

# --snapshots: S saves there, and nowhere else.
(cd "$work/empty" && exec "$P/bin/omss" --snapshots ../shots >"$work/out.txt" 2>"$work/err.txt") &
pid=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^omss$' | head -n 1) || { fail "no window"; exit 1; }
# a key pressed before the run reads its keys may be lost on a loaded machine
in_main_loop "$pid" "$work/shots" || fail "the run never began its main loop"
xdotool windowfocus --sync "$win" key s
saved() { [ -f "$work/shots/omss1.bmp" ]; }
poll "$WAIT" saved || fail "S saved no omss1.bmp in --snapshots' folder"
[ -z "$(find "$work/empty" "$P" -name 'omss*.bmp')" ] || fail "a snapshot went elsewhere"
xdotool key Escape
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ ! -s "$work/err.txt" ] || fail "the installed program wrote to stderr: $(cat "$work/err.txt")"

finish
echo "install_test: ok"
