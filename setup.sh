#!/bin/sh
# setup.sh run|test: installs the Debian packages that building and running
# (run) or building and testing (test) need, when any of them is missing.
set -eu
run_packages="cmake g++ make pkg-config libsdl1.2-dev libfreetype-dev xfonts-base"
test_packages="$run_packages libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind xvfb xdotool x11-apps imagemagick dpkg-dev g++-mipsel-linux-gnu qemu-user"
case "${1:-}" in
run) packages=$run_packages ;;
test) packages=$test_packages ;;
*) echo "usage: setup.sh run|test" >&2; exit 2 ;;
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
