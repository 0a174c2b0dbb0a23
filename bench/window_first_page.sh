#!/usr/bin/env bash
# Time from starting `wello FILE` (WELLO_PACE=instant) to the first full page
# in its window, beside the same for a bare SDL program (bare_sdl_window)
# that opens a window of the same size with the same hints, renderer and
# texture and presents the finished page once. Both run under one private X
# server (Xvfb) with a window manager and are timed the same way, from
# outside: the window (found by the program's process) is taken with xwd
# again and again until its pixels are the page's. The two take turns, run after run. Prints each run, both medians and
# their ratio; a poll takes some 20 ms, which bounds the resolution.
#   bench/window_first_page.sh [RUNS] [WELLO_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
build=${2:-${WELLO_BUILD_DIR:-build}}
[[ $build = /* ]] || build=$root/$build
source "$root/tests/support/real_parts.sh"
need_tools xdotool xwd convert cmp
# The window as it shows by default.
unset WELLO_SCALE
export WELLO_PACE=instant

start_work
cd "$work"
start_x_server 1664x1152

# A full first page: 23 rows of 70 characters; the bare program shows the
# page that wello-render draws for it, under wello's title (which xwd writes
# into each shot). The windows are found as the tests find wello's, by the
# start of the title.
make_lines 100 >"$work/file.txt"
"$build/wello-render" file.txt "$work/render" >/dev/null
convert "$work/render/page-001.png" -depth 8 rgb:"$work/page.rgb"
title="WELLO - file.txt [pace instant]"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# xwd_pixels XWD: the dump after its header, which holds the window's name:
# the colours and the pixels alone.
xwd_pixels() {
  local header
  header=$(od -An -N4 -tu1 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  tail -c +$((header + 1)) "$1"
}

# one_run PROGRAM ARGS...: starts it, waits for its window and for the
# window's pixels to equal reference.xwd (without a reference yet: for them
# to stay the same for a second, which makes the reference). Prints the
# milliseconds from start to that picture, and to the window.
one_run() {
  local start window mapped shown
  start=$(now_ms)
  setsid "$@" >/dev/null 2>&1 &
  local program_pid=$!
  echo "$program_pid" >"$work/pid"  # ended at the end, whatever happens
  # Found by the program's process, not by its title, which tells more
  # than the file's name (the pace, hints).
  until window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -1) && [ -n "$window" ]; do
    (($(now_ms) - start < 10000)) || fail "$1: no window"
  done
  mapped=$(($(now_ms) - start))
  if [ ! -s "$work/reference.pixels" ]; then
    sleep 1
    xwd -silent -id "$window" >"$work/reference.xwd"
    xwd_pixels "$work/reference.xwd" >"$work/reference.pixels"
  fi
  until xwd -silent -id "$window" >"$work/shot.xwd" 2>/dev/null &&
    xwd_pixels "$work/shot.xwd" | cmp -s - "$work/reference.pixels"; do
    (($(now_ms) - start < 20000)) || fail "$1: the page did not appear, or is not the bare program's"
  done
  shown=$(($(now_ms) - start))
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  rm "$work/pid"
  wait_until 10 sh -c '! xdotool search --pid "$1" >/dev/null' _ "$program_pid" || fail "$1: the window stayed"
  echo "$shown $mapped"
}

bare=("$build/bench/bare_sdl_window" "$work/page.rgb" "$title")
wello=("$build/wello" file.txt)
# Warm the caches; the bare program's page is the reference, and wello must
# show exactly it.
one_run "${bare[@]}" >/dev/null
one_run "${wello[@]}" >/dev/null

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
wello_times=()
bare_times=()
for ((run = 1; run <= runs; run++)); do
  read -r bare_shown bare_mapped <<<"$(one_run "${bare[@]}")"
  read -r wello_shown wello_mapped <<<"$(one_run "${wello[@]}")"
  bare_times+=("$bare_shown")
  wello_times+=("$wello_shown")
  echo "run $run: wello $wello_shown ms ($wello_mapped to the window), bare SDL $bare_shown ms ($bare_mapped to the window)"
done
wello_median=$(median "${wello_times[@]}")
bare_median=$(median "${bare_times[@]}")
echo "median of $runs runs, start to the first full page in the window: wello $wello_median ms," \
  "bare SDL $bare_median ms, ratio $(awk -v a="$wello_median" -v b="$bare_median" 'BEGIN { printf "%.2f", a / b }')"
