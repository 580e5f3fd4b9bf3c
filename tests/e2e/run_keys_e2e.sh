#!/usr/bin/env bash
# End-to-end test of the program's keys: every key `orbelin --help` lists
# (which names every menu shortcut) is pressed as a real key event through
# xdotool, never through the menu, in a private X server with a window manager
# and the US layout X starts with, and the test checks that its command ran:
# a dialog or a box that appears, the text it changes (saved and compared at
# the end), a file the build writes. A key of the list without a check here
# fails the test, as does one that reaches nothing; Qt's "Ambiguous shortcut
# overload" in the program's output fails it too.
# Usage: run_keys_e2e.sh <orbelin executable>
# Exits 77 (skipped) when the X tools are not installed.
set -uo pipefail

APP_BIN=$(realpath "${1:?orbelin executable}")
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
xsession_require_tools
xsession_workdir orbelin-keys-e2e

# The keys the program lists, and the ones this test checks.
CHECKED=(
  "Ctrl+O" "Ctrl+S" "Ctrl+Shift+S" "Ctrl+P" "Ctrl+Q" "Ctrl+Z" "Ctrl+Shift+Z" "Ctrl+X" "Ctrl+C" "Ctrl+V"
  "Ctrl+Shift+I" "Ctrl+Shift+U" "Shift+Tab" "Ctrl+G" "Ctrl+F" "Ctrl+R" "F3" "Ctrl+Shift+[" "Ctrl+Shift+]"
  "F7" "Ctrl+Shift+O" "F12" "Shift+F12" "Ctrl+Shift+F" "Alt+Left" "Alt+Right" "F9" "Shift+F9" "F8" "Shift+F8" "Ctrl+E" "Ctrl+N"
)
LISTED=$("$APP_BIN" --help | awk '/^Keys:/ { keys = 1; next } keys && /^  [^ ]/ { print $1 } keys && /^$/ { exit }')
[ -n "$LISTED" ] || fail "orbelin --help lists no keys"
while IFS= read -r key; do
  found=""
  for k in "${CHECKED[@]}"; do [ "$k" = "$key" ] && found=1; done
  [ -n "$found" ] || fail "orbelin --help lists $key, which this test does not press"
done <<<"$LISTED"

xsession_start_x
xsession_start_wm
xsession_ignore_bus_leaks
export XDG_CONFIG_HOME="$WORK/config"

RUN="$WORK/run"
mkdir -p "$RUN" "$XDG_CONFIG_HOME/orbelin"
printf 'DUP\r\n' >"$RUN/rplkeys.tok"
printf 'GOSUB\r\n' >"$RUN/asmkeys.tok"
DOC="$RUN/keys.s"
# Lines 1-16.
printf '%s\r\n' \
  'NULLNAME ONE' '::' '  DUP' '  DROP' ';' 'abc' '    xyz' '' '' 'ab' 'n1n2' '' 'e' 'QQ' 'QQ' 'ONE' >"$DOC"

# The build: errors on lines 3, 6 and 7 the first time; after that a build that
# takes long enough to be stopped.
cat >"$RUN/build.sh" <<'EOF'
if [ -e phase2 ]; then
  sleep 4
  touch notstopped
else
  printf 'keys.s:3:1: first\nkeys.s:6:1: second\nkeys.s:7:1: third\n'
  touch built
fi
EOF
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fenmarch\\Orbelin 1.0\\Build]\r\n"Command"="sh build.sh"\r\n"WorkingFolder"=""\r\n"ErrorPattern"=""\r\n\r\n' \
  >"$XDG_CONFIG_HOME/orbelin/HKEY_CURRENT_USER.reg"

start_app "$WORK/app.log" "$DOC"
WIN=$(wait_window 30 "^$DOC\$")
[ -n "$WIN" ] || fail "the main window did not appear"
activate "$WIN"

press() { xdotool key --delay 60 "$@"; sleep 0.3; }
# Presses key $1 and waits for a window titled $2, which key $3 then closes.
dialog_key() {
  activate "$WIN"
  press "$1"
  local dlg
  dlg=$(wait_window 15 "$2")
  [ -n "$dlg" ] || fail "$1 showed no window titled $2"
  activate "$dlg"
  press "$3"
  wait_no_window 10 "$2" || fail "the window of $1 did not close"
  activate "$WIN"
}
# Ctrl+G to line $1 (checks Ctrl+G each time).
go_to() {
  activate "$WIN"
  press ctrl+g
  local dlg
  dlg=$(wait_window 15 '^Go to Line')
  [ -n "$dlg" ] || fail "Ctrl+G showed no Go to Line dialog"
  sleep 0.3
  xdotool type --delay 30 "$1"
  press Return
  wait_no_window 10 '^Go to Line' || fail "the Go to Line dialog did not close"
  activate "$WIN"
}

# Fold (Ctrl+Shift+[) on line 3 folds 2-5: Down goes to line 5. Unfold
# (Ctrl+Shift+]) on the closing line opens it: Up goes to line 4.
go_to 3
press ctrl+shift+bracketleft
press Down End
xdotool type --delay 30 ' D'
press ctrl+shift+bracketright
press Up Home
xdotool type --delay 30 'U'

# Indent twice and unindent once line 6; Shift+Tab takes two blanks off line 7.
go_to 6
press ctrl+shift+i ctrl+shift+i ctrl+shift+u
press Down shift+Tab

# Undo takes back a run of typing (line 8); Undo and Redo bring it back (line 9).
press Down Home
xdotool type --delay 30 'ww'
press ctrl+z
press Down Home
xdotool type --delay 30 'rr'
press ctrl+z ctrl+shift+z

# Copy, paste, cut on line 10: "ab" -> "abab" -> "bab" -> "baba".
press Down Home shift+End ctrl+c End ctrl+v
press Home shift+Right ctrl+x End ctrl+v

# Ctrl+N breaks line 11 after the caret: "n1" and "n2".
press Down Home Right Right ctrl+n

# Ctrl+E on the empty line 13 (12 before the break): the list, Return takes DUP.
press Down Down Home
press ctrl+e
sleep 0.5
press Return

# Find QQ (the first, line 15 now), Search Again (F3) the next: W replaces it.
activate "$WIN"
press ctrl+f
FIND=$(wait_window 15 '^Find$')
[ -n "$FIND" ] || fail "Ctrl+F showed no Find dialog"
activate "$FIND"
press ctrl+a
xdotool type --delay 30 'QQ'
press Return
wait_no_window 10 '^Find$' || fail "the Find dialog stayed open"
activate "$WIN"
press F3
xdotool type --delay 30 'W'

# Dialogs and boxes: Replace, Open (which asks first about the unsaved
# changes: Cancel), Save As, Print (no printer: a box), Check Structure (its
# box), Definitions.
dialog_key ctrl+r '^Replace$' Escape
dialog_key ctrl+o '^File Not Saved Yet$' Escape
dialog_key ctrl+shift+s '^Save File As$' Escape
dialog_key ctrl+p '^Orbelin$' Return
dialog_key F7 '^Orbelin$' Return
dialog_key ctrl+shift+o '^Definitions$' Escape
dialog_key ctrl+shift+f '^Find in Files$' Escape

# Go to Definition from "ONE" on line 17: the caret goes to line 1's ONE.
# Back (Alt+Left) returns to line 17: X goes there; Forward (Alt+Right) goes
# to line 1 again: G goes there. Find Uses (Shift+F12) of ONE on line 17
# fills the Results panel (what it lists is the library test's); Escape
# there hands the keys back to the editor.
go_to 17
press F12
press alt+Left
xdotool type --delay 30 'X'
press alt+Right
xdotool type --delay 30 'G'
press Left
go_to 17
press Right shift+F12
press Escape
activate "$WIN"

# Build (F9): it saves and runs build.sh; Next Error three times and Previous
# Error once reach the second error (line 6, now "  abc"): P goes there.
press F9
for _ in $(seq 1 100); do [ -e "$RUN/built" ] && break; sleep 0.1; done
[ -e "$RUN/built" ] || fail "F9 ran no build"
sleep 1
activate "$WIN"
press F8 F8 F8 shift+F8
press Home  # the jump selects the error's line
xdotool type --delay 30 'P'
# Stop Build (Shift+F9) ends a build that is still running.
touch "$RUN/phase2"
press F9
sleep 1
press shift+F9
sleep 5
[ -e "$RUN/notstopped" ] && fail "Shift+F9 did not stop the build"

# Save (Ctrl+S), then Exit (Ctrl+Q).
press ctrl+s
printf '%s\r\n' \
  'NULLNAME GONE' '::' '  DUP' 'U  DROP' '; D' 'P  abc' '  xyz' '' 'rr' 'baba' 'n1' 'n2' 'DUP' 'e' 'QQ' 'W' 'XONE' \
  >"$WORK/expected"
for _ in $(seq 1 30); do
  cmp -s "$DOC" "$WORK/expected" && break
  sleep 0.2
done
cmp -s "$DOC" "$WORK/expected" || { diff <(tr -d '\r' <"$WORK/expected") <(tr -d '\r' <"$DOC"); fail "the keys did not all do their work (saved text above: expected, then got)"; }
activate "$WIN"
press ctrl+q
wait_exit "$APP_PID" || fail "Ctrl+Q did not end the program"
grep -q "Ambiguous shortcut" "$WORK/app.log" && fail "Qt found an ambiguous shortcut"
echo "PASS"
