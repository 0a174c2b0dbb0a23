#!/usr/bin/env bash
# WELLO_OVERSCAN=1 in the terminal: xterm as a VT340 under Xvfb draws the
# whole grid in sixel, in its own shape (1435:1053, a little wider than
# 4:3), so that the glyphs of columns 79 and 80 show; without it the
# picture is 4:3 and they do not.
#   xterm_overscan_test.sh WELLO
set -euo pipefail
wello=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xterm xdotool import convert

start_work
cd "$work"
start_x_server 1280x1024

# Row 1: only columns 79 and 80 hold a character.
{
  printf '%78s' ''
  printf 'XX'
} >"$work/edge.txt"

# picture_of SETTING: the picture that xterm shows with WELLO_OVERSCAN=SETTING,
# cut out of the window (whatever is not xterm's grey background); leaves
# $work/SETTING.png and sets width, height and cell (the cell's height).
picture_of() {
  local setting=$1
  start_vt340_xterm "overscan-$setting" 120x45 bash -c "WELLO_OVERSCAN=$setting WELLO_DISPLAY=terminal $wello edge.txt"
  cut_out() {  # OUT.png
    import -window "$window" -depth 8 "$work/shot.png" 2>/dev/null &&
      convert "$work/shot.png" -fill white -opaque '#303030' -bordercolor white -border 1 -trim +repage "$1" &&
      [ "$(identify -format '%w' "$1")" -gt 400 ]
  }
  # Drawn whole: the same picture in two shots in a row.
  shown() {
    cut_out "$work/first-look.png" && cut_out "$work/$setting.png" &&
      [ "$(compare -metric AE "$work/first-look.png" "$work/$setting.png" null: 2>&1)" = 0 ]
  }
  wait_until 30 shown || fail "WELLO_OVERSCAN=$setting: no picture in xterm"
  cell=$(($(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p') / 45))
  end_process "$xterm_pid"
  wait "$xterm_pid" 2>/dev/null || true
  read -r width height <<<"$(identify -format '%w %h' "$work/$setting.png")"
}

# green_in_row1 SETTING: light green pixels in the right 2.5% of the band of
# row 1 (picture lines 28-41 of 350 or 351).
green_in_row1() {
  local width height
  read -r width height <<<"$(identify -format '%w %h' "$work/$1.png")"
  convert "$work/$1.png" -crop "$((width / 40))x$((height * 14 / 350))+$((width - width / 40))+$((height * 28 / 350))" \
    +repage -fuzz 20% -fill black +opaque '#55ff55' -format '%[fx:int(mean*w*h*3+0.5)]' info:
}

# The picture takes whole cells, to the nearest: its height is within half a
# cell of its width's in the shape.
for setting in 1 0; do
  picture_of "$setting"
  if [ "$setting" = 1 ]; then shape_height=$((width * 1053 / 1435)) shape="the whole grid's shape, 1435:1053"; else
    shape_height=$((width * 3 / 4)) shape="4:3"
  fi
  off=$((height > shape_height ? height - shape_height : shape_height - height))
  ((2 * off <= cell + 1)) || fail "WELLO_OVERSCAN=$setting: the picture is ${width}x${height}, not $shape"
  green=$(green_in_row1 "$setting")
  if [ "$setting" = 1 ]; then
    ((green > 0)) || fail "WELLO_OVERSCAN=1: columns 79 and 80 do not show"
    pass "WELLO_OVERSCAN=1: ${width}x${height} in $shape, columns 79 and 80 show"
  else
    ((green == 0)) || fail "WELLO_OVERSCAN=0: something shows at the right edge of row 1"
    pass "WELLO_OVERSCAN=0: ${width}x${height} in $shape, columns 79 and 80 beyond the picture"
  fi
done
