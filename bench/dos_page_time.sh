#!/usr/bin/env bash
# The time a full page of prose takes WELLO.COM in DOSBox at a few fixed
# cycle counts, beside the time that WELLO_PACE=period's model of the old
# machine gives the same page, as a ratio. The DOSBox time is taken from
# outside under Xvfb: from the window turning 640 x 350 (mode 2Dh set) to
# its pixels holding the whole page (wello-render's picture of it), polled
# with xwd every 50 ms or so, which bounds the resolution. At a fixed cycle
# count DOSBox runs that many cycles a millisecond and waits out the rest,
# so its emulated time is the wall time as long as this machine keeps up.
# Medians of RUNS (3 by default).
#   bench/dos_page_time.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
source "$root/tests/support/real_parts.sh"
source "$root/bench/helpers.sh"
need_tools dosbox xdotool xwd xwininfo convert cmp
dos_wello=$build/dos/WELLO.COM
dos_state=$build/dos/STATE.COM

start_work
start_x_server 1024x768
drive=$work/c
dos_drive "$drive"
# 23 lines to a page, each filling a row, as bench/pace_figures.sh makes them.
awk 'BEGIN {
  text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!"
  for (i = 1; i <= 23; ++i) printf "%06d %s\r\n", i, substr(text, 1, 71)
}' >"$drive/PROSE.TXT"
"$build/wello-render" --keys Esc "$drive/PROSE.TXT" "$work/render" >/dev/null
convert "$work/render/page-001.png" -depth 8 rgb:"$work/page.rgb"
model=$("$build/bench/pace_figures" "$drive/PROSE.TXT" "$drive/PROSE.TXT" 1 |
  sed -n 's/.*first page at the period pace: \([0-9.]*\) s for \([0-9]*\) characters.*/\1 \2/p' | head -1)
read -r model_seconds characters <<<"$model"

in_graphics_mode() { xwininfo -id "$window" 2>/dev/null | grep -q 'Width: 640$'; }
page_whole() { xwd -silent -id "$window" 2>/dev/null | convert xwd:- -depth 8 rgb:- 2>/dev/null | cmp -s - "$work/page.rgb"; }

# page_seconds CYCLES: one run's time from the mode set to the whole page.
page_seconds() {
  local start end poll
  start_dosbox -c "fixed $1" "$drive" "WELLO PROSE.TXT"
  wait_until 60 in_graphics_mode || fail "DOSBox did not set mode 2Dh"
  start=$(date +%s.%N)
  wait_until 300 page_whole || fail "the page did not complete in DOSBox at $1 cycles"
  end=$(date +%s.%N)
  # What one look at the whole page costs: the resolution of the figure.
  local poll_start
  poll_start=$(date +%s.%N)
  for _ in 1 2 3 4 5; do page_whole; done
  poll=$(awk -v s="$poll_start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", (e - s) / 5 * 1000 }')
  dos_key Escape
  wait_until 30 test -s "$drive/STATE.BIN" || fail "WELLO did not end"
  stop_dosbox
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", e - s }' >"$work/seconds"
  echo "$poll" >"$work/poll"
}

echo "a page of prose ($characters characters), WELLO_PACE=period's model: ${model_seconds} s"
for cycles in 3000 10000 30000; do
  times=()
  for ((run = 0; run < runs; ++run)); do
    page_seconds "$cycles"
    times+=("$(cat "$work/seconds")")
  done
  seconds=$(printf '%s\n' "${times[@]}" | median)
  echo "  DOSBox at cycles=fixed $cycles: ${seconds} s (runs: ${times[*]}; a look at the window $(cat "$work/poll") ms)," \
    "$(ratio "$seconds" "$model_seconds")x the model's"
done
echo "  command: bench/dos_page_time.sh $*"
