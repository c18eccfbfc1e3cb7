#!/bin/sh
# web.sh [build | [--port] PORT]: installs what is missing, builds the effect
# for the browser (the web preset) into the static site build-web/site/ and,
# without "build", serves that site at http://127.0.0.1:PORT/ (8000 unless
# given) until stopped (Ctrl-C). The site needs the desktop's font, which this
# builds first with the release preset (build-release/); the page computes its
# pictures. OMSS_JOBS=N builds N at a time (every core unless given).
set -eu
cd "$(dirname "$0")"
usage() {
    echo "usage: web.sh [build | [--port] PORT]   (PORT: 8000 unless given)"
}
bad() {
    usage >&2
    exit 2
}
mode=serve port=8000
case "${1:-}" in
"") ;;
build) [ $# -eq 1 ] || bad; mode=build ;;
-h | --help) usage; exit 0 ;;
--port) [ $# -eq 2 ] || bad; port=$2 ;;
*) [ $# -eq 1 ] || bad; port=$1 ;;
esac
case $port in
"" | *[!0-9]* | ??????*) bad ;;
esac
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then bad; fi
./setup.sh web

# Before the build, which takes minutes: a port another program holds is told
# of now. The server checks again when it starts.
if [ "$mode" = serve ]; then
    why=$(node -e '
        const server = require("node:net").createServer();
        server.once("error", (error) => { console.log(error.code); process.exit(1); });
        server.listen(Number(process.argv[1]), "127.0.0.1", () => server.close());' "$port") || {
        if [ "$why" = EADDRINUSE ]; then
            other=8080
            [ "$port" != 8080 ] || other=8081
            echo "web.sh: port $port is busy: another program listens on 127.0.0.1:$port." \
                "./web.sh PORT serves the page on another port, as ./web.sh $other." >&2
        else
            echo "web.sh: can't serve on 127.0.0.1:$port: ${why:-no reason given}" >&2
        fi
        exit 1
    }
fi

jobs=${OMSS_JOBS:-$(nproc)}
# The desktop tools make the font (FreeType is not there for the web).
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$jobs" --target default_font
cmake --preset web >/dev/null
cmake --build --preset web --parallel "$jobs"
echo "web.sh: the site is in build-web/site/ ($(du -sk build-web/site | cut -f1) KB)"

[ "$mode" = build ] && exit 0
exec node web/serve.mjs build-web/site "$port"
