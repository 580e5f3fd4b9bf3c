#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets: every
# file in place, the programs run from there (--version without a display,
# orbelin-tokens on a source using the installed keyword files, orbelin-check on
# a balanced and a broken source, orbelin-lsp answering a client), the desktop
# file and metainfo valid (the desktop file claiming only our types), without
# a display one line on stderr and status 1, and the installed editor, started from an empty
# folder under X, finding the installed keyword files (no "not Found" box).
# Usage: check_install.sh <build dir> <application id>
# Exits 77 (skipped) when a checking tool is not installed.
set -uo pipefail
BUILD=$(realpath "${1:?build dir}")
ID=${2:?application id}
HERE=$(dirname "${BASH_SOURCE[0]}")
source "$HERE/../e2e/xsession.sh"
source "$HERE/installed_files.sh"
xsession_require_tools desktop-file-validate appstreamcli xprop file
xsession_workdir orbelin-install

PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || fail "cmake --install failed"

while read -r f; do
  [ -f "$PREFIX/$f" ] || fail "not installed: $f"
done < <(installed_files "$ID")
file "$PREFIX/share/icons/hicolor/48x48/apps/$ID.png" | grep -q 'PNG image data, 48 x 48' ||
  fail "the 48x48 icon is no 48x48 PNG"

# Whatever the machine has installed elsewhere stays out of the checks.
mkdir -p "$WORK/empty" "$WORK/home"
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_DATA_DIRS="$WORK/nowhere"
export XDG_CONFIG_HOME="$WORK/home/config"

# --version and a wrong option need no display.
VERSION=$(cd "$WORK/empty" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$PREFIX/bin/orbelin" --version 2>"$WORK/version.log")
[ "$VERSION" = "Orbelin 1.0" ] || fail "installed orbelin --version printed '$VERSION'"
(cd "$WORK/empty" && env -u DISPLAY "$PREFIX/bin/orbelin" --frobnicate >/dev/null 2>"$WORK/badopt.log")
[ $? -eq 2 ] || fail "an unknown option did not end with status 2"
grep -q "^usage: orbelin" "$WORK/badopt.log" || fail "an unknown option printed no usage"
# A file without a display: one line with the reason, status 1 (not the
# toolkit's abort).
for case in "|DISPLAY is not set" ":999|could not connect to display :999"; do
  display=${case%%|*}
  (cd "$WORK/empty" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$PREFIX/bin/orbelin" prog.s \
    >/dev/null 2>"$WORK/nodisplay.log")
  status=$?
  [ $status -eq 1 ] || fail "without a display (DISPLAY='$display') orbelin ended with status $status"
  [ "$(cat "$WORK/nodisplay.log")" = "orbelin: cannot open the display: ${case#*|}" ] ||
    fail "without a display (DISPLAY='$display') orbelin said: $(cat "$WORK/nodisplay.log")"
done
[ ! -e "$WORK/empty/prog.s" ] || fail "orbelin without a display created its file"

# orbelin-tokens from an empty folder: DUP is an RPL keyword, GOSBVL an
# assembler keyword of the installed lists.
printf ':: DUP CODE\r\nGOSBVL\r\n' >"$WORK/prog.s"
(cd "$WORK/empty" && "$PREFIX/bin/orbelin-tokens" "$WORK/prog.s") >"$WORK/tokens.out" 2>"$WORK/tokens.log" ||
  fail "installed orbelin-tokens failed"
[ ! -s "$WORK/tokens.log" ] || fail "orbelin-tokens complained: $(cat "$WORK/tokens.log")"
grep -q '^3 3 tkRplKey$' "$WORK/tokens.out" || fail "orbelin-tokens did not find the installed RPL keywords"
grep -q '^0 6 tkAsmKey$' "$WORK/tokens.out" || fail "orbelin-tokens did not find the installed assembler keywords"

# orbelin-check from an empty folder: silent on a balanced source, the problem
# in compiler form and status 1 on a broken one.
printf ':: DUP ;\r\n' >"$WORK/good.s"
printf ':: { DUP ;\r\n' >"$WORK/bad.s"
(cd "$WORK/empty" && "$PREFIX/bin/orbelin-check" "$WORK/good.s") >"$WORK/check.out" 2>&1 ||
  fail "installed orbelin-check failed on a balanced source: $(cat "$WORK/check.out")"
[ ! -s "$WORK/check.out" ] || fail "orbelin-check said something about a balanced source: $(cat "$WORK/check.out")"
(cd "$WORK/empty" && "$PREFIX/bin/orbelin-check" "$WORK/bad.s") >"$WORK/check.out" 2>&1
[ $? -eq 1 ] || fail "orbelin-check did not end with status 1 on a broken source"
grep -qx "$WORK/bad.s:1:10: ';' cannot close '{' opened at line 1." "$WORK/check.out" ||
  fail "orbelin-check printed: $(cat "$WORK/check.out")"

# orbelin-lsp from an empty folder: it finds the installed keyword files (a
# hover on DUP names an RPL keyword), answers in LSP frames on standard output
# only, and ends with status 0 after shutdown and exit.
lsp_message() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
{
  lsp_message '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
  lsp_message '{"jsonrpc":"2.0","method":"initialized","params":{}}'
  lsp_message '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///x.s","languageId":"sysrpl","version":1,"text":":: DUP ;"}}}'
  lsp_message '{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///x.s"},"position":{"line":0,"character":4}}}'
  lsp_message '{"jsonrpc":"2.0","id":3,"method":"shutdown"}'
  lsp_message '{"jsonrpc":"2.0","method":"exit"}'
} | (cd "$WORK/empty" && "$PREFIX/bin/orbelin-lsp") >"$WORK/lsp.out" 2>"$WORK/lsp.log"
[ $? -eq 0 ] || fail "installed orbelin-lsp did not end with status 0: $(cat "$WORK/lsp.log")"
[ ! -s "$WORK/lsp.log" ] || fail "orbelin-lsp complained: $(cat "$WORK/lsp.log")"
grep -q 'DUP\\nRPL keyword' "$WORK/lsp.out" || fail "orbelin-lsp did not find the installed RPL keywords: $(cat "$WORK/lsp.out")"
[ "$(head -c 16 "$WORK/lsp.out")" = "Content-Length: " ] || fail "orbelin-lsp wrote something else: $(head -c 80 "$WORK/lsp.out")"

desktop-file-validate "$PREFIX/share/applications/$ID.desktop" >"$WORK/desktop.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$WORK/desktop.log")"
grep -q '^Exec=orbelin %[fF]$' "$PREFIX/share/applications/$ID.desktop" || fail "Exec takes no file"
# Only the types Orbelin is for: its own and the assembler sources' (*.s). Never
# text/plain, which would make it every plain text file's opener, and its Save
# would rewrite a script's line ends.
MIMES=$(sed -n 's/^MimeType=//p' "$PREFIX/share/applications/$ID.desktop")
[ "$MIMES" = "text/x-sysrpl;text/x-asm;" ] || fail "the desktop entry claims the types '$MIMES'"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml" >"$WORK/metainfo.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$WORK/metainfo.log")"

# The installed editor from an empty folder: only the main window comes up, no
# message box about a keyword file (nor the completion list's error box).
xsession_start_x
xsession_start_wm
xsession_ignore_bus_leaks
(cd "$WORK/empty" && exec "$PREFIX/bin/orbelin") >"$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS+=($APP_PID)
WIN=$(timeout 30 xdotool search --sync --onlyvisible --name '^Orbelin$' 2>/dev/null | head -n 1)
[ -n "$WIN" ] || fail "no window came up"
sleep 2
for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
  if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then
    fail "a message box came up: $(xdotool getwindowname "$w")"
  fi
done
[ "$(xdotool search --onlyvisible --name '^Orbelin$' | wc -l)" -eq 1 ] || fail "more than the main window came up"
echo "PASS"
