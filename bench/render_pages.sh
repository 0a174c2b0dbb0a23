#!/usr/bin/env bash
# Whole-program figures for the headless renderer on a 2,000-page text file,
# each beside its baseline measured in the same run, as a ratio:
#   - all cores: wello-render against drawing alone (bench/draw_pages, the
#     viewer in memory with the pictures discarded), and its default number
#     of drawing threads against one for every core;
#   - one core (--jobs 1, pinned): the same, both pinned to one core;
#   - the plain per-pixel plot (wello-render-plain, one core): against
#     wello-render, whose pictures must be the same;
#   - pages on every core: a 100 MB file (56,000 pages) on 1, 2, 4, 8 and
#     all cores, each beside one core's run taken by turns with it, with the
#     load average before and after;
#   - peak memory on all cores: every page of a 1 GB file (583,558 pages,
#     one run: it takes minutes) against one page, and its time beside the
#     program at BASE (built alongside in a temporary worktree), whose
#     viewer drew every page on its own thread.
#   bench/render_pages.sh [BUILD_DIR] [RUNS] [BASE]
# build/ and 3 runs by default; BASE is by default 4e877b3, main just before
# the pages were drawn on every core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
base=${3:-4e877b3}
core=${WELLO_BENCH_CORE:-1}
source "$root/bench/helpers.sh"
work=$(scratch_in_memory)
trap remove_work EXIT

make_text $((2000 * 23)) >"$work/pages-2000.txt"
make_text 23 >"$work/pages-1.txt"
# 1 GB: a page of text, then a hole that reads as NULs, shown to its end, a
# page of 1,840 NULs at a time: memory must not grow with the file or the
# pages. Its half a million pictures go to the disk, not into memory.
cp "$work/pages-1.txt" "$work/huge.txt"
truncate -s 1G "$work/huge.txt"
huge_out=$(mktemp -d -p "${TMPDIR:-/tmp}")
trap 'remove_work; rm -rf "$huge_out"' EXIT

# peak_kb ARGS...: median peak resident memory of wello-render ARGS.
peak_kb() {
  local i
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/out"
    /usr/bin/time -f %M -o "$work/rss" "$build/wello-render" "$@" >/dev/null
    tail -1 "$work/rss"
  done | median
}

checkout_at "$base" "$work/base"
build_targets "$work/base" wello-render

file=$work/pages-2000.txt
"$build/wello-render" "$file" "$work/count"
pages=$(find "$work/count" -name 'page-*.png' | wc -l)
per_second() { awk -v p="$pages" -v s="$1" 'BEGIN { printf "%.0f", p / s }'; }

echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), median of $runs runs, $pages pages"
echo "drawing threads by default: $("$build/wello-render" --help | sed -n 's/.*at most \([0-9]*\);.*/\1/p') at most"

read -r draw_all render_all < <(pair "" "$build/bench/draw_pages $file 1" "$build/wello-render $file $work/out")
printf '%-44s %7s pages/s  drawing alone %7s pages/s  ratio %s (target >= 5000 pages/s, ratio <= 1.5)\n' \
  "wello-render, all cores" "$(per_second "$render_all")" "$(per_second "$draw_all")" "$(ratio "$render_all" "$draw_all")"

read -r every_all default_all < <(pair "" "$build/wello-render --jobs $(nproc) $file $work/out" \
  "$build/wello-render $file $work/out")
printf '%-44s %7s pages/s  --jobs %-7s %7s pages/s  ratio %s (time against a thread for every core)\n' \
  "wello-render, default threads, all cores" "$(per_second "$default_all")" "$(nproc)" "$(per_second "$every_all")" \
  "$(ratio "$default_all" "$every_all")"

read -r draw_one render_one < <(pair "$core" "$build/bench/draw_pages $file 1" \
  "$build/wello-render --jobs 1 $file $work/out")
printf '%-44s %7s pages/s  drawing alone %7s pages/s  ratio %s (target >= 2500 pages/s)\n' \
  "wello-render --jobs 1, core $core" "$(per_second "$render_one")" "$(per_second "$draw_one")" \
  "$(ratio "$render_one" "$draw_one")"

read -r render_one plain_one < <(pair "$core" "$build/wello-render --jobs 1 $file $work/out" \
  "$build/bench/wello-render-plain --jobs 1 $file $work/out")
printf '%-44s %7s pages/s  wello-render   %7s pages/s  ratio %s\n' \
  "wello-render-plain --jobs 1, core $core" "$(per_second "$plain_one")" "$(per_second "$render_one")" \
  "$(ratio "$plain_one" "$render_one")"

# The 100 MB file on 1, 2, 4 and 8 cores from the bench's core on, and on
# all cores, each run beside one on the bench's core alone.
make_text $((56000 * 23)) >"$work/pages-56000.txt"
big=$work/pages-56000.txt
big_pages=$(("$(wc -l <"$big")" / 23 + 1))
last_core=$(($(nproc) - 1))
echo "load average before the 100 MB runs: $(cut -d' ' -f1-3 /proc/loadavg)"
for cores in 1 2 4 8 all; do
  if [ "$cores" = all ]; then
    pin=0-$last_core
  else
    ((core + cores - 1 <= last_core)) || continue
    pin=$core-$((core + cores - 1))
  fi
  for ((i = 0; i < runs; ++i)); do
    once "$core" "$build/wello-render" "$big" "$work/out" >>"$work/one.times"
    once "$pin" "$build/wello-render" "$big" "$work/out" >>"$work/many.times"
  done
  one=$(median <"$work/one.times")
  many=$(median <"$work/many.times")
  rm -f "$work/one.times" "$work/many.times"
  printf '%-44s %7s pages/s  one core      %7s pages/s  ratio %s (target >= 3 on 4 cores, growing beyond)\n' \
    "wello-render, 100 MB, cores $pin" "$(awk -v p="$big_pages" -v s="$many" 'BEGIN { printf "%.0f", p / s }')" \
    "$(awk -v p="$big_pages" -v s="$one" 'BEGIN { printf "%.0f", p / s }')" "$(ratio "$one" "$many")"
done
echo "load average after the 100 MB runs: $(cut -d' ' -f1-3 /proc/loadavg)"

one_kb=$(peak_kb "$work/pages-1.txt" "$work/out")
# huge_run BUILD: the 1 GB file's pages, once; prints its peak memory and time.
huge_run() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/rss" "$1/wello-render" "$work/huge.txt" "$huge_out" >/dev/null
  end=$(date +%s.%N)
  echo "$(tail -1 "$work/rss") $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}
read -r base_kb base_time < <(huge_run "$work/base/build")
rm -rf "$huge_out"
read -r huge_kb huge_time < <(huge_run "$build")
huge_pages=$(find "$huge_out" -name 'page-*.png' | wc -l)
rm -rf "$huge_out"
long_kb=$(peak_kb "$file" "$work/out")
printf '%-44s %7s KB  one page %7s KB  ratio %s (target: flat, <= 16384 KB)\n' \
  "peak memory, 1 GB file ($huge_pages pages), all cores" "$huge_kb" "$one_kb" "$(ratio "$huge_kb" "$one_kb")"
printf '%-44s %7s s   at %s %7s s   ratio %s (%s KB there)\n' \
  "time, 1 GB file, all cores" "$huge_time" "$base" "$base_time" "$(ratio "$base_time" "$huge_time")" "$base_kb"
printf '%-44s %7s KB  one page %7s KB  ratio %s\n' \
  "peak memory, $pages pages, all cores" "$long_kb" "$one_kb" "$(ratio "$long_kb" "$one_kb")"

"$build/wello-render" --jobs 1 "$file" "$work/one"
"$build/wello-render" "$file" "$work/all"
"$build/bench/wello-render-plain" "$file" "$work/plain"
diff -r "$work/one" "$work/all" >/dev/null || { echo "pictures differ: --jobs 1 and all cores"; exit 1; }
diff -r "$work/one" "$work/plain" >/dev/null || { echo "pictures differ: --jobs 1 and the plain plot"; exit 1; }
echo "pictures of --jobs 1, all cores and the plain plot: identical, $pages pages"
"$build/wello-render" --jobs 1 "$big" "$work/one-big"
"$build/wello-render" "$big" "$work/all-big"
diff -r "$work/one-big" "$work/all-big" >/dev/null || { echo "pictures differ: 100 MB, --jobs 1 and all cores"; exit 1; }
echo "pictures of --jobs 1 and all cores: identical, $big_pages pages"
