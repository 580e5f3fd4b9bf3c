#!/usr/bin/env bash
# End-to-end test of the program: starts the built orbelin in a private X server
# with a window manager, types a few lines (the second one auto-indented), saves
# them through the Save As dialog, checks the bytes on disk, searches twice
# (the settings store then holds both texts, newest first), then closes the
# window with unsaved changes: Cancel in the question keeps it open, Yes saves
# and closes it.
# With --full-disk, instead: opens a file on a tiny tmpfs with no room left,
# types, saves: the error box shows, the file keeps its bytes, and closing
# still asks. Mounting needs root: elsewhere that case exits 77 (skipped).
# Usage: run_app_e2e.sh [--full-disk] <orbelin executable> [screenshot.png]
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

FULL_DISK_ONLY=""
if [ "${1:-}" = "--full-disk" ]; then
  FULL_DISK_ONLY=1
  shift
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: mounting a small tmpfs needs root"
    exit 77
  fi
fi
APP_BIN=$(realpath "${1:?orbelin executable}")
SHOT=${2:-}
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-app-e2e

# Presses key $2 in the message box $1 once it has been mapped and has the focus.
answer() {
  activate "$1"
  xdotool key --delay 30 "$2"
}

# Save on a full disk: the error box, and the file unchanged.
run_full_disk_case() {
  FULL="$WORK/full"
  mkdir -p "$FULL"
  mount -t tmpfs -o size=64k tmpfs "$FULL" || { echo "skipped: mount -t tmpfs failed"; exit 77; }
  MOUNTS+=("$FULL")
  for i in $(seq 1 600); do printf 'line %04d\r\n' "$i"; done >"$FULL/doc.s"
  cp "$FULL/doc.s" "$WORK/expected3"
  cat /dev/zero >"$FULL/filler" 2>/dev/null

  start_app "$WORK/app.log"
  WIN=$(wait_window 30 '^Orbelin$')
  [ -n "$WIN" ] || fail "the main window did not appear"
  activate "$WIN"
  xdotool key --delay 80 alt+f o
  DLG=$(wait_window 15 '^Open File$')
  [ -n "$DLG" ] || fail "the Open dialog did not appear"
  sleep 0.5
  xdotool type --delay 20 "$FULL/doc.s"
  xdotool key --delay 30 Return
  [ -n "$(wait_window 10 "^$FULL/doc.s\$")" ] || fail "the file on the full disk did not open"
  activate "$WIN"
  xdotool type --delay 30 'Z'
  sleep 0.3
  xdotool key --delay 80 alt+f s
  # The error box carries the program's title; the main window shows the file.
  ERR=$(wait_window 15 '^Orbelin$')
  [ -n "$ERR" ] || fail "Save on a full disk showed no error"
  cmp -s "$FULL/doc.s" "$WORK/expected3" || fail "the failed save changed the file"
  answer "$ERR" Return
  wait_no_window 10 '^Orbelin$' || fail "the error box did not close"
  # Still modified: closing asks, and No ends the program without writing.
  activate "$WIN"
  xdotool key --delay 30 alt+F4
  ASK=$(wait_window 15 '^File Not Saved Yet$')
  [ -n "$ASK" ] || fail "after the failed save, closing asked nothing"
  answer "$ASK" n
  wait_exit "$APP_PID" || fail "the program did not end after No"
  cmp -s "$FULL/doc.s" "$WORK/expected3" || fail "the file on the full disk changed"
  echo "PASS"
}

xsession_start_x
xsession_start_wm

# The program finds its keyword files in the folder it starts in.
mkdir -p "$WORK/run"
printf 'DUP\r\nSWAP\r\nDROP\r\n' >"$WORK/run/rplkeys.tok"
printf 'GOSUB\r\nLCHEX\r\n' >"$WORK/run/asmkeys.tok"
SAVED="$WORK/run/prog.s"

# In a sanitizer build, the desktop bus library's own allocations that it
# keeps until exit are not the program's leaks.
xsession_ignore_bus_leaks

# Settings of this run stay in the test's folder.
export XDG_CONFIG_HOME="$WORK/config"

if [ -n "$FULL_DISK_ONLY" ]; then
  run_full_disk_case
  exit 0
fi

start_app "$WORK/app.log"

WIN=$(wait_window 30 '^Orbelin$')
[ -n "$WIN" ] || fail "the main window did not appear"
activate "$WIN"

# Two lines; Enter indents the second like the first.
xdotool type --delay 30 '  :: DUP'
xdotool key --delay 30 Return
xdotool type --delay 30 'SWAP ;'
sleep 0.3

# File > Save As, then the file name in Qt's own file dialog.
xdotool key --delay 80 alt+f a
DLG=$(wait_window 15 '^Save File As$')
[ -n "$DLG" ] || fail "the Save As dialog did not appear"
sleep 0.5
xdotool type --delay 20 "$SAVED"
xdotool key --delay 30 Return
for _ in $(seq 1 50); do
  [ -f "$SAVED" ] && break
  sleep 0.1
done
[ -f "$SAVED" ] || fail "Save As wrote no file"
printf '  :: DUP\r\n  SWAP ;\r\n' >"$WORK/expected1"
cmp -s "$SAVED" "$WORK/expected1" || { od -c "$SAVED"; fail "the saved bytes differ"; }
[ -n "$(wait_window 10 "^$SAVED\$")" ] || fail "the caption does not show the file name"

if [ -n "$SHOT" ] && command -v xwd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1; then
  xwd -root -silent | convert xwd:- "$SHOT"
fi

# Two searches in a row (neither text is in the document): the find field has
# the focus each time, and the store keeps both, newest first, once each.
STORE="$XDG_CONFIG_HOME/orbelin/HKEY_CURRENT_USER.reg"
for WORD in alphaA betaB; do
  activate "$WIN"
  xdotool key --delay 80 ctrl+f
  FIND=$(wait_window 15 '^Find$')
  [ -n "$FIND" ] || fail "Ctrl+F showed no Find dialog"
  activate "$FIND"
  sleep 0.3
  xdotool key --delay 30 ctrl+a
  xdotool type --delay 30 "$WORD"
  xdotool key --delay 30 Return
  NOTFOUND=$(wait_window 15 '^Orbelin$')
  [ -n "$NOTFOUND" ] || fail "searching for $WORD showed no message (was the find field focused?)"
  answer "$NOTFOUND" Return
  wait_no_window 10 '^Orbelin$' || fail "the message about $WORD did not close"
  wait_no_window 10 '^Find$' || fail "the Find dialog stayed open"
done
# The histories' key alone (Recent Files has a list of its own below it).
tr -d '\r' <"$STORE" | awk '/^\[/ { inData = /\\Orbelin 1\.0\\Data\]$/; next } inData && /^"MRU_/' >"$WORK/history"
printf '"MRU_0"="betaB"\n"MRU_1"="alphaA"\n' >"$WORK/expected-history"
cmp -s "$WORK/history" "$WORK/expected-history" || { cat "$STORE"; fail "the store does not hold both searches, newest first, once each"; }

# An unsaved change at the end of the text, then the window's close key:
# Cancel keeps the window.
activate "$WIN"
xdotool key --delay 30 ctrl+End
xdotool type --delay 30 'X'
sleep 0.3
xdotool key --delay 30 alt+F4
ASK=$(wait_window 15 '^File Not Saved Yet$')
[ -n "$ASK" ] || fail "closing with changes asked nothing"
answer "$ASK" Escape
wait_no_window 10 '^File Not Saved Yet$' || fail "Cancel did not close the question"
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after Cancel"
[ -n "$(xdotool search --onlyvisible --name "^$SAVED\$" 2>/dev/null)" ] || fail "the window closed after Cancel"

# Again, and Yes: saved and closed.
activate "$WIN"
xdotool key --delay 30 alt+F4
ASK=$(wait_window 15 '^File Not Saved Yet$')
[ -n "$ASK" ] || fail "the second close asked nothing"
answer "$ASK" y
wait_exit "$APP_PID" || fail "the program did not end after Yes"
wait "$APP_PID"
STATUS=$?
[ "$STATUS" -eq 0 ] || fail "the program ended with status $STATUS"
printf '  :: DUP\r\n  SWAP ;X\r\n' >"$WORK/expected2"
cmp -s "$SAVED" "$WORK/expected2" || { od -c "$SAVED"; fail "Yes did not save the change"; }
echo "PASS"
