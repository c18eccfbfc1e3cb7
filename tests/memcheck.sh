#!/bin/sh
# memcheck.sh DRIVER FOLDER: a whole session under valgrind's memcheck (run it
# under with-xvfb): start-up with the loading notice, 200 frames, colour
# changes, snapshots and a failed one, shutdown. Any invalid access, use of
# an uninitialised value or block definitely lost fails it.
set -eu
driver=$1
from=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$from"/img1.bmp "$from"/img2.bmp "$from"/img3.bmp "$from"/img4.bmp "$from"/font.kvf "$work"/
cd "$work"
valgrind --quiet --keep-debuginfo=yes --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --track-origins=yes --suppressions="$here/valgrind.supp" \
    "$driver" 200
