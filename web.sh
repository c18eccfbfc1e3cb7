#!/bin/sh
# web.sh [build]: installs what is missing, builds the effect for the browser
# into the static site build-web/site/ and, without "build", serves that site
# at http://127.0.0.1:8000/ until stopped (Ctrl-C). The site needs the desktop
# build's font, which this builds first in build/; the page computes its pictures.
set -eu
cd "$(dirname "$0")"
case "${1:-serve}" in
build | serve) ;;
*) echo "usage: web.sh [build]" >&2; exit 2 ;;
esac
./setup.sh web

# The desktop tools make the font (FreeType is not there for the web).
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DOMSS_TESTS=OFF -DOMSS_BENCH=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target default_font

# This machine's Node may not be Debian's: Emscripten's optimiser needs Debian's
# JavaScript packages. pkg-config must find Emscripten's sdl.pc, not the desktop's.
NODE_PATH=/usr/share/nodejs
PKG_CONFIG_LIBDIR=$(em-config CACHE)/sysroot/lib/pkgconfig
PKG_CONFIG_PATH=
export NODE_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_PATH
[ -f build-web/CMakeCache.txt ] || emcmake cmake -S web -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DOMSS_DATA="$(pwd)/build" >/dev/null
cmake --build build-web --parallel "$(nproc)"
echo "web.sh: the site is in build-web/site/ ($(du -sk build-web/site | cut -f1) KB)"

[ "${1:-serve}" = build ] && exit 0
exec node web/serve.mjs build-web/site 8000
