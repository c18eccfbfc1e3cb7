#!/bin/sh
# setup.sh run|web|test: installs the Debian packages that building and running
# (run), building the web page (web) or building and testing (test) need, when
# any of them is missing. setup.sh list: prints every package. The packages
# are listed in packages.txt.
set -eu
cd "$(dirname "$0")"
# NEED: the packages of packages.txt that NEED takes: those of its own line and
# of the needs before it (run, web, test), less those whose command is there
packages() {
    sed 's/#.*//' packages.txt | awk -v need="$1" '
        BEGIN { rank["run"] = 1; rank["web"] = 2; rank["test"] = 3 }
        NF >= 2 && rank[$2] && rank[$2] <= rank[need] { print $1, $3 }' |
        while read -r name unless; do
            [ -n "$unless" ] && command -v "$unless" >/dev/null 2>&1 && continue
            echo "$name"
        done
}
case "${1:-}" in
run | web | test) wanted=$(packages "$1") ;;
list) packages test; exit 0 ;;
*) echo "usage: setup.sh run|web|test|list" >&2; exit 2 ;;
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
# qemu-user comes without its recommended qemu-user-binfmt, which would
# register qemu with the kernel for every program of another processor: the
# tests start qemu themselves.
plain= others=
for p in $missing; do
    case $p in qemu-user) plain="$plain $p" ;; *) others="$others $p" ;; esac
done
# shellcheck disable=SC2086
[ -z "$others" ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $others
# shellcheck disable=SC2086
[ -z "$plain" ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $plain
