#!/bin/sh
# web.sh [build]: installs what is missing, builds the effect for the browser
# (the web preset) into the static site build-web/site/ and, without "build",
# serves that site at http://127.0.0.1:8000/ until stopped (Ctrl-C). The site
# needs the desktop's font, which this builds first with the release preset
# (build-release/); the page computes its pictures.
set -eu
cd "$(dirname "$0")"
case "${1:-serve}" in
build | serve) ;;
-h | --help) echo "usage: web.sh [build]"; exit 0 ;;
*) echo "usage: web.sh [build]" >&2; exit 2 ;;
esac
./setup.sh web

# The desktop tools make the font (FreeType is not there for the web).
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target default_font
# A folder made from web/ alone, before the presets, is made anew.
grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/web$' build-web/CMakeCache.txt && rm -rf build-web
cmake --preset web >/dev/null
cmake --build --preset web --parallel "$(nproc)"
echo "web.sh: the site is in build-web/site/ ($(du -sk build-web/site | cut -f1) KB)"

[ "${1:-serve}" = build ] && exit 0
exec node web/serve.mjs build-web/site 8000
