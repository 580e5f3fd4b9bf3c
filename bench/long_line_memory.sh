#!/bin/bash
# The editor's memory with a long line, against ordinary text of the same size.
#
#   bash bench/long_line_memory.sh BUILD_DIR [OTHER_BUILD_DIR]
#
# Writes a 20 MB one-line source and the same words in lines of about 60 bytes,
# then runs BUILD_DIR/bench/bench_long_line_memory once per document (and once
# with none) and prints: resident memory after loading and showing each; the
# long line's figure over the lines' (goal <= 1.2), also counted above the empty
# window; the peak after typing 50 keys at the end of the long line over the
# peak before (goal <= 1.10); a keystroke there over one scan of the line
# (goal <= 2). With OTHER_BUILD_DIR (another commit's build with benchmarks),
# its figures follow on the same files.
set -euo pipefail

BUILD=${1:?usage: long_line_memory.sh BUILD_DIR [OTHER_BUILD_DIR]}
OTHER=${2:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

"$BUILD/bench/bench_long_line_memory" write "$WORK"

figures() {
  local bench=$1/bench/bench_long_line_memory
  local empty long lines
  empty=$("$bench" show -)
  lines=$("$bench" show "$WORK/lines.s")
  long=$("$bench" show "$WORK/long.s")
  get() { awk -v k="$2" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}' <<<"$1"; }
  local e l g
  e=$(get "$empty" rss_kb)
  l=$(get "$lines" rss_kb)
  g=$(get "$long" rss_kb)
  echo "build: $1"
  printf '  resident after load and paint: empty %d KiB, 20 MB of lines %d KiB, 20 MB line %d KiB\n' "$e" "$l" "$g"
  awk -v e="$e" -v l="$l" -v g="$g" 'BEGIN{
    printf "  long line / lines: %.2f (goal <= 1.2); above the empty window: %.2f\n", g / l, (g - e) / (l - e) }'
  awk -v a="$(get "$long" hwm_kb)" -v b="$(get "$long" typed_hwm_kb)" 'BEGIN{
    printf "  peak after 50 keys at the end of the long line / peak before: %.3f (goal <= 1.10)\n", b / a }'
  awk -v k="$(get "$long" key_ms)" -v s="$(get "$long" scan_ms)" 'BEGIN{
    printf "  keystroke + paint at its end: %.1f ms, one scan of the line: %.1f ms, ratio %.2f (goal <= 2)\n", k, s, k / s }'
}

figures "$BUILD"
[ -z "$OTHER" ] || figures "$OTHER"
