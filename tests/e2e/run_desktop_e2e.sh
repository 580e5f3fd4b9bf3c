#!/usr/bin/env bash
# End-to-end test of the desktop habits: `orbelin FILE` (a relative name) shows
# the file with its full path as caption; Ctrl+G 3 moves the caret to line 3;
# Ctrl+S saves; Ctrl+Q ends the program; after a restart without a file, the
# first entry of File > Recent Files reopens the file.
# Usage: run_desktop_e2e.sh <orbelin executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

APP_BIN=$(realpath "${1:?orbelin executable}")
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-desktop-e2e

xsession_start_x
xsession_start_wm

mkdir -p "$WORK/run"
cp "$(dirname "${BASH_SOURCE[0]}")/../../data/"*.tok "$WORK/run/"
printf 'one\r\ntwo\r\nthree\r\nfour\r\n' >"$WORK/run/prog.s"
FILE="$WORK/run/prog.s"
xsession_ignore_bus_leaks
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_DATA_DIRS="$WORK/nowhere"

start_app "$WORK/app1.log" prog.s
WIN=$(wait_window 30 "^$FILE\$")
[ -n "$WIN" ] || fail "orbelin prog.s did not show the file's path as caption"
activate "$WIN"

xdotool key --delay 50 ctrl+g
DLG=$(wait_window 15 '^Go to Line$')
[ -n "$DLG" ] || fail "Ctrl+G showed no Go to Line dialog"
sleep 0.3
xdotool type --delay 30 '3'
xdotool key --delay 30 Return
sleep 0.5
xdotool type --delay 30 'X'
xdotool key --delay 50 ctrl+s
printf 'one\r\ntwo\r\nXthree\r\nfour\r\n' >"$WORK/expected"
for _ in $(seq 1 50); do
  cmp -s "$FILE" "$WORK/expected" && break
  sleep 0.1
done
cmp -s "$FILE" "$WORK/expected" || { od -c "$FILE"; fail "Ctrl+G 3 and Ctrl+S did not save X at the start of line 3"; }

xdotool key --delay 50 ctrl+q
wait_exit "$APP_PID" || fail "Ctrl+Q did not end the program"

# A restart without a file; the recent list reopens it.
start_app "$WORK/app2.log"
WIN=$(wait_window 30 '^Orbelin$')
[ -n "$WIN" ] || fail "the second start showed no window"
activate "$WIN"
xdotool key --delay 150 alt+f r 1
[ -n "$(wait_window 15 "^$FILE\$")" ] || fail "the recent entry did not reopen the file"
xdotool key --delay 50 ctrl+q
wait_exit "$APP_PID" || fail "Ctrl+Q did not end the second run"
echo "PASS"
