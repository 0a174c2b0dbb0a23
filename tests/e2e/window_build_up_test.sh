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
cd "$work"
start_x_server 1664x1152
# Characters in every column and on the last row, some of them beyond the
# picture with overscan.
file=page.txt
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

# The pace keys, which never reach the viewer: Ctrl+F11 four times makes the
# page take minutes, Alt+F12 then draws the rest at once. Were any of them
# taken as a key, the page would end there and the program with it.
export WELLO_OVERSCAN=0
WELLO_PACE=instant start_wello "$file"
wait_until 30 window_at_rest "$work/reference.png" || fail "pace keys: the page drawn at once does not show"
xdotool key Escape
expect_status 0 "pace keys: the page drawn at once"
WELLO_PACE=period start_wello "$file"
titled() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
titled "WELLO - \"$file\"" || fail "pace keys: at the period pace the title is \"$(xdotool getwindowname "$window")\""
wait_until 30 shows_ink || fail "pace keys: nothing drawn"
xdotool key ctrl+F11 ctrl+F11 ctrl+F11 ctrl+F11 ctrl+F12 ctrl+F11
wait_until 30 titled "WELLO - \"$file\" [pace 0.0625x]" ||
  fail "pace keys: after Ctrl+F11, Ctrl+F12: the title is \"$(xdotool getwindowname "$window")\""
pass "pace keys: Ctrl+F11 halves the pace and Ctrl+F12 doubles it, shown in the title"
shows_reference && fail "pace keys: the page is whole at a sixteenth of the period pace"
xdotool key alt+F12
wait_until 60 shows_reference || fail "pace keys: after Alt+F12 the page is not finished (see $work)"
titled "WELLO - \"$file\" [pace instant]" || fail "pace keys: instant, titled \"$(xdotool getwindowname "$window")\""
wello_running || fail "pace keys: a pace key reached the viewer as a key, and ended the page"
pass "pace keys: Alt+F12 finishes the page at once, instant in the title; no key reached the viewer"
xdotool key alt+F12
wait_until 30 titled "WELLO - \"$file\"" || fail "pace keys: Alt+F12 again does not give the period pace back"
xdotool key Escape
expect_status 0 "pace keys: Esc after the page"
