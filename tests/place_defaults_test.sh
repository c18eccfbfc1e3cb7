#!/bin/sh
# place_defaults_test.sh SCRIPT: cmake/place-defaults.cmake puts the build's
# default files next to the program where the name is free or holds the
# default it put there last, and never replaces a file of a person's.
set -eu
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "place_defaults_test: $*" >&2
    failures=$((failures + 1))
}
mkdir "$work/from" "$work/to"
place() {
    cmake -DFROM="$work/from" -DTO="$work/to" "-DNAMES=a;b;c;d;e" -P "$script" >"$work/said.txt"
}
for n in a b c d e; do echo "default 1 of $n" >"$work/from/$n"; done
echo "mine" >"$work/to/b"         # a person's, there before any build
ln -s elsewhere "$work/to/d"      # a link, to nothing
mkdir "$work/to/e"                # a folder
place
[ "$(cat "$work/to/a")" = "default 1 of a" ] || fail "a free name did not get the default"
[ "$(cat "$work/to/b")" = mine ] || fail "a person's file was replaced"
grep -q "Keeping $work/to/b" "$work/said.txt" || fail "keeping a person's file went unsaid"
[ -L "$work/to/d" ] && [ -d "$work/to/e" ] || fail "a link or a folder in the way was replaced"

# New defaults: the old default is replaced, a person's file put there since stays.
for n in a b c d e; do echo "default 2 of $n" >"$work/from/$n"; done
echo "mine too" >"$work/to/c"
place
[ "$(cat "$work/to/a")" = "default 2 of a" ] || fail "the old default was not replaced by the new"
[ "$(cat "$work/to/b")" = mine ] || fail "a person's file was replaced by new defaults"
[ "$(cat "$work/to/c")" = "mine too" ] || fail "a person's file over a placed default was replaced"
rm "$work/to/a"
place
[ "$(cat "$work/to/a")" = "default 2 of a" ] || fail "a removed default did not come back"

[ "$failures" -eq 0 ] || exit 1
echo "place_defaults_test: ok"
