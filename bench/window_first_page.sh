#!/usr/bin/env bash
# Time from starting `wello FILE` (WELLO_PACE=instant) to the first full page
# in its window, beside the same for a bare SDL program (bare_sdl_window)
# that opens a window of the same size with the same hints, renderer and
# texture and presents the finished page once. Both run under one private X
# server (Xvfb) with a window manager and are timed the same way, by the X
# server's damage events (build/bench/first_page_damage): the page is shown
# by the damage after which the window's pixels are the bare program's
# page. Also the moment of each one's first damage (its first fill of the
# window) and the time from it to the page. The two take turns, run after
# run. Prints each run, the medians and their ratios. For figures on given
# cores, run the whole script under taskset: the X server, the window
# manager and both programs inherit it.
#   bench/window_first_page.sh [RUNS] [WELLO_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
build=${2:-${WELLO_BUILD_DIR:-build}}
[[ $build = /* ]] || build=$root/$build
source "$root/tests/support/real_parts.sh"
need_tools convert
[ -x "$build/bench/first_page_damage" ] || fail "$build/bench/first_page_damage is not built (it needs libxdamage-dev)"
# The window as it shows by default.
unset WELLO_SCALE
export WELLO_PACE=instant

start_work
cd "$work"
start_x_server 1664x1152

# A full first page: 23 rows of 70 characters; the bare program shows the
# page that wello-render draws for it, under wello's title. The windows are
# found as the tests find wello's, by the start of the title.
make_lines 100 >"$work/file.txt"
"$build/wello-render" file.txt "$work/render" >/dev/null
convert "$work/render/page-001.png" -depth 8 rgb:"$work/page.rgb"
title="WELLO - file.txt [pace instant]"

# one_run PROGRAM ARGS...: prints the milliseconds from its start to the
# page, to its window's creation, mapping and first damage, and the damage
# events up to the page. The first run makes the reference page.
one_run() {
  "$build/bench/first_page_damage" "$work/reference.pixels" "${wello_window#^}" "$@" || fail "$1: the page did not appear, or is not the bare program's"
}

bare=("$build/bench/bare_sdl_window" "$work/page.rgb" "$title")
wello=("$build/wello" file.txt)
# Warm the caches; the bare program's page is the reference, and wello must
# show exactly it.
one_run "${bare[@]}" >/dev/null
one_run "${wello[@]}" >/dev/null

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
wello_times=() bare_times=() wello_fills=() bare_fills=()
for ((run = 1; run <= runs; run++)); do
  read -r bare_shown _ bare_mapped bare_first bare_damages <<<"$(one_run "${bare[@]}")"
  read -r wello_shown _ wello_mapped wello_first wello_damages <<<"$(one_run "${wello[@]}")"
  bare_times+=("$bare_shown")
  wello_times+=("$wello_shown")
  bare_fills+=("$(awk -v a="$bare_shown" -v b="$bare_first" 'BEGIN { printf "%.2f", a - b }')")
  wello_fills+=("$(awk -v a="$wello_shown" -v b="$wello_first" 'BEGIN { printf "%.2f", a - b }')")
  echo "run $run: wello $wello_shown ms (mapped $wello_mapped, first damage $wello_first, $wello_damages damages)," \
    "bare SDL $bare_shown ms (mapped $bare_mapped, first damage $bare_first, $bare_damages damages)"
done
wello_median=$(median "${wello_times[@]}")
bare_median=$(median "${bare_times[@]}")
echo "median of $runs runs, start to the first full page in the window (damage events): wello $wello_median ms," \
  "bare SDL $bare_median ms, ratio $(ratio "$wello_median" "$bare_median")"
echo "median, first damage to the page: wello $(median "${wello_fills[@]}") ms, bare SDL $(median "${bare_fills[@]}") ms"
