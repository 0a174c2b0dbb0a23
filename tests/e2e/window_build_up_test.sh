#!/usr/bin/env bash
# A page that builds up in the window is presented a few characters at a
# time, each present redrawing only what changed: once whole it must be
# exactly the window of the same page drawn at once, with the default sharp
# scale (which blends at the edges between picture lines, at 2.74 times) and
# with the whole grid beyond the picture (WELLO_OVERSCAN=1).
#   window_build_up_test.sh WELLO
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
wello=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xdotool xwd convert compare
unset WELLO_SCALE

start_work
start_x_server 1664x1152
# Characters in every column and on the last row, some of them beyond the
# picture with overscan.
file=$work/page.txt
for ((i = 1; i <= 23; i++)); do printf '%02d%s|\r\n' "$i" "$(printf '%077d' 0 | tr 0 W)"; done >"$file"

same_window() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
shows_reference() { window_shot "$window" "$work/shot.png" && same_window "$work/shot.png" "$work/reference.png"; }

for overscan in 0 1; do
  export WELLO_OVERSCAN=$overscan
  WELLO_PACE=instant start_wello "$file"
  wait_until 30 window_at_rest "$work/reference.png" || fail "overscan $overscan: the page drawn at once does not show"
  xdotool key Escape
  expect_status 0 "overscan $overscan: the page drawn at once"

  # The old pace: the page of 1,800 characters takes about 10 s, so its
  # first ink shows long before it is whole.
  WELLO_PACE=period start_wello "$file"
  shows_ink() { window_shot "$window" "$work/partway.png" && [ "$(convert "$work/partway.png" -format '%[fx:maxima.g > 0]' info:)" = 1 ]; }
  wait_until 30 shows_ink || fail "overscan $overscan: nothing drawn"
  same_window "$work/partway.png" "$work/reference.png" && fail "overscan $overscan: the page is whole when its first ink shows"
  wait_until 60 shows_reference || fail "overscan $overscan: the page built up is not the page drawn at once (see $work)"
  pass "overscan $overscan: built up a part at a time, the window is the page drawn at once, pixel for pixel"
  xdotool key Escape
  expect_status 0 "overscan $overscan: Esc after the page built up"
done
