# script_lib.sh: what the tests' shell scripts share, sourced with NAME set to
# the script's name. A work folder that goes at the end, with the programs the
# script left running: $pid (the program under test) and $host (a helper).
# fail counts a failure and goes on; the script ends with "finish".
work=$(mktemp -d)
pid= host=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$host" ] && kill "$host" 2>/dev/null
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
