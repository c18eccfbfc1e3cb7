#!/bin/sh
# run.sh [--compat]: installs what is missing, builds, and runs the effect in a
# window. --compat runs it on Debian's SDL-2-based SDL 1.2 instead of the
# classic one (unpacked into build-compat/, not installed), which can pace the
# frames to the display and scale the window: see README.
set -eu
cd "$(dirname "$0")"
compat=
if [ "${1:-}" = "--compat" ]; then
    compat=1
    shift
fi
./setup.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOMSS_TESTS=OFF -DOMSS_BENCH=OFF >/dev/null
cmake --build build --parallel "$(nproc)"
if [ -n "$compat" ]; then
    LD_LIBRARY_PATH=$(tools/sdl12-compat build-compat)
    export LD_LIBRARY_PATH
fi
cd build
exec ./omss "$@"
