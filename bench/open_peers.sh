#!/bin/bash
# Orbelin against Neovim and vim (each in an xterm) opening large System RPL
# sources in a real X server (Xvfb, with openbox): the time from the start of
# the program until it answers a key, and its resident memory then.
#
#   bench/open_peers.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR holds the built program (default: build); ROUNDS rounds (default
# 3), in each of which the programs start one after the other, their order
# turned round every round. The sources (50 MB and 200 MB) are made from the
# *.s files of $ORBELIN_CORPUS, repeated; the X server's folder is removed at
# the end.
#
# A key is answered when: Orbelin shows its "Go to Line" box for Ctrl+G; vim
# and Neovim run a mapping of F5 that writes a file. The key is sent every
# 20 ms from the start, so the time includes at most that much waiting.
# xterm, vim and Neovim come from Debian: missing ones are installed when this
# runs as root, otherwise their rounds are skipped with a message.

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-3}
APP_BIN="$build/src/app/orbelin"
source "$here/../tests/e2e/xsession.sh"
xsession_require_tools

for tool in xterm vim nvim; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    pkg=$tool
    [ "$tool" = nvim ] && pkg=neovim
    if [ "$(id -u)" = 0 ]; then
      apt-get install -y "$pkg" >/dev/null 2>&1 || echo "could not install $pkg"
    fi
    command -v "$tool" >/dev/null 2>&1 || echo "$tool is not installed: its rounds are skipped"
  fi
done

xsession_workdir orbelin-peers
mkdir -p "$WORK/run"
cp "$here/../data/asmkeys.tok" "$here/../data/rplkeys.tok" "$WORK/run/"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
xsession_start_x -screen 0 1280x1024x24
xsession_start_wm

corpus=${ORBELIN_CORPUS:-}
if [ -z "$corpus" ] || ! ls "$corpus"/*.s >/dev/null 2>&1; then
  echo "ORBELIN_CORPUS must name a folder of *.s sources"
  exit 1
fi
for mb in 50 200; do
  python3 - "$corpus" "$WORK/run/source$mb.s" "$mb" <<'PY'
import glob, sys
data = b''.join(open(f, 'rb').read() for f in sorted(glob.glob(sys.argv[1] + '/*.s')))
size = int(sys.argv[3]) << 20
text = (data * (size // len(data) + 1))[:size]
open(sys.argv[2], 'wb').write(text[:text.rfind(b'\n') + 1])
PY
done

now() { date +%s.%N; }
rss_mb() { awk '/^VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$1/status" 2>/dev/null; }

# Orbelin: Ctrl+G until the "Go to Line" box shows.
run_orbelin() {
  local file=$1 start pid win rss
  start=$(now)
  (cd "$WORK/run" && exec "$APP_BIN" "$file") >/dev/null 2>&1 &
  pid=$!
  while :; do
    win=$(xdotool search --onlyvisible --pid "$pid" --name '^Orbelin|source' 2>/dev/null | head -n 1)
    [ -n "$win" ] && xdotool key --window "$win" ctrl+g 2>/dev/null
    xdotool search --onlyvisible --name '^Go to Line$' >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || { echo "orbelin ended"; return; }
    sleep 0.02
  done
  local t
  t=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  rss=$(rss_mb "$pid")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  printf "%-8s %6.2f s  %5s MB\n" orbelin "$t" "$rss"
}

# vim or Neovim in an xterm: F5 until its mapping writes the marker file.
run_vi() {
  local prog=$1 file=$2 start pid win child rss marker="$WORK/answered"
  command -v "$prog" >/dev/null 2>&1 && command -v xterm >/dev/null 2>&1 || return
  rm -f "$marker"
  start=$(now)
  xterm -title "peer-$prog" -e "$prog" -N -n -u NONE -i NONE \
    --cmd "nnoremap <F5> :call writefile([], '$marker')<CR>" "$file" &
  pid=$!
  while [ ! -e "$marker" ]; do
    win=$(xdotool search --onlyvisible --name "peer-$prog" 2>/dev/null | head -n 1)
    [ -n "$win" ] && xdotool key --window "$win" F5 2>/dev/null
    kill -0 "$pid" 2>/dev/null || { echo "$prog ended"; return; }
    sleep 0.02
  done
  local t
  t=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  child=$(pgrep -P "$pid" | head -n 1)
  rss=$(rss_mb "$child")
  local xrss
  xrss=$(rss_mb "$pid")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  printf "%-8s %6.2f s  %5s MB (its xterm %s MB)\n" "$prog" "$t" "$rss" "$xrss"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for ((round = 1; round <= rounds; round++)); do
  for mb in 50 200; do
    file="$WORK/run/source$mb.s"
    echo "round $round, $mb MB ($(wc -l <"$file") lines):"
    if ((round % 2)); then
      run_orbelin "$file"; run_vi nvim "$file"; run_vi vim "$file"
    else
      run_vi vim "$file"; run_vi nvim "$file"; run_orbelin "$file"
    fi
  done
done
