#!/bin/sh
# test.sh [STAGE...]: installs what is missing (setup.sh test), builds, and
# runs the tests of every stage in turn, or of the stages named; each stage
# builds with a preset of CMakePresets.json, in a folder of its own.
# test.sh --list names the stages. OMSS_JOBS=N builds and tests N at a time
# (every core unless given). test.sh quick, the loop while working, is only
# run when named.
set -eu
cd "$(dirname "$0")"

stages="classic compat asan mipsel web psp"
named_only="quick"
describe() {
    case $1 in
    quick) echo "the unit tests and the first case of each exhaustive table, in the test preset's build/ (docs/testing.md)" ;;
    classic) echo "the test preset (build/, g++) on Debian's classic SDL 1.2" ;;
    compat) echo "the same binaries on Debian's SDL-2-based SDL 1.2, unpacked into build-compat/" ;;
    asan) echo "the asan preset (build-asan/, clang): AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers' seeds" ;;
    mipsel) echo "the mipsel preset (build-mipsel/): 32-bit little-endian MIPS, the handheld's, under qemu-mipsel" ;;
    web) echo "the web preset (./web.sh build): the page in headless Chromium, through playwright-core" ;;
    psp) echo "the psp preset (build-psp/): EBOOT.PBP and omss-psp.zip, run in PPSSPP (EmulatorJS) in headless Chromium" ;;
    esac
}
usage() {
    echo "usage: test.sh [--list] [STAGE...]   (stages: $stages; named only: $named_only)"
}
case "${1:-}" in
--list) for s in $stages $named_only; do printf '%-8s %s\n' "$s" "$(describe "$s")"; done; exit 0 ;;
-h | --help) usage; exit 0 ;;
esac
for s in "$@"; do
    case " $stages $named_only " in
    *" $s "*) ;;
    *) echo "test.sh: there is no stage \"$s\"" >&2; usage >&2; exit 2 ;;
    esac
done
[ $# -gt 0 ] || set -- $stages

./setup.sh test
jobs=${OMSS_JOBS:-$(nproc)}
build() { # PRESET
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" --parallel "$jobs"
}
for stage do
    echo "test.sh: $stage, $(describe "$stage")"
    case $stage in
    quick)
        build test
        ctest --preset test --parallel "$jobs" --no-tests=error -L '^(unit|quick)$'
        ;;
    classic)
        build test
        OMSS_EXPECT_SDL=1.2.15 ctest --preset test --parallel "$jobs"
        ;;
    compat)
        build test
        compat=$(tools/sdl12-compat build-compat)
        LD_LIBRARY_PATH="$compat" OMSS_EXPECT_SDL=1.2.60 ctest --preset test --parallel "$jobs"
        ;;
    asan)
        build asan
        ctest --preset asan --parallel "$jobs"
        ;;
    mipsel)
        build mipsel
        OMSS_EXPECT_SDL=1.2.15 ctest --preset mipsel --parallel "$jobs"
        ;;
    web)
        # the desktop's mkpictures, which the page's pictures are held against
        cmake --preset test >/dev/null
        cmake --build --preset test --parallel "$jobs" --target mkpictures
        ./web.sh build
        # playwright-core from npm, as web/package-lock.json pins it, into web/node_modules/
        cmp -s web/package-lock.json web/node_modules/.omss-lock 2>/dev/null ||
            { npm ci --prefix web --no-audit --no-fund && cp web/package-lock.json web/node_modules/.omss-lock; }
        node --test web/tests/page.test.mjs web/tests/check-imports.test.mjs
        ;;
    psp)
        # The desktop's default font and pictures, recorder and font viewer, which the zip and the tests take.
        cmake --preset release >/dev/null
        cmake --build --preset release --parallel "$jobs" --target default_font pictures recorder kvfshow
        build psp
        ctest --test-dir build-psp --output-on-failure
        cmake -DEBOOT=build-psp/EBOOT.PBP -DDATA=build-release/defaults -DOUT=build-psp/omss-psp.zip -P cmake/psp-zip.cmake
        # The emulator and playwright-core from npm, as psp/package-lock.json pins them, into psp/node_modules/
        cmp -s psp/package-lock.json psp/node_modules/.omss-lock 2>/dev/null ||
            { npm ci --prefix psp --omit=optional --no-audit --no-fund && cp psp/package-lock.json psp/node_modules/.omss-lock; }
        node --test psp/tests/emulator.test.mjs
        ;;
    esac
done
echo "test.sh: every test of $* passed"
