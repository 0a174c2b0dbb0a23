#!/usr/bin/env bash
# wello's window at its edges, under Xvfb with a window manager: sizes no
# screen has, a screen smaller than 640 x 480, the window or the X server
# taken away, the sharp scale's even lines and WELLO_SCALE.
#   window_edges_test.sh WELLO WELLO-RENDER
set -euo pipefail
wello=$1
render=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xdotool xwd xwininfo convert compare identify od awk setsid timeout

start_work
cd "$work"
make_lines 100 >"$work/lines.txt"
"$render" lines.txt "$work/render" >/dev/null
page=$work/render/page-001.png

# shows_page_in WIDTH HEIGHT: the window shows the page scaled to that size,
# as far as the window lies on the screen (xwd takes only that part).
shows_page_in() {
  window_shot "$window" "$work/shot.png" || return 1
  expected_window "$page" "$1" "$2" "$work/whole.png"
  convert "$work/whole.png" -crop "$(identify -format '%wx%h' "$work/shot.png")+0+0" +repage "$work/expected.png"
  [ "$(compare -metric AE "$work/shot.png" "$work/expected.png" null: 2>&1)" = 0 ]
}

# expect_lost STATUS PATTERN WHAT: wello ends with STATUS and one line on
# standard error that matches PATTERN.
expect_lost() {
  wait_until 30 test -s "$work/status" || fail "$3: wello did not end"
  [ "$(cat "$work/status")" = "$1" ] || fail "$3: status $(cat "$work/status"), expected $1 ($(cat "$work/stderr"))"
  [ "$(wc -l <"$work/stderr")" = 1 ] && grep -Eq "$2" "$work/stderr" ||
    fail "$3: standard error is not the one line /$2/: $(cat "$work/stderr")"
  rm -f "$work/pid"
  pass "$3: status $1, $(cat "$work/stderr")"
}

# line_spans SHOT.png [rows]: each picture line should cover the same number
# of window lines, s = box height / 350 (with rows: the picture's columns,
# box width / 640). Along every third column of the picture's box, each run
# of lit pixels (pure or blended at its ends) is weighed by its green; a run
# of n picture lines should weigh n * s. Prints the worst difference in
# window pixels, the longest row of blended pixels (neither black nor the
# full green) and the number of runs weighed.
line_spans() {
  local shot=$1 size box
  [ "${2:-}" = rows ] && { convert "$shot" -rotate 90 "$work/rotated.png"; shot=$work/rotated.png; }
  read -r -a size <<<"$(identify -format '%w %h' "$shot")"
  if [ "${2:-}" = rows ]; then
    read -r -a box <<<"$(picture_box "${size[1]}" "${size[0]}")"
    box=("${box[1]}" "${box[0]}" "${box[3]}" "${box[2]}")
    lines=640
  else
    read -r -a box <<<"$(picture_box "${size[0]}" "${size[1]}")"
    lines=350
  fi
  convert "$shot" -channel G -separate -depth 8 gray:- | od -An -v -tu1 -w"${size[0]}" |
    awk -v bw="${box[0]}" -v bh="${box[1]}" -v bx="${box[2]}" -v by="${box[3]}" -v lines="$lines" '
      BEGIN { s = bh / lines; worst = 0; runs = 0; blends = 0 }
      NR - 1 >= by && NR - 1 < by + bh {
        for (x = bx + 1; x <= bx + bw; x += 3) {
          v = $x / 255
          if (v > 0 && v < 1) { if (++blend[x] > blends) blends = blend[x] } else blend[x] = 0
          if (v > 0) { if (!(x in ink)) first[x] = NR; ink[x] += v }
          else if (x in ink) {
            if (first[x] - 1 > by) {
              n = int(ink[x] / s + 0.5); e = ink[x] - n * s; if (e < 0) e = -e
              if (e > worst) worst = e; runs++
            }
            delete ink[x]
          }
        }
      }
      END { printf "%.3f %d %d\n", worst, blends, runs }'
}

# --- Sizes no screen has: no crash, memory bounded, the picture whole.
start_x_server 1664x1152
for size in "32767 32767" "16000 12000"; do
  start_wello -m lines.txt
  expect_picture "$page" "window ${size/ /x} asked for: first page shown"
  # Asked again until the window manager takes it: it may still be busy
  # with the new window.
  # shellcheck disable=SC2086
  resized() { xdotool windowsize "$window" $size && [ "$(window_size)" != "1280 960" ]; }
  wait_until 30 resized || fail "window ${size/ /x}: the window was not resized"
  # The window manager keeps the window to the screen; the page is drawn
  # whole at the size it settles on.
  on_screen_whole() {
    read -r width height <<<"$(window_size)"
    [ -n "$width" ] && ((width <= 1664 && height <= 1152)) && shows_page_in "$width" "$height"
  }
  wait_until 30 on_screen_whole ||
    fail "window ${size/ /x} asked for: at ${width}x${height}, not on the screen with the page drawn whole (see $work/shot.png)"
  wello_running || fail "window ${size/ /x}: wello ended with status $(cat "$work/status")"
  pass "window ${size/ /x} asked for: kept to ${width}x${height}, the page drawn whole"
  xdotool key Escape
  expect_status 0 "window ${size/ /x} asked for, then Esc"
  peak=$(cat "$work/peak")
  ((peak < 200000)) || fail "window ${size/ /x}: peak memory ${peak} kB"
  pass "window ${size/ /x} asked for: peak memory ${peak} kB"
done

# --- The window or the connection taken away: one line, the no-display status.
start_wello lines.txt
expect_picture "$page" "window destroyed: first page shown"
xdotool windowclose "$window"
expect_lost 200 '^wello: the window is gone' "window destroyed by another program (xdotool windowclose)"

start_wello lines.txt
expect_picture "$page" "connection killed: first page shown"
xdotool windowkill "$window"
expect_lost 200 '^wello: lost the connection to the window system' "connection killed (xdotool windowkill)"

# --- The sharp scale: every picture line equally thick, within a blended edge.
# In the 1280 x 960 window the columns are whole multiples and the lines
# 2.74 window lines each; at 934 x 700 the lines are whole and the columns
# 1.46 window columns each.
# spans_as_scaled SCALE SHOT: the window's picture now has the lines (SHOT
# "lines") or columns ("columns") that SCALE draws: the sharp scale every
# picture line within 0.1 window pixel of the same width with at most one
# blended pixel at an edge (columns 1.46 wide need not have a pure pixel
# between their edges: three); nearest scale pure pixels only, lines a whole
# window pixel apart in width. The screenshot stays in $work/SCALE-SHOT.png,
# the figures in $work/spans.
spans_as_scaled() {
  local along error blends runs max_blends
  along=$([ "$2" = columns ] && echo rows || true)
  window_shot "$window" "$work/$1-$2.png" || return 1
  line_spans "$work/$1-$2.png" "$along" >"$work/spans" || return 1
  read -r error blends runs <"$work/spans"
  ((runs > 5000)) || return 1
  if [ "$1" = sharp ]; then
    max_blends=$([ "$2" = lines ] && echo 1 || echo 3)
    awk -v e="$error" 'BEGIN { exit !(e <= 0.1) }' && ((blends <= max_blends))
  else
    awk -v e="$error" 'BEGIN { exit !(e >= 0.5) }' && ((blends == 0))
  fi
}

expect_spans() {  # SCALE SHOT
  local error blends runs
  if ! wait_until 30 spans_as_scaled "$1" "$2"; then
    read -r error blends runs <"$work/spans"
    fail "WELLO_SCALE=$1, $2: $runs runs of ink weighed, a picture line off by $error window pixels, $blends blended pixels meet"
  fi
  read -r error blends runs <"$work/spans"
  if [ "$1" = sharp ]; then
    pass "sharp scale, $2: every picture line within $error window pixels of the same width, one blended pixel an edge"
  else
    pass "WELLO_SCALE=nearest, $2: pure pixels only, lines a whole window pixel apart in width ($error)"
  fi
}

for scale in sharp nearest; do
  WELLO_SCALE=$scale start_wello lines.txt
  wait_until 30 window_size_is 1280 960 || fail "$scale: the window is not 1280x960 but $(window_size)"
  expect_spans "$scale" lines
  xdotool windowsize "$window" 934 700
  wait_until 30 window_size_is 934 700 || fail "$scale: the window was not resized to 934x700 but $(window_size)"
  expect_spans "$scale" columns
  xdotool key Escape
  expect_status 0 "WELLO_SCALE=$scale: Esc"
done

# --- WELLO_OVERSCAN=1: the whole grid, 656 x 351, each pixel in the same
# shape, so an 80-character line shows all its glyphs; wello-render
# --overscan draws the same page.
{
  printf '%080d' 0 | tr 0 X
  for ((row = 2; row <= 23; row++)); do printf 'row %d\r\n' "$row"; done
} >"$work/eighty.txt"
"$render" --overscan eighty.txt "$work/overscan" >/dev/null
# shows_whole_grid: the window shows the overscan page sampled under each
# pixel's centre, in the largest box of its shape (1435:1053), centred.
shows_whole_grid() {
  local width height box_width box_height
  window_shot "$window" "$work/shot.png" || return 1
  read -r width height <<<"$(identify -format '%w %h' "$work/shot.png")"
  if ((width * 1053 >= height * 1435)); then
    box_height=$height box_width=$((height * 1435 / 1053))
  else
    box_width=$width box_height=$((width * 1053 / 1435))
  fi
  convert "$work/overscan/page-001.png" -sample "${box_width}x${box_height}!" -background black \
    -extent "${width}x$height-$(((width - box_width) / 2))-$(((height - box_height) / 2))" "$work/expected.png"
  [ "$(compare -metric AE "$work/shot.png" "$work/expected.png" null: 2>&1)" = 0 ]
}
WELLO_OVERSCAN=1 start_wello eighty.txt
wait_until 30 shows_whole_grid || fail "WELLO_OVERSCAN=1: the window does not show the whole grid (see $work/shot.png)"
pass "WELLO_OVERSCAN=1: the window shows the whole grid, all 80 columns, as wello-render --overscan draws it"
xdotool key Escape
expect_status 0 "WELLO_OVERSCAN=1: Esc"

# --- A bad WELLO_SCALE: its message and the bad-setting status once the
# graphics mode is to be entered; the usage screen comes whatever it is.
WELLO_SCALE=smooth start_wello -n lines.txt
expect_lost 201 '^wello: WELLO_SCALE is "smooth"; it can be "sharp" or "nearest"' "WELLO_SCALE=smooth"
WELLO_OVERSCAN=yes start_wello -n lines.txt
expect_lost 201 '^wello: WELLO_OVERSCAN is "yes"; it can be "1"' "WELLO_OVERSCAN=yes"
WELLO_SCALE=smooth start_wello -n
wait_until 30 test -s "$work/status" && [ "$(cat "$work/status")" = 1 ] && cat "$work/stdout" "$work/stderr" | grep -q 'WELLO Filename.ext' ||
  fail "WELLO_SCALE=smooth without a file: status $(cat "$work/status"), not the usage screen"
pass "WELLO_SCALE=smooth without a file: the usage screen, status 1"

# --- The X server ends under the window: one line, the no-display status.
start_wello lines.txt
expect_picture "$page" "X server ends: first page shown"
stop_x_server
expect_lost 200 '^wello: lost the connection to the window system' "the X server ends under the window"

# --- A screen smaller than 640 x 480: the window fits it, 4:3, and leaving
# full screen shows the page whole again.
start_x_server 320x200
start_wello lines.txt
read -r x y width height <<<"$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left [XY]: *//p; s/.*Width: //p; s/.*Height: //p' | paste -sd ' ')"
((x >= 0 && y >= 0 && x + width <= 320 && y + height <= 200)) ||
  fail "320x200 screen: the window is ${width}x${height} at ($x, $y), not on the screen"
((width * 3 - height * 4 <= 4 && height * 4 - width * 3 <= 4)) || fail "320x200 screen: the window ${width}x${height} is not 4:3"
pass "320x200 screen: the window is ${width}x${height} at ($x, $y), on the screen"
# At sizes this small, pixel centres fall on picture pixels' borders, where
# an independent expectation may round either way: the window is held to its
# own picture before full screen.
wait_until 30 window_at_rest "$work/before.png" || fail "320x200 screen: no picture"
xdotool key alt+Return
wait_until 30 window_size_is 320 200 || fail "320x200 screen: Alt+Enter did not make the window full screen"
wait_until 30 window_at_rest "$work/full.png" || fail "320x200 screen: no picture at full screen"
xdotool key alt+Return
wait_until 30 window_size_is "$width" "$height" || fail "320x200 screen: Alt+Enter did not leave full screen"
same_as_before() { window_shot "$window" "$work/after.png" && [ "$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)" = 0 ]; }
wait_until 30 same_as_before || fail "320x200 screen: after full screen the window does not show the page as before"
pass "320x200 screen: full screen and back, the page drawn whole again"
xdotool key Escape
expect_status 0 "320x200 screen: Esc"
