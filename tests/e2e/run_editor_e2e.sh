#!/usr/bin/env bash
# Starts a private X server with a window manager, runs the editor test host in
# it, types into the editor with xdotool and compares the saved text with what
# was typed. Usage: run_editor_e2e.sh <editor_host executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

HOST_BIN=${1:?editor host executable}
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-e2e

xsession_start_x -noreset

# A layout with a key of its own for the accented letter: typing a character
# that the layout lacks makes xdotool remap a key for a moment, and a client
# that reads the keymap a little late then sees the wrong key.
ACCENT=""
ACCENT_BYTE=""
if setxkbmap -layout fr >"$WORK/setxkbmap.log" 2>&1; then
  ACCENT="é"
  ACCENT_BYTE='\xe9'
fi

xsession_start_wm

OUT="$WORK/text.out"
"$HOST_BIN" "$OUT" >"$WORK/host.log" 2>&1 &
HOST_PID=$!
PIDS+=($HOST_PID)

WIN=$(timeout 30 xdotool search --sync --onlyvisible --name '^Orbelin editor test host$' | head -n 1)
[ -n "$WIN" ] || fail "the host window did not appear"
activate "$WIN"

# Typing: plain text, Enter with auto-indent, Tab to the next stop, Backspace,
# a Latin-1 letter outside ASCII, a binding (Home) and undo of one keystroke.
xdotool type --delay 30 '  :: DUP'
xdotool key --delay 30 Return
xdotool type --delay 30 'SWAP'
xdotool key --delay 30 Tab
xdotool type --delay 30 'Xy'
xdotool key --delay 30 BackSpace
[ -n "$ACCENT" ] && xdotool type --delay 30 "$ACCENT"
xdotool key --delay 30 Home
xdotool type --delay 30 'Q'
xdotool key --delay 30 ctrl+z
xdotool key --delay 30 End
xdotool type --delay 30 ';'
sleep 0.5

# The host saves its text and quits on SIGUSR1.
kill -USR1 "$HOST_PID"
wait_exit "$HOST_PID"
[ -f "$OUT" ] || fail "the host wrote no text"

printf "  :: DUP\\r\\n  SWAP  X${ACCENT_BYTE};\\r\\n" >"$WORK/expected"
if ! cmp -s "$OUT" "$WORK/expected"; then
  echo "expected:"; od -c "$WORK/expected"
  echo "got:"; od -c "$OUT"
  fail "the saved text differs from what was typed"
fi
echo "PASS"
