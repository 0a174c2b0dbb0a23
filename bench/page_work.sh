#!/usr/bin/env bash
# The viewer's drawing path beside kernels of a page's work alone
# (build/bench/page_work), on one core: a dense page of prose, the README's
# first page and the sample, in RUNS runs with the processor's speculative
# store bypass off, and the median ratios; then one run of the prose page
# with it as the processor has it, whose figures flip between states.
#   bench/page_work.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
core=${WELLO_BENCH_CORE:-1}
work=$(mktemp -d)
source "$root/bench/helpers.sh"
trap remove_work EXIT

cmake --build "$build" -j"$(nproc)" --target page_work >/dev/null
make_text 46 >"$work/prose.txt"
pages=("$work/prose.txt" "$root/README.md" "$root/samples/welcome.txt")
for ((run = 0; run < runs; run++)); do
  taskset -c "$core" "$build/bench/page_work" 9 "${pages[@]}" | tee -a "$work/runs.txt"
done
# Medians over the runs for each page and line: a run can sit in a slower
# state of the processor as a whole, which the ratios within it cancel.
awk -v runs="$runs" '
  function median(list, values, n, i, j, t) {
    n = split(list, values, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && values[j - 1] + 0 > values[j] + 0; --j) {
      t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
    }
    return values[int((n + 1) / 2)]
  }
  /characters plotted/ { page = $1; sub(/:$/, "", page); if (!(page in seen)) { seen[page]; order[++pages] = page }; next }
  / us a page / {
    what = $0; sub(/^ +/, "", what); sub(/:.*/, "", what); key = page SUBSEP what
    if (!(key in us)) { lines[page] = lines[page] SUBSEP what }
    rest = $0; sub(/^[^:]*: +/, "", rest); split(rest, f, " ")
    us[key] = us[key] " " f[1]; kernel[key] = kernel[key] " " f[5] + 0; column[key] = column[key] " " f[9] + 0
  }
  END {
    printf "medians of %d runs: us a page, its ratio to the fastest kernel and to the column kernel\n", runs
    for (p = 1; p <= pages; ++p) {
      page = order[p]; name = page; sub(/.*\//, "", name); printf "  %s:\n", name
      n = split(substr(lines[page], 2), names, SUBSEP)
      for (i = 1; i <= n; ++i) {
        key = page SUBSEP names[i]
        printf "    %-29s %7.1f us  %.2fx  %.2fx\n", names[i] ":", median(us[key]), median(kernel[key]), median(column[key])
      }
    }
  }' "$work/runs.txt"
taskset -c "$core" "$build/bench/page_work" --store-bypass 9 "$work/prose.txt"
echo "  command: bench/page_work.sh $* (core $core)"
