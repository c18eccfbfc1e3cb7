#!/bin/sh
# test.sh: installs what is missing, builds, and runs every test:
#  1. the g++ build on Debian's classic SDL 1.2;
#  2. the same binaries on Debian's SDL-2-based SDL 1.2 (sdl12-compat),
#     unpacked into build-compat/ without installing it;
#  3. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer,
#     which also replays the fuzzers' seeds;
#  4. a cross build for 32-bit little-endian MIPS, the handheld's instruction
#     set, run under qemu-mipsel (cmake/mipsel.cmake, tools/mipsel-sysroot);
#  5. the web page (./web.sh build) in headless chromium, through playwright-core,
#     and the page build's check of the SDL calls it takes from Emscripten.
set -eu
cd "$(dirname "$0")"
./setup.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMSS_TESTS=ON >/dev/null
cmake --build build --parallel "$jobs"
echo "test.sh: classic SDL 1.2"
OMSS_EXPECT_SDL=1.2.15 ctest --test-dir build --output-on-failure --parallel "$jobs"

compat=$(tools/sdl12-compat build-compat)
echo "test.sh: SDL 1.2 on SDL 2 (sdl12-compat)"
LD_LIBRARY_PATH="$compat" OMSS_EXPECT_SDL=1.2.60 ctest --test-dir build --output-on-failure --parallel "$jobs"

cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMSS_TESTS=ON \
    -DOMSS_SANITIZE=ON -DOMSS_FUZZ=ON >/dev/null
cmake --build build-asan --parallel "$jobs"
echo "test.sh: sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs"

cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOMSS_TESTS=ON -DOMSS_BENCH=OFF >/dev/null
cmake --build build-mipsel --parallel "$jobs"
echo "test.sh: 32-bit little-endian MIPS under qemu-mipsel"
OMSS_EXPECT_SDL=1.2.15 ctest --test-dir build-mipsel --output-on-failure --parallel "$jobs"

./web.sh build
# playwright-core from npm, as web/package-lock.json pins it, into web/node_modules/
cmp -s web/package-lock.json web/node_modules/.omss-lock 2>/dev/null ||
    { npm ci --prefix web --no-audit --no-fund && cp web/package-lock.json web/node_modules/.omss-lock; }
echo "test.sh: the page in a browser"
node --test web/tests/page.test.mjs web/tests/check-imports.test.mjs
echo "test.sh: every test passed"
