#!/usr/bin/env bash
# wello at the old machine's pace (WELLO_PACE unset) in a real window and in
# tmux: part-way through a page the picture holds some but not all of its
# ink; a key typed part-way ends the page after the character being drawn,
# and the next page starts with the next character of the file, as the
# pixels show; Esc and Ctrl+C part-way end at once, with 0 and 255, long
# before the page would have ended.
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
cd "$work"
# 25 lines: the first page takes about 8 s at the old pace; a key typed as
# its first ink shows leaves a second page that holds all the rest.
file=paced.txt
for ((i = 1; i <= 25; i++)); do
  printf 'Line %02d: the quick brown fox jumps over the lazy dog, again and again.\r\n' "$i"
done >"$file"
# Esc and Ctrl+C are typed part-way through a page twenty times slower, a
# page of minutes: ending at once cannot be mistaken for ending after it.
slow_pace=0.05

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

# at_rest SHOOT: SHOOT A and SHOOT B, half a second apart, made the same
# picture: the page being drawn has come to its end. The half second is
# the sampling interval, longer than the pause between two characters.
at_rest() {
  "$1" "$work/rest-a" && sleep 0.5 && "$1" "$work/rest-b" && cmp -s "$work/rest-a" "$work/rest-b"
}

# --- In a window.
start_x_server 1280x1024
shot=$work/shot.ppm
window_ppm() { window_shot "$window" "$work/shot.png" && convert "$work/shot.png" -strip -depth 8 "ppm:$1"; }
ink() { convert "$1" -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:; }
shows_ink() { window_ppm "$shot" && [ "$(ink "$shot")" -gt 0 ]; }
window_after_cut() { "$check" pixels "$file" "x@$1" <"$shot" >/dev/null; }
# The next page has come to rest, and it is a page the viewer draws after
# the key cut the first one after a whole character.
next_page_in_window() { at_rest window_ppm && cp "$work/rest-b" "$shot" && cut=$(first_cut window_after_cut); }

WELLO_SCALE=nearest start_wello "$file"
wait_until 30 shows_ink || fail "window: nothing drawn"
partway=$(ink "$shot")
"$check" pixels "$file" - <"$shot" >"$work/check.out" && fail "window: the whole page is there when its first ink shows"
xdotool key x
# The page whose key it was ends; the next one builds up and stays.
wait_until 60 next_page_in_window ||
  fail "window: the next page does not come to rest as a page the viewer draws after a whole character"
pass "window: part-way some of the page ($partway lit pixels); x typed then ended it after read $cut, and the next page starts at read $((cut + 1))"
xdotool key Escape
expect_status 0 "window: Esc after the last page"

for how in Escape:0 ctrl+c:255; do
  WELLO_PACE=$slow_pace WELLO_SCALE=nearest start_wello "$file"
  wait_until 30 shows_ink || fail "window: nothing drawn"
  xdotool key "${how%%:*}"
  expect_status "${how##*:}" "window: ${how%%:*} part-way"
done
stop_x_server

# --- In tmux, the picture in symbols.
columns=100
rows=40
start_shell_pane $columns $rows
pane_capture() { tmux capture-pane -p -e -N -t 0 >"$1"; }
pane_shows_ink() { pane_capture "$work/pane" && grep -q '[^[:space:]]' <(tmux capture-pane -p -t 0); }
pane_after_cut() { "$check" symbols "$file" "x@$1" $columns $rows <"$work/pane" >/dev/null; }
next_page_in_pane() { at_rest pane_capture && cp "$work/rest-b" "$work/pane" && cut=$(first_cut pane_after_cut); }

start_in_pane cut "$file"
wait_until 30 pane_shows_ink || fail "tmux: nothing drawn"
"$check" symbols "$file" - $columns $rows <"$work/pane" >/dev/null && fail "tmux: the whole page is there when its first ink shows"
tmux send-keys -t 0 x
wait_until 60 next_page_in_pane ||
  fail "tmux: the next page does not come to rest as a page the viewer draws after a whole character"
pass "tmux: part-way some of the page; x typed then ended it after read $cut, and the next page starts at read $((cut + 1))"
tmux send-keys -t 0 Escape
expect_pane_end cut 0 "tmux: Esc after the last page"

for how in Escape:0 C-c:255; do
  pane_environment="WELLO_PACE=$slow_pace" start_in_pane "end-${how%%:*}" "$file"
  wait_until 30 pane_shows_ink || fail "tmux: nothing drawn"
  tmux send-keys -t 0 "${how%%:*}"
  expect_pane_end "end-${how%%:*}" "${how##*:}" "tmux: ${how%%:*} part-way"
done

# The pace keys reach wello in the terminal too: at a twentieth of the pace
# the page would take minutes, Ctrl+F12 doubles that, and Alt+F12 draws the
# rest at once. Were either taken as a key, the page would end there: it
# comes to rest as the whole first page.
pane_environment="WELLO_PACE=$slow_pace" start_in_pane pace-keys "$file"
wait_until 30 pane_shows_ink || fail "tmux, pace keys: nothing drawn"
tmux send-keys -t 0 C-F12
tmux send-keys -t 0 M-F12
pane_whole_page() { pane_capture "$work/pane" && "$check" symbols "$file" - $columns $rows <"$work/pane" >/dev/null; }
wait_until 60 pane_whole_page || fail "tmux, pace keys: after Ctrl+F12 and Alt+F12 the page is not the whole first page"
pass "tmux, pace keys: Alt+F12 finished the page at once, and no pace key reached the viewer"
tmux send-keys -t 0 Escape
expect_pane_end pace-keys 0 "tmux, pace keys: Esc after the page"
