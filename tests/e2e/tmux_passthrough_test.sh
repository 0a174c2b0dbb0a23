#!/usr/bin/env bash
# wello inside tmux inside xterm started as a VT340, under Xvfb. With tmux's
# allow-passthrough on, the page must come in pixels through tmux to xterm,
# light green exactly where the viewer draws it (each pixel of the page
# looked up where it lands on the screen), also in a pane that does not
# start at the screen's corner; a key turns the page and Esc ends it with
# the terminal as before. With passthrough off, the page comes in symbols.
#   tmux_passthrough_test.sh WELLO TERMINAL_PICTURE_CHECK
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
wello=$1
check=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xterm xdotool import tmux

start_work
cd "$work"
start_x_server 1600x1024

file=viewed.txt
make_lines 60 >"$file"

window=
# xterm as a VT340 with 256 colour registers, running tmux without a status
# line or a green pane border (which would pass for the picture's green),
# passthrough on or off, with
# a shell in a pane, on the socket that tmux() names (xterm starts in
# $work). The terminal display is asked for by name: with a window system
# there, the automatic choice would be a window.
start_tmux() {  # NAME PASSTHROUGH [COLUMNSxROWS]
  printf 'set -g status off\nset -g pane-active-border-style fg=white\nset -g allow-passthrough %s\n' "$2" \
    >"$work/tmux.conf"
  start_vt340_xterm "$1" "${3:-120x45}" tmux -S tmux.sock -f tmux.conf new-session "env ENV= sh -i"
  wait_until 30 tmux has-session 2>/dev/null || fail "$1: tmux did not start"
}

stop_tmux_in_xterm() {
  stop_tmux
  wait "$xterm_pid" 2>/dev/null || true
  xterm_pid=
}

# wello typed into the pane between two `stty -a`.
run_in_pane() {  # NAME
  rm -f "$work/$1".*
  tmux send-keys -t 0 "clear; stty -a > $work/$1.before; WELLO_DISPLAY=terminal $wello $file; \
echo \$? > $work/$1.status; stty -a > $work/$1.after" Enter
}

start_tmux passthrough on
run_in_pane pages
expect_xterm_pixels "passthrough on: first page in sixel through tmux" "-"
xdotool key space
expect_xterm_pixels "passthrough on: second page after Space" "Space"
xdotool key Escape
expect_stty_end pages 0 "passthrough on: Esc"
! tmux capture-pane -p -J -t 0 | grep -q 'drawn in symbols' || fail "passthrough on: a hint that the pages were in symbols"

# A pane on the right half, in a fresh and wider xterm (the last picture
# stays on xterm's screen, where tmux does not know of it): the picture
# goes where the pane is.
stop_tmux_in_xterm
start_tmux passthrough on 240x60
tmux split-window -h -t 0 "env ENV= sh -i"
wait_until 30 eval '[ "$(tmux display -p -t 1 "#{pane_left}")" -gt 0 ]' || fail "no pane on the right"
rm -f "$work"/right.*
tmux send-keys -t 1 "clear; stty -a > $work/right.before; WELLO_DISPLAY=terminal $wello $file; \
echo \$? > $work/right.status; stty -a > $work/right.after" Enter
expect_xterm_pixels "passthrough on, a pane at column $(tmux display -p -t 1 '#{pane_left}'): first page there" "-"
xdotool key Escape
expect_stty_end right 0 "passthrough on, right pane: Esc"
stop_tmux_in_xterm

start_tmux passthrough off
run_in_pane symbols
# The pane holds block and braille symbols, and xterm's screen no picture.
symbol_lines() { tmux capture-pane -p -t 0 | LC_ALL=C.UTF-8 grep -cP '[\x{2580}-\x{259F}\x{2801}-\x{28FF}]' || true; }
shows_symbols() { [ "$(symbol_lines)" -gt 20 ]; }
wait_until 30 shows_symbols || fail "passthrough off: no page in symbols"
! xterm_shows_pixels - || fail "passthrough off: a picture in pixels came through"
pass "passthrough off: the page in symbols"
xdotool key Escape
expect_stty_end symbols 0 "passthrough off: Esc"
# How to get pixels, on the normal screen once the terminal is put back.
tmux capture-pane -p -J -t 0 | grep -qF 'allow-passthrough is off; for pixels: tmux set -g allow-passthrough on' ||
  fail "passthrough off: no hint of how to get pixels on the restored terminal"
pass "passthrough off: the hint of how to get pixels, on the restored terminal"

echo "all passed"
