#!/usr/bin/env bash
# wello in xterm started as a VT340, which draws sixel, under Xvfb: the page
# must appear in pixels, light green exactly where the viewer draws it (each
# pixel of the page looked up where it lands on the screen); a key typed
# into xterm turns the page; Esc and Ctrl+C end with their statuses; and
# `stty -a` in the same terminal is the same after as before.
#   xterm_sixel_test.sh WELLO TERMINAL_PICTURE_CHECK
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
wello=$1
check=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xterm xdotool import

start_work
cd "$work"
start_x_server 1280x1024

file=viewed.txt
make_lines 60 >"$file"

window=
# Opens xterm as a VT340 with 256 colour registers running wello between two
# `stty -a`. The terminal display is asked for by name: with a window system
# there, the automatic choice would be a window. Ctrl+C signals the whole
# foreground group, the shell too: bash waits for a program that takes it
# itself and goes on, where dash would end at once.
start() {
  local name=$1 size=${2:-120x45} settings=${3:-}
  start_vt340_xterm "$name" "$size" bash -c "stty -a > $work/$name.before; $settings WELLO_DISPLAY=terminal $wello $file; \
echo \$? > $work/$name.status; stty -a > $work/$name.after"
}

expect_page() { expect_xterm_pixels "$@"; }  # WHAT KEYS

expect_end() {  # NAME STATUS WHAT
  expect_stty_end "$@"
  wait "$xterm_pid" 2>/dev/null || true
  xterm_pid=
}

start pages
expect_page "first page in sixel" "-"
xdotool key space
expect_page "second page after Space" "Space"
xdotool key Escape
expect_end pages 0 "Esc"

# At 130 x 45 the picture's 44 rows of 13 pixels are no whole number of
# sixel bands. Grown less than twice, the picture is scaled
# nearest-neighbour to the very pixels chafa draws, which leaves chafa
# nothing to smooth: no pixel is a blend of green and black. (The tests'
# library asks for WELLO_SCALE=nearest; these runs say what they take.)
# A page building up at fifteen times the old pace is presented many times
# on the way, each time only in the band of rows that changed, here in
# cells 13 pixels high (a band starts where a row's top is whole six-pixel
# bands down): the finished pages are whole.
start building 130x50 WELLO_PACE=15
expect_page "first page built up in sixel bands" "-"
xdotool key space
expect_page "second page built up in sixel bands" "Space"
xdotool key Escape
expect_end building 0 "Esc"

start smooth 130x45 WELLO_SCALE=
expect_page "first page in sixel at 130 x 45" "-"
grep -q ' 0 blended screen pixels' "$work/check.out" || fail "first page in sixel at 130 x 45: the picture is smoothed"
xdotool key Escape
expect_end smooth 0 "Esc"

# At 160 x 57 the picture grows more than twice in height: its lines are
# scaled sharply, each blended with the next over one screen pixel, and
# still every page pixel shows in its colour at its place; WELLO_SCALE=nearest
# keeps them unblended.
blended() { sed -n 's/.* \([0-9]*\) blended screen pixels.*/\1/p' "$work/check.out"; }
start sharp 160x57 WELLO_SCALE=sharp
expect_page "first page in sixel at 160 x 57, sharp" "-"
[ "$(blended)" -gt 0 ] || fail "at 160 x 57: no line is blended with the next"
xdotool key Escape
expect_end sharp 0 "Esc"
start nearest 160x57 WELLO_SCALE=nearest
expect_page "first page in sixel at 160 x 57, WELLO_SCALE=nearest" "-"
[ "$(blended)" = 0 ] || fail "at 160 x 57 with WELLO_SCALE=nearest: $(blended) pixels are blended"
xdotool key Escape
expect_end nearest 0 "Esc"

start break
expect_page "break: first page in sixel" "-"
xdotool key ctrl+c
expect_end break 255 "Ctrl+C"

echo "all passed"
