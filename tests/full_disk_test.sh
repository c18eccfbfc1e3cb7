#!/bin/sh
# full_disk_test.sh KVFMAKE KVFSHOW RECORDER OWN_PICTURES MKPICTURES LOOKCHECK
# FONT FOLDER: the tools writing onto a disk with no room for what they write.
# Each must fail with the system's reason, keep the old file as it was and
# leave no partial file; a tool's figures sent there are lost, and it says so.
# The small disk is a tmpfs that the test mounts in a mount namespace of its
# own (as root, or as a user through a user namespace); where that can't be
# had, a file-size limit stands in for it. FOLDER holds the pictures the build made.
set -eu
if [ -z "${FULL_DISK_MODE:-}" ]; then
    for how in "unshare -rm" "unshare -m"; do
        if $how true 2>/dev/null; then
            FULL_DISK_MODE=tmpfs exec $how "$0" "$@"
        fi
    done
    FULL_DISK_MODE=limit exec "$0" "$@"
fi
kvfmake=$1 kvfshow=$2 recorder=$3 own=$4 mkpictures=$5 lookcheck=$6 font=$7 from=$8
work=$(mktemp -d)
small=$work/small
mkdir "$small" "$work/keep"
mode=$FULL_DISK_MODE
if [ "$mode" = tmpfs ] && ! mount -t tmpfs -o size=1m omss-full "$small" 2>/dev/null; then
    mode=limit
fi
trap '[ "$mode" = tmpfs ] && umount "$small"; rm -rf "$work"' EXIT
echo "full_disk_test: $([ "$mode" = tmpfs ] && echo "a 1 MB tmpfs" || echo "a file-size limit")"
cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$work/"
failures=0
fail() {
    echo "full_disk_test: $*" >&2
    failures=$((failures + 1))
}

# FREE_KB COMMAND...: runs the command in $work with that much room left on the
# small disk (none: 0), or under a file-size limit far below what it writes
on_small_disk() {
    free_kb=$1
    shift
    if [ "$mode" = tmpfs ]; then
        dd if=/dev/zero of="$small/filler" bs=1k 2>/dev/null || true # fills it up
        [ "$free_kb" -eq 0 ] || truncate -s "-${free_kb}k" "$small/filler"
        status=0
        (cd "$work" && "$@") >"$work/out.txt" 2>&1 || status=$?
        rm -f "$small/filler"
    else
        status=0
        (cd "$work" && trap '' XFSZ && ulimit -f 16 && "$@") >"$work/out.txt" 2>&1 || status=$?
    fi
}

# NAME WHAT FILES...: the command failed, said what, and the files are as they were
check() {
    name=$1 what=$2
    shift 2
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1"
    grep -q -e "$what" "$work/out.txt" || fail "$name doesn't say \"$what\": $(cat "$work/out.txt")"
    for f in "$@"; do
        cmp -s "$small/$f" "$work/keep/$f" || fail "$name changed or removed $f"
    done
    left=$(cd "$small" && find . -name '*.new-*')
    [ -z "$left" ] || fail "$name left $left"
}

# OLD FILES...: each file on the small disk holds old bytes, and a copy is kept
old() {
    for f in "$@"; do
        mkdir -p "$(dirname "$small/$f")" "$(dirname "$work/keep/$f")"
        echo "old $f" >"$small/$f"
        cp "$small/$f" "$work/keep/$f"
    done
}

old font.kvf sample.bmp frames/frame00001.bmp img1.bmp img2.bmp img3.bmp img4.bmp
"$kvfmake" "$font" 12 "$work/font.kvf" >/dev/null # the font to show, made where there is room

on_small_disk 0 "$kvfmake" "$font" 12 "$small/font.kvf"
reason="\(No space left on device\|File too large\)$" # the system's
check kvfmake "couldn't write $small/font.kvf: $reason" font.kvf
on_small_disk 0 "$kvfshow" "$work/font.kvf" "$small/sample.bmp"
check kvfshow "couldn't write $small/sample.bmp: $reason" sample.bmp
on_small_disk 0 "$recorder" -f 4 -e 2 "$small/frames"
check recorder "couldn't write $small/frames/frame00001.bmp: $reason" frames/frame00001.bmp
# room for one new picture, not for two: still none is replaced (the reason is
# ImageMagick's; under a file-size limit its working folder fails first)
on_small_disk 500 "$own" img1.bmp img2.bmp img3.bmp img4.bmp "$small"
check own-pictures "can't write img[12].bmp in " img1.bmp img2.bmp img3.bmp img4.bmp
on_small_disk 500 "$mkpictures" "$small"
check mkpictures "couldn't write $small/img[12].bmp: \(No space left on device\|File too large\); no picture was replaced" \
    img1.bmp img2.bmp img3.bmp img4.bmp
if [ "$mode" = tmpfs ]; then # its few hundred bytes are far below a file-size limit
    on_small_disk 0 sh -c "exec \"\$0\" >\"$small/figures.txt\"" "$lookcheck"
    check lookcheck "lookcheck: couldn't write to standard output: $reason"
fi

[ "$failures" -eq 0 ] || exit 1
echo "full_disk_test: ok"
