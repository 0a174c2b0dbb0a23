#!/usr/bin/env bash
# Whole-program figures for the headless renderer: pages a second, PNG
# writing included, and peak memory, on a 2,000-page text file and on a
# one-page one, each run pinned to one core; beside them the same renderer
# built with the plain per-pixel plot (wello-render-plain), whose pictures
# must be the same.
#   bench/render_pages.sh [BUILD_DIR] [RUNS]    (build/ and 3 runs by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
core=${WELLO_BENCH_CORE:-1}
# In memory where there is a tmpfs, so that the disk's write-back does not
# blur the figures; the pictures are written as files all the same.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$shm")
trap 'rm -rf "$work"' EXIT

# 23 lines to a page, each filling a row: 78 characters, then CR LF (the LF
# opens the next row).
make_text() {
  awk -v lines="$1" 'BEGIN {
    text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!"
    for (i = 1; i <= lines; ++i) printf "%06d %s\r\n", i, substr(text, 1, 71)
  }'
}
make_text $((2000 * 23)) >"$work/pages-2000.txt"
make_text 23 >"$work/pages-1.txt"

# One run: prints seconds, peak resident memory in KB and pages written.
run() {
  local program=$1 file=$2 out=$3
  rm -rf "$out"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/rss" taskset -c "$core" "$program" "$file" "$out" >/dev/null
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $(cat "$work/rss") $(ls "$out" | grep -c '^page-')"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

report() {
  local name=$1 program=$2
  local seconds=() rss=() pages=0 one_rss
  for ((i = 0; i < runs; ++i)); do
    read -r s m p < <(run "$program" "$work/pages-2000.txt" "$work/out-$name")
    seconds+=("$s") rss+=("$m") pages=$p
  done
  one_rss=$(for ((i = 0; i < runs; ++i)); do run "$program" "$work/pages-1.txt" "$work/one-$name" | cut -d' ' -f2; done | median)
  local s m
  s=$(printf '%s\n' "${seconds[@]}" | median)
  m=$(printf '%s\n' "${rss[@]}" | median)
  printf '%-20s %6d pages in %6.2f s = %7.1f pages/s   peak memory %6d KB (one page: %6d KB, +%d KB)\n' \
    "$name" "$pages" "$s" "$(awk -v p="$pages" -v s="$s" 'BEGIN { print p / s }')" "$m" "$one_rss" $((m - one_rss))
}

echo "$(nproc) cores, runs pinned to core $core, median of $runs runs"
report wello-render "$build/wello-render"
report wello-render-plain "$build/bench/wello-render-plain"
for page in "$work/out-wello-render"/page-*.png; do
  cmp -s "$page" "$work/out-wello-render-plain/$(basename "$page")" || { echo "pictures differ: $(basename "$page")"; exit 1; }
done
echo "pictures of both: identical, $(ls "$work/out-wello-render" | grep -c '^page-') pages"
