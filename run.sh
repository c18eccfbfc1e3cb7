#!/bin/sh
# run.sh: installs what is missing, builds, and runs the effect in a window.
set -eu
cd "$(dirname "$0")"
./setup.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOMSS_TESTS=OFF -DOMSS_BENCH=OFF >/dev/null
cmake --build build --parallel "$(nproc)"
cd build
exec ./omss "$@"
