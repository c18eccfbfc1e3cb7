#!/bin/sh
# test.sh: installs what is missing, builds, and runs every test twice: in a
# normal build (g++) and in one with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang), which also replays the font fuzzer's corpus.
set -eu
cd "$(dirname "$0")"
./setup.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMSS_TESTS=ON >/dev/null
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMSS_TESTS=ON -DOMSS_SANITIZE=ON \
    -DOMSS_FUZZ=ON >/dev/null
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
echo "test.sh: every test passed"
