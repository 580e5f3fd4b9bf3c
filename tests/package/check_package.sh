#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it: it holds the installed
# files below /usr, and its dependencies were found by dpkg-shlibdeps (the Qt
# libraries the programs link), not written by hand; the programs are
# stripped, the manual pages and the changelog compressed; the licence is the
# same everywhere it is named; lintian finds no error in it.
# Usage: check_package.sh <build dir> <application id>
# Exits 77 (skipped) without dpkg-shlibdeps or lintian.
set -uo pipefail
BUILD=$(realpath "${1:?build dir}")
ID=${2:?application id}
HERE=$(dirname "${BASH_SOURCE[0]}")
source "$HERE/installed_files.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian file; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/orbelin-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$WORK/cpack.log" ] && tail -n 30 "$WORK/cpack.log"
  [ -f "$WORK/lintian.log" ] && cat "$WORK/lintian.log"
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

dpkg-deb -x "$DEB" "$WORK/root" || fail "dpkg-deb -x failed"
for program in usr/bin/orbelin usr/bin/orbelin-tokens usr/bin/orbelin-lsp; do
  file "$WORK/root/$program" | grep -q ', stripped' || fail "$program is not stripped: $(file "$WORK/root/$program")"
done
for doc in usr/share/man/man1/orbelin.1.gz usr/share/man/man1/orbelin-tokens.1.gz usr/share/man/man1/orbelin-lsp.1.gz \
  usr/share/doc/orbelin/changelog.gz; do
  gzip -t "$WORK/root/$doc" 2>/dev/null || fail "$doc is no gzip file"
done

# One licence: GPL 3 or later, in the LICENSE file, the copyright file, the metainfo
# and the about box's credit text.
SOURCE=$(realpath "$HERE/../..")
grep -q '^                       Version 3, 29 June 2007$' "$SOURCE/LICENSE" || fail "LICENSE is not the GPL version 3"
grep -qx 'License: GPL-3+' "$WORK/root/usr/share/doc/orbelin/copyright" || fail "the copyright file names another licence"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$WORK/root/usr/share/metainfo/$ID.metainfo.xml" ||
  fail "the metainfo names another licence"
grep -aq 'General Public License, version 3 or (at your option) any later version' "$WORK/root/usr/bin/orbelin" ||
  fail "the about box's credit text does not name the GPL version 3 or later"

# lintian: no errors. Its warnings and notes are printed for the record.
lintian --no-tag-display-limit "$DEB" >"$WORK/lintian.log" 2>&1
grep -v '^N: ' "$WORK/lintian.log"
if grep -q '^E: ' "$WORK/lintian.log"; then
  fail "lintian reports errors"
fi
echo "PASS"
