#!/bin/sh
# setup.sh run|test: installs the Debian packages that building and running
# (run) or building and testing (test) need, when any of them is missing.
# setup.sh list: prints every package. The packages are listed in packages.txt.
set -eu
cd "$(dirname "$0")"
# NEED: the packages of packages.txt that NEED (run or test) takes
packages() {
    sed 's/#.*//' packages.txt | awk -v need="$1" 'NF == 2 && ($2 == "run" || need == "test") { print $1 }'
}
case "${1:-}" in
run | test) wanted=$(packages "$1") ;;
list) packages test; exit 0 ;;
*) echo "usage: setup.sh run|test|list" >&2; exit 2 ;;
esac

missing=
for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "setup.sh: installing$missing" >&2
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
