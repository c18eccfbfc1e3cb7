#!/bin/sh
# run_script_test.sh RUN_SH: ./run.sh as a person runs it, from a folder of
# their own, with what it installs and builds stood in for: the program it
# starts in build-release/ gets the arguments, a relative folder taken from
# where run.sh was started, and that folder for snapshots in OMSS_SNAPSHOTS
# (which the program leaves alone for --snapshots and a screensaver's run).
set -eu
NAME=run_script_test
. "$(dirname "$0")/script_lib.sh"
work=$(cd "$work" && pwd -P)
mkdir -p "$work/tree/tools" "$work/tree/build-release" "$work/bin" "$work/here"
cp "$1" "$work/tree/run.sh"
stand_in() { # PATH LINE...: a script that does LINE...
    script=$1
    shift
    printf '#!/bin/sh\n' >"$script"
    printf '%s\n' "$@" >>"$script"
    chmod +x "$script"
}
stand_in "$work/tree/setup.sh" 'exit 0'
stand_in "$work/bin/cmake" 'exit 0'
stand_in "$work/tree/tools/sdl12-compat" 'echo /compat'
stand_in "$work/tree/build-release/omss" \
    'echo "in $(pwd) ${LD_LIBRARY_PATH:+with $LD_LIBRARY_PATH }snapshots in ${OMSS_SNAPSHOTS:-?} as:" "$@"'

# ARGUMENTS | WHAT THE PROGRAM GETS ($here: the folder run.sh was started from)
while IFS='|' read -r args expect; do
    here=$work/here
    expect=$(eval "echo \"$expect\"")
    # shellcheck disable=SC2086
    got=$(cd "$here" && PATH="$work/bin:$PATH" env -u LD_LIBRARY_PATH "$work/tree/run.sh" $args 2>&1) ||
        fail "run.sh $args failed: $got"
    [ "$got" = "in $work/tree/build-release $expect" ] ||
        fail "run.sh $args: the program got \"$got\", not \"in $work/tree/build-release $expect\""
done <<'EOF_CASES'
|snapshots in $here as:
--scale 2|snapshots in $here as: --scale 2
--snapshots shots|snapshots in $here as: --snapshots $here/shots
--snapshots=/elsewhere --fps 30|snapshots in $here as: --snapshots=/elsewhere --fps 30
--pictures pics --compat|with /compat snapshots in $here as: --pictures $here/pics
--pictures=pics|snapshots in $here as: --pictures=$here/pics
--root --pictures pics|snapshots in $here as: --root --pictures $here/pics
--window-id 0x1e00007|snapshots in $here as: --window-id 0x1e00007
EOF_CASES

finish
echo "run_script_test: ok"
