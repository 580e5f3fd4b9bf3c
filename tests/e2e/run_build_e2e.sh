#!/usr/bin/env bash
# End-to-end test of the edit-build-fix loop in the built orbelin (in a private
# X server with a window manager):
# 1. Tools > Build Settings sets the folder's command to a script that reports
#    two errors in two files; the program exits.
# 2. Started again on a.s, F9 builds with that command (the settings survived
#    the restart); F8 goes to the first error, F8 opens b.s at the second, where
#    typing replaces the selected line; Ctrl+S; Shift+F8 comes back to a.s at
#    the first error; typing, Ctrl+S. The saved bytes show where each jump went.
# 3. A file named with quotes and $(...) builds: the script gets the name as one
#    argument and nothing else runs.
# 4. Out of the box, from the build tree: with no settings at all, F9 on an
#    unmodified LF file runs the orbelin-check beside the program and leaves the
#    file as it was (bytes and time); F8 goes to the problem the checker found.
# Usage: run_build_e2e.sh <orbelin executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

APP_BIN=$(realpath "${1:?orbelin executable}")
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-build-e2e

xsession_start_x
xsession_start_wm

PROJ="$WORK/run"
mkdir -p "$PROJ"
printf 'DUP\r\n' >"$PROJ/rplkeys.tok"
printf 'GOSUB\r\n' >"$PROJ/asmkeys.tok"
printf 'one\r\ntwo\r\nthree\r\n' >"$PROJ/a.s"
printf 'b1\r\nb2\r\nb3\r\nb4\r\n' >"$PROJ/b.s"
cat >"$PROJ/build.sh" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$1" >>args.log
echo "a.s:2:2: first error" >&2
sleep 0.3  # two streams, two pipes: this keeps their order
echo "b.s:3: second error"
exit 1
SCRIPT
chmod +x "$PROJ/build.sh"
xsession_ignore_bus_leaks
export XDG_CONFIG_HOME="$WORK/config"

# The main window of the running program.
app_window() {
  local w
  for _ in $(seq 1 150); do
    w=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}

# Waits until args.log has $1 lines.
wait_builds() {
  for _ in $(seq 1 100); do
    [ -f "$PROJ/args.log" ] && [ "$(wc -l <"$PROJ/args.log")" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# 1. The folder's build settings, through the dialog.
start_app "$WORK/app1.log" a.s
WIN=$(app_window) || fail "the main window did not appear"
activate "$WIN"
xdotool key --delay 80 alt+t t
DLG=$(wait_window 15 '^Build Settings$')
[ -n "$DLG" ] || fail "Build Settings did not open"
activate "$DLG"
xdotool key --delay 30 ctrl+a
xdotool type --delay 20 './build.sh %f'
xdotool key --delay 30 Return
wait_no_window 10 '^Build Settings$' || fail "Build Settings did not close"
activate "$WIN"
xdotool key --delay 30 ctrl+q
wait_exit "$APP_PID" || fail "the program did not exit"

# 2. Build, walk the errors, fix.
start_app "$WORK/app2.log" a.s
WIN=$(app_window) || fail "the main window did not appear again"
activate "$WIN"
xdotool key --delay 30 F9
wait_builds 1 || fail "F9 did not run the folder's build command"
sleep 1
xdotool key --delay 200 F8 F8
sleep 0.5
xdotool type --delay 30 'Y'
xdotool key --delay 80 ctrl+s
sleep 0.3
xdotool key --delay 200 shift+F8
sleep 0.5
xdotool type --delay 30 'X'
xdotool key --delay 80 ctrl+s
for _ in $(seq 1 30); do
  cmp -s "$PROJ/a.s" <(printf 'one\r\nX\r\nthree\r\n') && break
  sleep 0.2
done
cmp -s "$PROJ/b.s" <(printf 'b1\r\nb2\r\nY\r\nb4\r\n') || { od -c "$PROJ/b.s"; fail "F8 did not open b.s at its error"; }
cmp -s "$PROJ/a.s" <(printf 'one\r\nX\r\nthree\r\n') || { od -c "$PROJ/a.s"; fail "Shift+F8 did not come back to a.s at its error"; }
[ "$(head -n 1 "$PROJ/args.log")" = "$PROJ/a.s" ] || fail "the build got $(head -n 1 "$PROJ/args.log")"
activate "$WIN"
xdotool key --delay 30 ctrl+q
wait_exit "$APP_PID" || fail "the program did not exit after the build"

# 3. A file name that would run a command if it were not quoted.
ODD="q'\$(touch pwned)'\`touch pwned2\`.s"
printf 'odd\r\n' >"$PROJ/$ODD"
start_app "$WORK/app3.log" "$ODD"
WIN=$(app_window) || fail "the main window did not appear for the odd name"
activate "$WIN"
xdotool key --delay 30 F9
wait_builds 2 || fail "F9 did not build the odd name"
sleep 0.5
[ "$(sed -n 2p "$PROJ/args.log")" = "$PROJ/$ODD" ] || fail "the odd name reached the script as $(sed -n 2p "$PROJ/args.log")"
[ ! -e "$PROJ/pwned" ] && [ ! -e "$PROJ/pwned2" ] && [ ! -e "$WORK/pwned" ] || fail "the file name ran a command"
activate "$WIN"
xdotool key --delay 30 ctrl+q
wait_exit "$APP_PID" || fail "the program did not exit after the odd build"
# 4. No settings: the default command and the checker beside the program.
export XDG_CONFIG_HOME="$WORK/config-fresh"
printf ':: DUP\n}\n;\n' >"$PROJ/lf.s"
touch -d '2001-02-03 04:05:06' "$PROJ/lf.s"
STAMP=$(stat -c %y "$PROJ/lf.s")
start_app "$WORK/app4.log" lf.s
WIN=$(app_window) || fail "the main window did not appear for lf.s"
activate "$WIN"
xdotool key --delay 30 F9
sleep 2
cmp -s "$PROJ/lf.s" <(printf ':: DUP\n}\n;\n') || { od -c "$PROJ/lf.s"; fail "F9 rewrote an unmodified file"; }
[ "$(stat -c %y "$PROJ/lf.s")" = "$STAMP" ] || fail "F9 changed the time of an unmodified file"
activate "$WIN"
xdotool key --delay 200 F8
sleep 0.5
xdotool type --delay 30 'X'
xdotool key --delay 80 ctrl+s
for _ in $(seq 1 30); do
  cmp -s "$PROJ/lf.s" <(printf ':: DUP\r\nX\r\n;\r\n') && break
  sleep 0.2
done
cmp -s "$PROJ/lf.s" <(printf ':: DUP\r\nX\r\n;\r\n') ||
  { od -c "$PROJ/lf.s"; fail "F8 did not reach the problem orbelin-check reported (did the default build run it?)"; }
activate "$WIN"
xdotool key --delay 30 ctrl+q
wait_exit "$APP_PID" || fail "the program did not exit after the default build"
echo "PASS"
