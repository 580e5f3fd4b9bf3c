#!/usr/bin/env bash
# End-to-end test of unsaved work surviving a kill: the built orbelin in a
# private X server, typed into, killed with SIGKILL 1.5 s later.
#  1. A named file: started again on it, the program asks to recover; Yes
#     brings the typed text back byte for byte, still modified (closing asks
#     to save, and Yes writes exactly that text).
#  2. An untitled document: the next start shows Recover Unsaved Work; its
#     first row brings the text back, modified (closing asks, Save As writes it).
#  3. Two programs on one file: the second, started while the first has
#     unsaved changes, asks before opening the file a second time.
# Usage: run_recovery_e2e.sh <orbelin executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

APP_BIN=$(realpath "${1:?orbelin executable}")
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-recovery-e2e

xsession_start_x
xsession_start_wm

mkdir -p "$WORK/run"
printf 'DUP\r\nSWAP\r\n' >"$WORK/run/rplkeys.tok"
printf 'GOSUB\r\n' >"$WORK/run/asmkeys.tok"
xsession_ignore_bus_leaks
export XDG_CONFIG_HOME="$WORK/config"
FILE="$WORK/run/prog.s"
printf 'one\r\ntwo\r\n' >"$FILE"

# Presses key $2 in window $1 once it has the focus.
answer() {
  activate "$1"
  xdotool key --delay 30 "$2"
}

# The visible windows titled exactly $1, one id a line.
windows_named() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null
}

# Waits up to $1 seconds for a visible window whose title matches $2. Unlike
# wait_window it survives windows vanishing while it looks (a box just closed).
wait_title() {
  local tries=$(($1 * 10)) w
  for _ in $(seq 1 "$tries"); do
    w=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for a message box over a main window that both carry
# the program's title (a question asked before the window shows a file):
# prints the smaller of the two.
wait_box_over_window() {
  local tries=$(($1 * 10)) w size best bestSize
  for _ in $(seq 1 "$tries"); do
    mapfile -t named < <(windows_named Orbelin)
    if [ "${#named[@]}" -ge 2 ]; then
      best="" bestSize=""
      for w in "${named[@]}"; do
        size=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { split($2, g, "x"); print g[1] * g[2] }')
        if [ -n "$size" ] && { [ -z "$bestSize" ] || [ "$size" -lt "$bestSize" ]; }; then
          best=$w bestSize=$size
        fi
      done
      [ -n "$best" ] && { echo "$best"; return 0; }
    fi
    sleep 0.1
  done
  return 1
}

# ---- 1. a named file ---------------------------------------------------------
start_app "$WORK/app1.log" prog.s
WIN=$(wait_window 30 "^$FILE\$")
[ -n "$WIN" ] || fail "orbelin prog.s showed no window"
activate "$WIN"
xdotool key --delay 30 ctrl+End
xdotool type --delay 30 'abc'
xdotool key --delay 30 Return
xdotool type --delay 30 '  x y'
sleep 1.5
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null
cmp -s "$FILE" <(printf 'one\r\ntwo\r\n') || fail "the file changed before any save"

# Started again on the file: the question comes before the window shows the
# file (both the box and the window carry the program's title then).
start_app "$WORK/app2.log" prog.s
ASK=$(wait_box_over_window 30)
[ -n "$ASK" ] || fail "the second start did not ask to recover"
answer "$ASK" y
WIN=$(wait_title 15 "^$FILE\$")
[ -n "$WIN" ] || fail "Yes did not open the recovered file"
activate "$WIN"
xdotool key --delay 30 alt+F4
SAVEQ=$(wait_title 15 '^File Not Saved Yet$')
[ -n "$SAVEQ" ] || fail "the recovered text was not marked modified"
answer "$SAVEQ" y
wait_exit "$APP_PID" || fail "the program did not end after saving"
printf 'one\r\ntwoabc\r\n  x y\r\n' >"$WORK/expected1"
cmp -s "$FILE" "$WORK/expected1" || { od -c "$FILE"; fail "the recovered text differs from the typed one"; }
[ -z "$(ls "$XDG_STATE_HOME/orbelin/recovery/" 2>/dev/null | grep -v discarded)" ] ||
  fail "a journal stayed after saving and a normal exit"

# ---- 2. an untitled document -----------------------------------------------------
start_app "$WORK/app3.log"
WIN=$(wait_window 30 '^Orbelin$')
[ -n "$WIN" ] || fail "the third start showed no window"
activate "$WIN"
xdotool type --delay 30 ':: DROP ;'
sleep 1.5
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null

start_app "$WORK/app4.log"
LIST=$(wait_window 30 '^Recover Unsaved Work$')
[ -n "$LIST" ] || fail "the start after a kill did not offer the untitled work"
answer "$LIST" Return
WIN=$(wait_title 15 '^Noname$')
[ -n "$WIN" ] || fail "the untitled work did not open"
activate "$WIN"
xdotool key --delay 30 alt+F4
SAVEQ=$(wait_title 15 '^File Not Saved Yet$')
[ -n "$SAVEQ" ] || fail "the recovered untitled text was not marked modified"
answer "$SAVEQ" y
DLG=$(wait_title 15 '^Save File As$')
[ -n "$DLG" ] || fail "no Save As dialog for the untitled text"
sleep 0.5
xdotool type --delay 20 "$WORK/run/untitled.s"
xdotool key --delay 30 Return
wait_exit "$APP_PID" || fail "the program did not end after Save As"
printf ':: DROP ;\r\n' >"$WORK/expected2"
cmp -s "$WORK/run/untitled.s" "$WORK/expected2" || { od -c "$WORK/run/untitled.s"; fail "the recovered untitled text differs"; }

# ---- 3. two programs on one file ---------------------------------------------------
start_app "$WORK/app5.log" prog.s
FIRST=$APP_PID
WIN=$(wait_window 30 "^$FILE\$")
[ -n "$WIN" ] || fail "the first program showed no window"
activate "$WIN"
xdotool type --delay 30 'Q'
sleep 1.5
start_app "$WORK/app6.log" prog.s
SECOND=$APP_PID
ASK=$(wait_box_over_window 30)
[ -n "$ASK" ] || fail "the second program did not ask about the file open elsewhere"
answer "$ASK" n
# No: the second program keeps an empty, untitled document.
sleep 1
[ -z "$(xdotool search --onlyvisible --name "^$FILE\$" 2>/dev/null | grep -v "^$WIN\$")" ] ||
  fail "No still opened the file in the second program"
kill "$SECOND" 2>/dev/null
wait_exit "$SECOND" || kill -9 "$SECOND"
kill -9 "$FIRST"
echo "PASS"
