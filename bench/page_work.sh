#!/usr/bin/env bash
# The viewer's drawing path beside the plainest kernel of a page's work
# (build/bench/page_work), on one core: a dense page of prose, the README's
# first page and the sample, with the processor's speculative store bypass
# off; then RUNS runs of the prose page with it as the processor has it,
# whose figures flip between two states from run to run.
#   bench/page_work.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
core=${WELLO_BENCH_CORE:-1}
work=$(mktemp -d)
source "$root/bench/helpers.sh"
trap remove_work EXIT

cmake --build "$build" -j"$(nproc)" --target page_work >/dev/null
make_text 46 >"$work/prose.txt"
taskset -c "$core" "$build/bench/page_work" 9 "$work/prose.txt" "$root/README.md" "$root/samples/welcome.txt"
for ((run = 0; run < runs; run++)); do
  taskset -c "$core" "$build/bench/page_work" --store-bypass 9 "$work/prose.txt"
done
echo "  command: bench/page_work.sh $* (core $core)"
