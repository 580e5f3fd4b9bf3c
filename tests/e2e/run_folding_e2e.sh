#!/usr/bin/env bash
# End-to-end test of folding in the built orbelin (in a private X server with a
# window manager), on a small library of three named secondaries:
# - View > Fold All Definitions leaves one line per definition plus closers:
#   four Down keys from the top reach the second definition's "::" (typing
#   there goes to line 8, not line 5);
# - Ctrl+G to a line inside a folded block unfolds it: Down then goes to the
#   next line of the block;
# - saving writes every line: folded, the file is saved byte for byte as it was
#   read, and after the edits with exactly those edits.
# Usage: run_folding_e2e.sh <orbelin executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

APP_BIN=$(realpath "${1:?orbelin executable}")
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-folding-e2e

xsession_start_x
xsession_start_wm

mkdir -p "$WORK/run"
printf 'DUP\r\nDROP\r\n' >"$WORK/run/rplkeys.tok"
printf 'GOSUB\r\n' >"$WORK/run/asmkeys.tok"
LIB="$WORK/run/lib.s"
# Lines 1-18; a tab and a line without CR LF at the end keep the bytes honest.
printf 'NULLNAME ONE\r\n::\r\n  DUP\r\n\tDROP\r\n  SWAP\r\n;\r\nNULLNAME TWO\r\n::\r\n  { A\r\n    B }\r\n  DROP\r\n;\r\nNULLNAME THREE\r\n::\r\n  ONE\r\n  TWO\r\n  DUP\r\n;' >"$LIB"
cp "$LIB" "$WORK/original"
xsession_ignore_bus_leaks
export XDG_CONFIG_HOME="$WORK/config"
start_app "$WORK/app.log" "$LIB"

WIN=$(wait_window 30 "^$LIB\$")
[ -n "$WIN" ] || fail "the main window did not appear"
activate "$WIN"
sleep 0.5

# View > Fold All Definitions, then Save: the same bytes, ended by CR LF.
xdotool key --delay 80 alt+v a
sleep 0.3
xdotool key --delay 80 ctrl+s
printf '\r\n' >>"$WORK/original"
for _ in $(seq 1 30); do
  cmp -s "$LIB" "$WORK/original" && break
  sleep 0.2
done
cmp -s "$LIB" "$WORK/original" || { od -c "$LIB" | head -20; fail "saving with folded blocks changed the bytes"; }

# Rows: NULLNAME ONE, ::, ;, NULLNAME TWO, :: (line 8).
xdotool key --delay 40 ctrl+Home Down Down Down Down End
xdotool type --delay 30 ' Q'
sleep 0.3

# Go to line 16, inside THREE's folded block; Down goes on to line 17.
xdotool key --delay 80 ctrl+g
DLG=$(wait_window 15 '^Go to Line')
[ -n "$DLG" ] || fail "the Go to Line dialog did not appear"
sleep 0.3
xdotool type --delay 30 '16'
xdotool key --delay 30 Return
wait_no_window 10 '^Go to Line' || fail "the Go to Line dialog did not close"
activate "$WIN"
xdotool key --delay 40 Down
xdotool type --delay 30 'W '
sleep 0.3
xdotool key --delay 80 ctrl+s

printf 'NULLNAME ONE\r\n::\r\n  DUP\r\n\tDROP\r\n  SWAP\r\n;\r\nNULLNAME TWO\r\n:: Q\r\n  { A\r\n    B }\r\n  DROP\r\n;\r\nNULLNAME THREE\r\n::\r\n  ONE\r\n  TWO\r\nW   DUP\r\n;\r\n' \
  >"$WORK/expected"
for _ in $(seq 1 30); do
  cmp -s "$LIB" "$WORK/expected" && break
  sleep 0.2
done
cmp -s "$LIB" "$WORK/expected" || { od -c "$LIB" | head -30; fail "the saved bytes differ"; }
echo "PASS"
