#!/bin/sh
# setup.sh run|web|test: installs the Debian packages that building and running
# (run), building the web page (web) or building and testing (test) need, when
# any of them is missing.
set -eu
run_packages="cmake g++ make pkg-config libsdl1.2-dev libfreetype-dev xfonts-base"
# Emscripten needs Node.js; npm comes with it from some sources, not Debian's.
web_packages="$run_packages emscripten"
command -v npm >/dev/null 2>&1 || web_packages="$web_packages npm"
test_packages="$web_packages chromium libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind xvfb xdotool x11-apps imagemagick dpkg-dev g++-mipsel-linux-gnu qemu-user"
case "${1:-}" in
run) packages=$run_packages ;;
web) packages=$web_packages ;;
test) packages=$test_packages ;;
*) echo "usage: setup.sh run|web|test" >&2; exit 2 ;;
esac

missing=
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "setup.sh: installing$missing" >&2
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
