#!/bin/sh
# package_test.sh BUILD: the Debian package made from BUILD as cpack --preset
# deb makes it from the release build, packed under umask 000 (run it under
# with-xvfb with XVFB_SIZE=1280x720): its modes are Debian's, lintian finds no
# error in it and appstreamcli passes its
# metainfo; unpacked, its files lie where Debian, the desktop and xscreensaver
# look for them, and the program runs as a screensaver from where xscreensaver
# runs its screensavers, finding its data from its own place. Nothing is
# installed on the machine.
set -eu
build=$(cd "$1" && pwd)
NAME=package_test
. "$(dirname "$0")/script_lib.sh"
cd "$work"
# NOTE: packed under the loosest umask: the package's modes are its own.
(umask 000 && cpack --config "$build/CPackConfig.cmake" -B "$work/package") >cpack.txt 2>&1 || { cat cpack.txt >&2; exit 1; }
deb=$(ls package/*.deb)
echo "package_test: $(basename "$deb"), $(($(stat -c %s "$deb") / 1024)) KB"

status=0
lintian -I --pedantic "$deb" >lintian.txt 2>&1 || status=$?
grep -v '^running with root privileges' lintian.txt | sed 's/^/package_test: lintian: /'
[ "$status" -eq 0 ] && ! grep -q '^E:' lintian.txt || fail "lintian finds errors (status $status)"

! grep -q 'non-standard-dir-perm\|non-standard-file-perm\|non-standard-executable-perm' lintian.txt ||
    fail "lintian finds modes that aren't Debian's"
# Folders 0755, files 0644 or (the programs) 0755, whatever the umask.
dpkg-deb -c "$deb" | awk '
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "package_test: folder " $NF " is " $1; bad = 1 }
    $1 ~ /^-/ && $1 != "-rw-r--r--" && !($1 == "-rwxr-xr-x" && $NF ~ /^\.\/usr\/games\//) { print "package_test: file " $NF " is " $1; bad = 1 }
    END { exit bad }' >&2 || fail "the package's modes follow the packer's umask"

dpkg-deb -x "$deb" root
status=0
appstreamcli validate --no-net root/usr/share/metainfo/*.metainfo.xml >appstream.txt 2>&1 || status=$?
sed 's/^/package_test: appstreamcli: /' appstream.txt
[ "$status" -eq 0 ] || fail "appstreamcli refuses the metainfo (status $status)"

for f in usr/games/omss usr/games/omss-mkpictures usr/games/omss-own-pictures usr/share/games/omss/font.kvf usr/share/games/omss/img1.bmp usr/share/games/omss/img2.bmp \
    usr/share/games/omss/img3.bmp usr/share/games/omss/img4.bmp usr/share/applications/omss.desktop \
    usr/share/icons/hicolor/128x128/apps/omss.png usr/share/man/man6/omss.6.gz \
    usr/share/xscreensaver/config/omss.xml usr/share/doc/omss/copyright usr/share/doc/omss/changelog.gz; do
    [ -f "root/$f" ] || fail "the package has no /$f"
done
[ "$(readlink -f root/usr/libexec/xscreensaver/omss)" = "$work/root/usr/games/omss" ] ||
    fail "/usr/libexec/xscreensaver/omss is not the program"
gzip -t root/usr/share/man/man6/omss.6.gz root/usr/share/doc/omss/changelog.gz || fail "not complete gzip files"
[ ! -e root/usr/bin ] && [ ! -e root/usr/share/omss ] || fail "the package holds the install's layout too"
desktop-file-validate root/usr/share/applications/omss.desktop || fail "desktop-file-validate refuses the entry"

# The picture tools, as the man page names them: each makes the four pictures.
for tool in omss-mkpictures omss-own-pictures; do
    as_roff=$(printf '%s' "$tool" | sed 's/-/\\-/g')
    zcat "root/usr/share/man/man6/$tool.6.gz" | grep -qxF ".B $as_roff" || fail "the man page doesn't name $tool"
done
mkdir made
root/usr/games/omss-mkpictures --look bold made >tool.txt 2>&1 || fail "omss-mkpictures: $(cat tool.txt)"
mkdir own && (cd own && ../root/usr/games/omss-own-pictures ../made/img1.bmp ../made/img2.bmp ../made/img3.bmp \
    ../made/img4.bmp) >tool.txt 2>&1 || fail "omss-own-pictures: $(cat tool.txt)"
grep -q '^omss-own-pictures: wrote img1.bmp to img4.bmp in \.,' tool.txt || fail "omss-own-pictures said: $(cat tool.txt)"
# --full asks the installed omss-mkpictures whether they flash: storm's do.
mkdir storm && root/usr/games/omss-mkpictures --look storm storm >/dev/null 2>&1 || fail "omss-mkpictures --look storm"
mkdir full && (cd full && env -u OMSS_MKPICTURES PATH=/usr/bin:/bin ../root/usr/games/omss-own-pictures --full \
    ../storm/img1.bmp ../storm/img2.bmp ../storm/img3.bmp ../storm/img4.bmp) >tool.txt 2>&1 ||
    fail "omss-own-pictures --full: $(cat tool.txt)"
grep -q '^omss-own-pictures: .*flash' tool.txt || fail "omss-own-pictures --full gave storm's pictures no warning: $(cat tool.txt)"
for n in 1 2 3 4; do
    [ "$(identify -format '%wx%h' made/img$n.bmp own/img$n.bmp 2>/dev/null)" = 480x272480x272 ] ||
        fail "the tools made no img$n.bmp of 480 x 272"
done

root_covered() {
    import -window root shot.png 2>/dev/null && covered shot.png
}
# The menu entry's line covers the screen: no black bands, no grainy strip.
exec_line=$(sed -n 's/^Exec=omss //p' root/usr/share/applications/omss.desktop | head -n 1)
# shellcheck disable=SC2086
SDL_VIDEODRIVER=x11 root/usr/games/omss $exec_line >out.txt 2>err.txt &
pid=$!
poll "$WAIT" root_covered || fail "the menu entry's omss $exec_line doesn't cover the screen: $(cat err.txt)"
kill -TERM "$pid"
wait "$pid" || fail "the menu entry's run ended with status $? on SIGTERM"
pid=

# Run as xscreensaver would, from a folder with a stray picture.
printf 'not a picture' >img1.bmp
env -u XSCREENSAVER_WINDOW root/usr/libexec/xscreensaver/omss --root >out.txt 2>err.txt &
pid=$!
poll "$WAIT" root_covered || fail "the unpacked program doesn't cover the screen: $(cat err.txt)"
kill -TERM "$pid"
wait "$pid" || fail "the unpacked program ended with status $? on SIGTERM"
pid=
[ ! -s err.txt ] || fail "the unpacked program wrote: $(cat err.txt)"

finish
echo "package_test: ok"
