#!/bin/bash
# Peak resident memory and time of the command-line tools on a large source.
#
#   bash bench/tools_memory.sh BUILD_DIR [MEGABYTES] [OTHER_BUILD_DIR]
#
# Writes a source of MEGABYTES (default 200) of System RPL with assembler
# blocks into a temporary folder, runs BUILD_DIR/bin/orbelin-tokens and
# BUILD_DIR/bin/orbelin-check on it under /usr/bin/time -v (output to
# /dev/null) and prints each one's peak resident set and elapsed time. With
# OTHER_BUILD_DIR (a build of another commit, for instance the one before a
# change), its orbelin-tokens runs on the same file in the same run, and the
# ratios of time and memory are printed too. Each program runs three times;
# the figures are the best of three.
set -euo pipefail

BUILD=${1:?usage: tools_memory.sh BUILD_DIR [MEGABYTES] [OTHER_BUILD_DIR]}
MB=${2:-200}
OTHER=${3:-}

# A program of a build tree: in bin/, or in tools/ in builds made before the
# programs had one folder.
program() {
  if [ -x "$1/bin/$2" ]; then echo "$1/bin/$2"; else echo "$1/tools/$2"; fi
}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# One block of about 1 KB: a secondary, a list, comments, a string and an
# assembler block, as real sources mix them.
block=$(cat <<'EOF'
* A comment line
NULLNAME ADDONE ( %x --> %x+1 )
::
  CK1NOLASTWD         ( check the argument )
  DUP TYPEREAL? NOTcase SETTYPEERR
  %1 %+ "The sum is: " SWAP a%>$ &$
  { %1 %2 %3 } DROP
  BINT5 ZERO_DO INDEX@ UNCOERCE LOOP
  CODE
    GOSBVL  =SAVPTR   % keep the registers
    A=DAT1  A
    D1=D1+  5
    LC(5)   #12345
    GOVLNG  =GETPTRLOOP
  ENDCODE
  ( a comment that runs
    over two lines ) DUP
;
EOF
)
printf '%s\n' "$block" >"$WORK/src.s"
# Doubled up to the size wanted rather than written block by block.
while [ "$(stat -c %s "$WORK/src.s")" -lt $(( MB * 1000000 )) ]; do
  cat "$WORK/src.s" "$WORK/src.s" >"$WORK/twice" && mv "$WORK/twice" "$WORK/src.s"
done
truncate -s $(( MB * 1000000 )) "$WORK/src.s"
printf 'source: %s bytes\n' "$(stat -c %s "$WORK/src.s")"
printf 'DUP\nSWAP\nDROP\n' >"$WORK/rplkeys.tok"
printf 'GOSBVL\nGOVLNG\nA=DAT1\n' >"$WORK/asmkeys.tok"

# Prints "<peak KiB> <seconds>" of the best of three runs of the command.
measure() {
  local best_kib="" best_s=""
  for _ in 1 2 3; do
    /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/err.txt" || true
    local kib s
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
    s=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2, p, ":"); t=0; for (i=1;i<=n;i++) t=t*60+p[i]; print t}' "$WORK/time.txt")
    if [ -z "$best_kib" ] || [ "$kib" -lt "$best_kib" ]; then best_kib=$kib; fi
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN{exit !(a<b)}'; then best_s=$s; fi
  done
  echo "$best_kib $best_s"
}

report() {
  local name=$1 kib=$2 s=$3
  printf '%-34s peak %7.1f MiB   time %6.2f s\n' "$name" "$(awk -v k="$kib" 'BEGIN{print k/1024}')" "$s"
}

keys=(--rpl-keys "$WORK/rplkeys.tok" --asm-keys "$WORK/asmkeys.tok")
read -r tok_kib tok_s < <(measure "$(program "$BUILD" orbelin-tokens)" "${keys[@]}" "$WORK/src.s")
report "orbelin-tokens" "$tok_kib" "$tok_s"
if [ -x "$(program "$BUILD" orbelin-check)" ]; then
  read -r chk_kib chk_s < <(measure "$(program "$BUILD" orbelin-check)" "${keys[@]}" "$WORK/src.s")
  report "orbelin-check" "$chk_kib" "$chk_s"
fi
if [ -n "$OTHER" ]; then
  read -r old_kib old_s < <(measure "$(program "$OTHER" orbelin-tokens)" "${keys[@]}" "$WORK/src.s")
  report "orbelin-tokens ($OTHER)" "$old_kib" "$old_s"
  awk -v a="$tok_s" -v b="$old_s" -v m="$tok_kib" -v n="$old_kib" \
    'BEGIN{printf "orbelin-tokens time ratio (this / other): %.2f   memory ratio: %.3f\n", a/b, m/n}'
fi
