#!/usr/bin/env bash
# End-to-end test of Tools > Check Structure and Go to Definition: types a source
# whose last secondary lacks its ";" into the built orbelin (in a private X
# server with a window manager) and saves it, then F7 shows the message box and
# selects the "::" that is never closed (typing replaces it), and F12 on a name
# used in the source puts the caret on its definition (typing goes there). The
# saved bytes show both.
# Usage: run_structure_e2e.sh <orbelin executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

APP_BIN=$(realpath "${1:?orbelin executable}")
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-structure-e2e

xsession_start_x
xsession_start_wm

mkdir -p "$WORK/run"
printf 'DUP\r\nDROP\r\n' >"$WORK/run/rplkeys.tok"
printf 'GOSUB\r\n' >"$WORK/run/asmkeys.tok"
SAVED="$WORK/run/prog.s"
xsession_ignore_bus_leaks
export XDG_CONFIG_HOME="$WORK/config"
start_app "$WORK/app.log"

WIN=$(wait_window 30 '^Orbelin$')
[ -n "$WIN" ] || fail "the main window did not appear"
activate "$WIN"

LINES=('RPL' 'NULLNAME HELPER ( ob -> ob )' '::' 'DUP DROP' ';' 'NULLNAME MAIN ( -> )' '::' 'HELPER' '{ ONE TWO }')
for i in "${!LINES[@]}"; do
  [ "$i" -gt 0 ] && xdotool key --delay 30 Return
  xdotool type --delay 20 "${LINES[i]}"
done
sleep 0.3

# Saved first, so that the caption is the file name and the only window called
# "Orbelin" is the message box.
xdotool key --delay 80 alt+f a
DLG=$(wait_window 15 '^Save File As$')
[ -n "$DLG" ] || fail "the Save As dialog did not appear"
sleep 0.5
xdotool type --delay 20 "$SAVED"
xdotool key --delay 30 Return
[ -n "$(wait_window 10 "^$SAVED\$")" ] || fail "Save As did not give the window the file's name"
activate "$WIN"

xdotool key --delay 30 F7
BOX=$(wait_window 15 '^Orbelin$')
[ -n "$BOX" ] || fail "Check Structure showed no message box"
activate "$BOX"
xdotool key --delay 30 Return
wait_no_window 10 '^Orbelin$' || fail "the message box did not close"
activate "$WIN"
xdotool type --delay 30 'X'

# The caret is on line 7 now; HELPER stands at the start of line 8.
xdotool key --delay 30 Down F12
sleep 0.3
[ -z "$(xdotool search --onlyvisible --name '^Orbelin$' 2>/dev/null)" ] || fail "Go to Definition showed a message"
xdotool type --delay 30 'Y'
sleep 0.3
xdotool key --delay 80 alt+f s
sleep 1

printf 'RPL\r\nNULLNAME YHELPER ( ob -> ob )\r\n::\r\nDUP DROP\r\n;\r\nNULLNAME MAIN ( -> )\r\nX\r\nHELPER\r\n{ ONE TWO }\r\n' \
  >"$WORK/expected"
for _ in $(seq 1 30); do
  cmp -s "$SAVED" "$WORK/expected" && break
  sleep 0.2
done
cmp -s "$SAVED" "$WORK/expected" || { od -c "$SAVED" | head -20; fail "the saved bytes differ"; }
echo "PASS"
