# Shared start-up of the end-to-end tests: a private X server with a window
# manager (openbox, as a desktop has), a work folder, and clean-up of both.
# Sourced, not run. Usage in a test script:
#   source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
#   xsession_require_tools          # exits 77 (skipped) without the X tools
#   xsession_workdir orbelin-e2e    # sets WORK, removed again at exit
#   xsession_start_x [Xvfb args]    # sets DISPLAY
#   ...anything that must happen before the window manager (keyboard layout)
#   xsession_start_wm
# Processes started by the test go into PIDS; they are ended in reverse order
# at exit. File systems it mounts go into MOUNTS; they are unmounted before
# the work folder is removed.

PIDS=()
MOUNTS=()
WORK=""

xsession_require_tools() {
  local tool
  for tool in Xvfb openbox xdotool "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

xsession_cleanup() {
  local i pid
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill "${PIDS[i]}" 2>/dev/null
  done
  for pid in "${PIDS[@]}"; do
    wait "$pid" 2>/dev/null
  done
  local mount
  for mount in "${MOUNTS[@]}"; do
    umount -l "$mount" 2>/dev/null
  done
  [ -n "$WORK" ] && rm -rf "$WORK"
}

xsession_workdir() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/${1:?prefix}.XXXXXX")
  trap xsession_cleanup EXIT
  # Recovery journals of the program under test stay in the test's folder, so
  # that no test finds another's unsaved work at start-up.
  export XDG_STATE_HOME="$WORK/state"
}

# Waits up to $1 seconds for a visible window whose title matches $2.
wait_window() {
  timeout "$1" xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -n 1
}

# Waits up to $1 seconds until no visible window's title matches $2.
wait_no_window() {
  local tries=$(($1 * 10))
  for _ in $(seq 1 "$tries"); do
    xdotool search --onlyvisible --name "$2" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Starts the program $APP_BIN in $WORK/run with arguments $2..., its output
# going to $1; sets APP_PID.
start_app() {
  local log=$1
  shift
  (cd "$WORK/run" && exec "$APP_BIN" "$@") >"$log" 2>&1 &
  APP_PID=$!
  PIDS+=($APP_PID)
}

# Waits up to 10 seconds for process $1 to end; fails when it is still running.
wait_exit() {
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Gives window $1 the focus (some window managers refuse activation).
activate() {
  timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || timeout 10 xdotool windowfocus --sync "$1"
  sleep 0.5
}

# The session bus library's exit-time allocations are not ours: sanitizer
# builds of the program must not fail on them.
xsession_ignore_bus_leaks() {
  printf 'leak:libdbus-1.so\n' >"$WORK/lsan.supp"
  export LSAN_OPTIONS="suppressions=$WORK/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# Reports a failure with the tail of every log in the work folder and ends the
# test. ORBELIN_E2E_FAILSHOT names a PNG file for a picture of the screen.
fail() {
  echo "FAIL: $*"
  if [ -n "${ORBELIN_E2E_FAILSHOT:-}" ] && command -v xwd >/dev/null 2>&1; then
    xwd -root -silent | convert xwd:- "$ORBELIN_E2E_FAILSHOT" 2>/dev/null
  fi
  local f
  for f in "$WORK"/*.log; do
    [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }
  done
  exit 1
}

# Xvfb picks a free display itself and writes its number to the given fd.
xsession_start_x() {
  exec 3> "$WORK/display"
  Xvfb "$@" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
  done
  [ -s "$WORK/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$WORK/display")"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

xsession_start_wm() {
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  sleep 1
}
