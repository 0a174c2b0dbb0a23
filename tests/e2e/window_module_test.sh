#!/usr/bin/env bash
# The window display is a module that wello loads only when the window is
# chosen: in a terminal (tmux) wello maps no SDL library and no module; in a
# window (Xvfb) it maps both.
#   window_module_test.sh WELLO
set -euo pipefail
wello=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools tmux xdotool setsid

start_work
cd "$work"
make_lines 100 >"$work/lines.txt"

# libraries_of PID: the files the process has mapped, one a line.
libraries_of() { awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u; }

start_shell_pane 100 40
start_in_pane terminal lines.txt
pid=$(cat "$work/terminal.pid")
wait_until 30 sh -c 'grep -q libchafa "/proc/$1/maps"' _ "$pid" || fail "the terminal display did not start"
libraries_of "$pid" >"$work/terminal.maps"
! grep -Eq 'libSDL2|wello-window' "$work/terminal.maps" ||
  fail "wello in the terminal maps $(grep -E 'libSDL2|wello-window' "$work/terminal.maps" | paste -sd ' ')"
pass "wello in the terminal maps $(wc -l <"$work/terminal.maps") libraries, none of SDL, not the window module"
tmux send-keys -t 0 Escape
expect_pane_end terminal 0 "wello in the terminal: Esc"

start_x_server 800x600
start_wello lines.txt
libraries_of "$(cat "$work/pid")" >"$work/window.maps"
grep -q 'libSDL2' "$work/window.maps" && grep -q "$(dirname "$wello")/wello-window.so" "$work/window.maps" ||
  fail "wello in a window does not map SDL and the module next to it: $(paste -sd ' ' "$work/window.maps")"
pass "wello in a window maps the module next to it and SDL"
xdotool key Escape
expect_status 0 "wello in a window: Esc"
