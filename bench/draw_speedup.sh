#!/usr/bin/env bash
# The drawing path against the same program before it was made faster: both
# built side by side (the earlier one from BASE in a temporary worktree), run
# in turn on one core, medians printed with their ratio. Drawing alone is
# bench/draw_pages on 2,000 pages of prose; the renderer alone is
# wello_bench's full page of 1,840 characters.
#   bench/draw_speedup.sh [BUILD_DIR] [RUNS] [BASE]
# BASE is by default fd66159, main just before the drawing path was sped up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
base=${3:-fd66159}
core=${WELLO_BENCH_CORE:-1}
work=$(mktemp -d)
source "$root/bench/helpers.sh"
trap remove_work EXIT

checkout_at "$base" "$work/base"
build_targets "$work/base" draw_pages wello_bench
cmake --build "$build" -j"$(nproc)" --target draw_pages wello_bench >/dev/null
make_text 46000 >"$work/prose.txt"
draw() { taskset -c "$core" "$1/bench/draw_pages" "$work/prose.txt" 1 | sed -n 's/.*, \([0-9.]*\) us\/page.*/\1/p'; }
page() {
  taskset -c "$core" "$1/bench/wello_bench" --benchmark_filter=PlotWavyChar_FullPage --benchmark_min_time=0.5 \
    2>/dev/null | awk '/BM_PlotWavyChar_FullPage/ { print $2 }'
}
for ((run = 0; run < runs; run++)); do
  draw "$work/base/build" >>"$work/draw.base"
  draw "$build" >>"$work/draw.now"
  page "$work/base/build" >>"$work/page.base"
  page "$build" >>"$work/page.now"
done
report() {  # WHAT UNIT BASE NOW
  awk -v what="$1" -v unit="$2" -v b="$3" -v n="$4" \
    'BEGIN { printf "%s: %.1f %s, before %.1f %s: %.2fx as fast\n", what, n, unit, b, unit, b / n }'
}
report "drawing alone, a page of prose (draw_pages)" "us" "$(median <"$work/draw.base")" "$(median <"$work/draw.now")"
report "PlotWavyChar, a full page (wello_bench)" "us" "$(median <"$work/page.base")" "$(median <"$work/page.now")"
echo "  command: bench/draw_speedup.sh $* (medians of $runs runs on core $core, against $base)"
