#!/usr/bin/env bash
# The three throughput figures of the headless renderer against the program
# at BASE, built alongside in a temporary worktree and run by turns in the
# same run, each printed as a ratio to it beside the ratio that its target
# asks for:
#   - wello-render on 2,000 pages of prose, all cores;
#   - the same with --jobs 1, pinned to one core;
#   - drawing alone (bench/draw_pages), pinned to that core.
# The targets were set as 5,000 and 2,500 pages a second and 90 us a page on
# a machine where BASE made 994 pages a second and drew a page in 133 us;
# machines differ, so each is held here as that ratio to BASE.
#   bench/speed_targets.sh [BUILD_DIR] [RUNS] [BASE]
# BASE is by default 73b1145: one thread encoding with libpng, and the
# drawing path before it was made faster.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
base=${3:-73b1145}
core=${WELLO_BENCH_CORE:-1}
source "$root/bench/helpers.sh"
work=$(scratch_in_memory)
trap remove_work EXIT

checkout_at "$base" "$work/base"
if [ ! -f "$work/base/bench/draw_pages.cpp" ]; then
  # A program without the drawing benchmark gets today's, built on its own
  # sources (whose in-memory display had no folder of its own yet).
  header=platform/memory/scripted_host.h
  [ -f "$work/base/$header" ] || header=platform/scripted_host.h
  sed "s#platform/memory/scripted_host.h#$header#" "$root/bench/draw_pages.cpp" >"$work/base/bench/draw_pages.cpp"
  printf '%s\n' 'add_executable(draw_pages draw_pages.cpp)' \
    'target_link_libraries(draw_pages PRIVATE wello_viewer wello_platform)' >>"$work/base/bench/CMakeLists.txt"
fi
build_targets "$work/base" wello-render draw_pages
cmake --build "$build" -j"$(nproc)" --target wello-render draw_pages >/dev/null

make_text $((2000 * 23)) >"$work/prose.txt"
file=$work/prose.txt
then_render=$work/base/build/wello-render
now_render=$build/wello-render
"$now_render" "$file" "$work/now"
"$then_render" "$file" "$work/then" >/dev/null
pages=$(find "$work/now" -name 'page-*.png' | wc -l)
[ "$pages" -eq "$(find "$work/then" -name 'page-*.png' | wc -l)" ] || { echo "the two programs show different pages" >&2; exit 1; }
rm -rf "$work/now" "$work/then"
per_second() { awk -v p="$pages" -v s="$1" 'BEGIN { printf "%.0f", p / s }'; }
us_per_page() { awk -v p="$pages" -v s="$1" 'BEGIN { printf "%.1f", s * 1e6 / p }'; }
# verdict MEASURED_RATIO TARGET_RATIO: met when the first is at least the second.
verdict() { awk -v m="$1" -v t="$2" 'BEGIN { print (m >= t ? "met" : "not met") }'; }
# line WHAT NOW THEN UNIT RATIO TARGET_RATIO TARGET_TEXT
line() {
  printf '%-34s %8s %-7s base %8s %-7s %5.2fx as fast  (target %.2fx: %s) %s\n' \
    "$1" "$2" "$4" "$3" "$4" "$5" "$6" "$7" "$(verdict "$5" "$6")"
}

echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), median of $runs runs, $pages pages, base $base"

read -r then_all now_all < <(pair "" "$then_render $file $work/out" "$now_render $file $work/out")
line "wello-render, all cores" "$(per_second "$now_all")" "$(per_second "$then_all")" "pages/s" \
  "$(ratio "$then_all" "$now_all")" "$(ratio 5000 994)" "5,000 against 994 pages/s"

read -r then_one now_one < <(pair "$core" "$then_render $file $work/out" "$now_render --jobs 1 $file $work/out")
line "wello-render --jobs 1, core $core" "$(per_second "$now_one")" "$(per_second "$then_one")" "pages/s" \
  "$(ratio "$then_one" "$now_one")" "$(ratio 2500 994)" "2,500 against 994 pages/s"

read -r then_draw now_draw < <(pair "$core" "$work/base/build/bench/draw_pages $file 1" "$build/bench/draw_pages $file 1")
line "drawing alone, core $core" "$(us_per_page "$now_draw")" "$(us_per_page "$then_draw")" "us/page" \
  "$(ratio "$then_draw" "$now_draw")" "$(ratio 133 90)" "90 against 133 us a page"
echo "  command: bench/speed_targets.sh $*"
