#!/bin/sh
# burst_test.sh OMSS FOLDER: a burst of 400 key events, far more than the
# effect takes (one a frame), then Escape, S or the window closed, in a real X
# window (run it under with-xvfb): each still acts, and soon, as the last thing
# sent. It prints how long after it each acted; only that each did within a
# minute is held. FOLDER holds the pictures.
set -eu
omss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
NAME=burst_test
. "$(dirname "$0")/script_lib.sh"
copy_pictures "$2"
cd "$work"
mkdir shots

# LAST [FILE]: a fresh run, the burst, then LAST; the figure into said.txt
burst() {
    "$omss" --snapshots "$work/shots" >out.txt 2>err.txt &
    pid=$!
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^omss$' | head -n 1) || { fail "$1: no window"; return 1; }
    xdotool windowfocus --sync "$win"
    in_main_loop "$pid" "$work/shots" || { fail "$1: the run did not begin"; return 1; }
    /usr/bin/python3 "$tests_dir/xhelper.py" burst "$win" 400 "$1" "$pid" ${2:+"$2"} >said.txt || fail "$1 after the burst: $(cat said.txt)"
    echo "burst_test: $(cat said.txt)"
}
for last in Escape close; do
    burst "$last" || continue
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "$last after the burst: exit status $status, not 0"
    [ ! -s err.txt ] || fail "$last after the burst: the run wrote $(cat err.txt)"
done
if burst s "$work/shots/omss1.bmp"; then
    kill -TERM "$pid" && wait "$pid" || fail "S after the burst: the run didn't end well on SIGTERM"
    pid=
fi
finish
echo "burst_test: ok"
