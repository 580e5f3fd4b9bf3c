#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it: it holds the installed
# files below /usr, and its dependencies were found by dpkg-shlibdeps (the Qt
# libraries the programs link), not written by hand.
# Usage: check_package.sh <build dir> <application id>
# Exits 77 (skipped) without dpkg-shlibdeps.
set -uo pipefail
BUILD=$(realpath "${1:?build dir}")
ID=${2:?application id}
HERE=$(dirname "${BASH_SOURCE[0]}")
source "$HERE/installed_files.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/orbelin-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$WORK/cpack.log" ] && tail -n 30 "$WORK/cpack.log"
  exit 1
}

(cd "$BUILD" && cpack -G DEB -B "$WORK/out") >"$WORK/cpack.log" 2>&1 || fail "cpack -G DEB failed"
DEB=$(ls "$WORK"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$DEB" ] || fail "cpack made no .deb"

dpkg-deb -c "$DEB" | awk '{print $NF}' | sed 's|^\./||' >"$WORK/contents"
while read -r f; do
  grep -qx "usr/$f" "$WORK/contents" || fail "the package lacks /usr/$f"
done < <(installed_files "$ID")

DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 'libstdc\+\+6'; do
  echo "$DEPENDS" | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends lacks $lib: $DEPENDS"
done
echo "PASS"
