#!/bin/sh
# run.sh [--compat] [ARGUMENT...]: installs what is missing, builds the
# program with the release preset into build-release/ (test.sh keeps build/
# and the other folders to itself), and runs it
# there, in a window, with the arguments (build-release/omss --help lists
# them). --compat, anywhere among them, runs it on Debian's SDL-2-based SDL 1.2
# instead of the classic one (unpacked into build-compat/, not installed),
# which can pace the frames to the display and scale the window: see
# docs/performance.md.
# A folder given to --pictures or --snapshots is taken from where run.sh was
# started, and snapshots go there (OMSS_SNAPSHOTS) unless --snapshots names
# another folder.
set -eu
caller=$(pwd)
cd "$(dirname "$0")"
compat=
folder_next=
for arg do
    shift
    if [ -n "$folder_next" ]; then
        case $arg in /*) ;; *) arg=$caller/$arg ;; esac
        folder_next=
    fi
    case $arg in
    --compat) compat=1; continue ;;
    --pictures | --snapshots) folder_next=1 ;;
    --pictures=/* | --snapshots=/*) ;;
    --pictures=?* | --snapshots=?*) arg=${arg%%=*}=$caller/${arg#*=} ;;
    esac
    set -- "$@" "$arg"
done
./setup.sh run
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)"
if [ -n "$compat" ]; then
    LD_LIBRARY_PATH=$(tools/sdl12-compat build-compat)
    export LD_LIBRARY_PATH
fi
cd build-release
OMSS_SNAPSHOTS=$caller
export OMSS_SNAPSHOTS
exec ./omss "$@"
