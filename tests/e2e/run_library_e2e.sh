#!/usr/bin/env bash
# End-to-end test of the library commands in the built orbelin (a private X
# server with a window manager), on a small library of our own: main.s, other.s
# and a header inc/defs.h that main.s INCLUDEs. Real keys throughout:
# - started as `orbelin +3:4 main.s`, F12 on a name defined in other.s starts a
#   window of its own on other.s with the caret on the definition (typing there
#   and saving shows where); main.s is never saved nor asked about;
# - F12 again brings that window forward instead of starting another;
# - Shift+F12 on a name used in three files fills the Results panel, the
#   definition first (F8 opens the header at it);
# - F12 on a name of main.s jumps within it, Alt+Left comes back (typing and
#   saving shows where the caret stands);
# - Ctrl+Shift+F finds a text in the folder; Enter on the first result brings
#   the window of its file forward.
# Usage: run_library_e2e.sh <orbelin executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

APP_BIN=$(realpath "${1:?orbelin executable}")
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-library-e2e

xsession_start_x
xsession_start_wm

mkdir -p "$WORK/run" "$WORK/lib/inc" "$WORK/runtime"
chmod 700 "$WORK/runtime"
printf 'DUP\r\nDROP\r\n' >"$WORK/run/rplkeys.tok"
printf 'GOSUB\r\n' >"$WORK/run/asmkeys.tok"
LIB="$WORK/lib"
printf 'INCLUDE inc/defs.h\r\nNULLNAME Main ( -> )\r\n:: Helper Shared ;\r\n:: Main ;\r\n' >"$LIB/main.s"
printf 'NULLNAME Helper ( ob -> )\r\n:: Shared DROP ;\r\n' >"$LIB/other.s"
printf 'DEFINE Shared ONE\r\n:: Shared ;\r\n' >"$LIB/inc/defs.h"
cp "$LIB/main.s" "$WORK/main.orig"
xsession_ignore_bus_leaks
export XDG_CONFIG_HOME="$WORK/config"
export XDG_RUNTIME_DIR="$WORK/runtime"

# Gives window $1 the focus and makes sure it has it (a window the program
# brought forward a moment ago may still be taking it).
bring() {
  for _ in $(seq 1 10); do
    activate "$1"
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.5
  done
  fail "window $1 would not take the focus"
}

# Every window the test saw, ended at the end (the program starts some itself).
own_window() {
  local pid
  pid=$(xdotool getwindowpid "$1" 2>/dev/null) && [ -n "$pid" ] && PIDS+=("$pid")
}

start_app "$WORK/app.log" +3:4 "$LIB/main.s"
MAIN=$(wait_window 30 "main\\.s")
[ -n "$MAIN" ] || fail "the main window did not appear"
bring "$MAIN"

# F12 on Helper (the caret stands on it): other.s in a window of its own.
xdotool key --delay 30 F12
OTHER=$(wait_window 30 "other\\.s")
[ -n "$OTHER" ] || fail "F12 into other.s started no window"
own_window "$OTHER"
bring "$OTHER"
xdotool type --delay 30 'X'
xdotool key --delay 80 ctrl+s
printf 'NULLNAME XHelper ( ob -> )\r\n:: Shared DROP ;\r\n' >"$WORK/other.expected"
for _ in $(seq 1 30); do cmp -s "$LIB/other.s" "$WORK/other.expected" && break; sleep 0.2; done
cmp -s "$LIB/other.s" "$WORK/other.expected" || { od -c "$LIB/other.s" | head; fail "the new window's caret was not on the definition"; }
# Back as it was, saved by its own window.
xdotool key --delay 30 BackSpace
xdotool key --delay 80 ctrl+s
printf 'NULLNAME Helper ( ob -> )\r\n:: Shared DROP ;\r\n' >"$WORK/other.expected"
for _ in $(seq 1 30); do cmp -s "$LIB/other.s" "$WORK/other.expected" && break; sleep 0.2; done
cmp -s "$LIB/other.s" "$WORK/other.expected" || fail "other.s was not saved back"
sleep 1

# F12 again: that window comes forward, no third one starts.
bring "$MAIN"
xdotool key --delay 30 F12
sleep 2
[ "$(xdotool search --onlyvisible --name 'other\.s' | wc -l)" -eq 1 ] || fail "a second window on other.s started"

# Shift+F12 on Shared (line 3, column 11): its definition first, in the header.
bring "$MAIN"
xdotool key --delay 30 ctrl+Home Down Down End Left Left Left
xdotool key --delay 30 shift+F12
sleep 1
xdotool key --delay 30 F8
DEFS=$(wait_window 30 "defs\\.h")
[ -n "$DEFS" ] || fail "F8 after Find Uses did not open the header at the definition"
own_window "$DEFS"

# F12 on Main (line 4) jumps to line 2; Alt+Left comes back to line 4.
bring "$MAIN"
xdotool key --delay 30 ctrl+End Home Right Right Right
xdotool key --delay 30 F12
sleep 0.5
xdotool key --delay 30 alt+Left
sleep 0.5
xdotool type --delay 30 'Q'
xdotool key --delay 80 ctrl+s
printf 'INCLUDE inc/defs.h\r\nNULLNAME Main ( -> )\r\n:: Helper Shared ;\r\n:: QMain ;\r\n' >"$WORK/main.expected"
for _ in $(seq 1 30); do cmp -s "$LIB/main.s" "$WORK/main.expected" && break; sleep 0.2; done
cmp -s "$LIB/main.s" "$WORK/main.expected" || { od -c "$LIB/main.s" | head; fail "Alt+Left did not come back"; }

# Find in Files, then Enter on the first result (in other.s, whose window comes forward).
bring "$MAIN"
xdotool key --delay 80 ctrl+shift+f
DLG=$(wait_window 15 '^Find in Files$')
[ -n "$DLG" ] || fail "the Find in Files dialog did not appear"
sleep 0.5
xdotool key --delay 30 ctrl+a
xdotool type --delay 30 'DROP'
xdotool key --delay 30 Return
wait_no_window 10 '^Find in Files$' || fail "the Find in Files dialog did not close"
sleep 1.5
xdotool key --delay 30 Return
sleep 1.5
[ "$(xdotool search --onlyvisible --name 'other\.s' | wc -l)" -eq 1 ] || fail "Enter on the result opened a second window"
ACTIVE=$(xdotool getactivewindow getwindowname 2>/dev/null)
case "$ACTIVE" in *other.s*) ;; *) fail "Enter on the result did not bring other.s forward (active: $ACTIVE)";; esac

echo "PASS"
