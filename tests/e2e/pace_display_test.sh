#!/usr/bin/env bash
# wello at the old machine's pace (WELLO_PACE unset) in a real window and in
# tmux: part-way through a page the picture holds some but not all of its
# ink; a key typed part-way ends the page after the character being drawn,
# and the next page starts with the next character of the file, as the
# pixels show; Esc and Ctrl+C part-way end at once, with 0 and 255.
#   pace_display_test.sh WELLO TERMINAL_PICTURE_CHECK
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
wello=$1
check=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xdotool xwd convert tmux
unset WELLO_PACE

start_work
# 25 lines: the first page takes about 4 s at the old pace; a key typed in
# its first seconds leaves a second page that holds all the rest.
file=$work/paced.txt
for ((i = 1; i <= 25; i++)); do printf 'Line %02d: the quick brown fox, jumping.\r\n' "$i"; done >"$file"

# ends_within SECONDS: wello ends within that time, give or take the second
# that wait_until counts in (not after the page, which needs seconds more).
ends_within() { wait_until "$1" test -s "$work/status"; }

# first_cut SHOW: the smallest N for which SHOW N succeeds, that is for which
# the screen shows the page the viewer draws after a key typed right after
# its Nth read; none when no N up to the file's size does.
first_cut() {
  local n size
  size=$(wc -c <"$file")
  for ((n = 1; n <= size; n++)); do
    if "$1" "$n"; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

# --- In a window.
start_x_server 1280x1024
shot=$work/shot.ppm
take_shot() { window_shot "$window" "$work/shot.png" && convert "$work/shot.png" -strip -depth 8 "ppm:$shot"; }
ink() { convert "$1" -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:; }
window_after_cut() { "$check" pixels "$file" "x@$1" <"$shot" >/dev/null; }

WELLO_SCALE=nearest start_wello "$file"
sleep 1
take_shot
partway=$(ink "$work/shot.png")
"$check" pixels "$file" - <"$shot" >"$work/check.out" && fail "window: the whole page is there after a second"
xdotool key x
# The page whose key it was ends; the next one builds up and stays.
wait_until 15 sh -c "sleep 0.7; xwd -silent -id $window | convert xwd:- $work/a.png; sleep 0.7; \
  xwd -silent -id $window | convert xwd:- $work/b.png; \
  [ \"\$(compare -metric AE $work/a.png $work/b.png null: 2>&1)\" = 0 ]" || fail "window: the next page does not come to rest"
cp "$work/b.png" "$work/shot.png" && convert "$work/shot.png" -strip -depth 8 "ppm:$shot"
((partway > 0)) || fail "window: nothing drawn after a second"
cut=$(first_cut window_after_cut) || fail "window: the page after the key is no page the viewer draws after a whole character"
pass "window: part-way some of the page ($partway lit pixels); x typed then ended it after read $cut, and the next page starts at read $((cut + 1))"
xdotool key Escape
expect_status 0 "window: Esc after the last page"

for how in Escape:0 ctrl+c:255; do
  WELLO_SCALE=nearest start_wello "$file"
  sleep 1
  xdotool key "${how%%:*}"
  ends_within 2 || fail "window: ${how%%:*} part-way did not end wello within two seconds"
  expect_status "${how##*:}" "window: ${how%%:*} part-way"
done
stop_x_server

# --- In tmux, the picture in symbols.
columns=100
rows=40
start_shell_pane $columns $rows
pane_after_cut() { "$check" symbols "$file" "x@$1" $columns $rows <"$work/pane" >/dev/null; }

start_in_pane cut "$file"
sleep 1
tmux capture-pane -p -e -N -t 0 >"$work/partway"
"$check" symbols "$file" - $columns $rows <"$work/partway" >/dev/null && fail "tmux: the whole page is there after a second"
grep -q '[^[:space:]]' <(tmux capture-pane -p -t 0) || fail "tmux: nothing drawn after a second"
tmux send-keys -t 0 x
wait_until 15 sh -c "sleep 0.7; tmux -S $work/tmux.sock capture-pane -p -e -N -t 0 >$work/a; sleep 0.7; \
  tmux -S $work/tmux.sock capture-pane -p -e -N -t 0 >$work/pane; cmp -s $work/a $work/pane" ||
  fail "tmux: the next page does not come to rest"
cut=$(first_cut pane_after_cut) || fail "tmux: the page after the key is no page the viewer draws after a whole character"
pass "tmux: part-way some of the page; x typed then ended it after read $cut, and the next page starts at read $((cut + 1))"
tmux send-keys -t 0 Escape
expect_pane_end cut 0 "tmux: Esc after the last page"

for how in Escape:0 C-c:255; do
  start_in_pane "end-${how%%:*}" "$file"
  sleep 1
  tmux send-keys -t 0 "${how%%:*}"
  wait_until 2 test -s "$work/end-${how%%:*}.status" || fail "tmux: ${how%%:*} part-way did not end wello within two seconds"
  expect_pane_end "end-${how%%:*}" "${how##*:}" "tmux: ${how%%:*} part-way"
done
