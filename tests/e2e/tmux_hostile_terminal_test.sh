#!/usr/bin/env bash
# wello in a tmux pane whose terminal misbehaves: a size of 10,000 x 10,000
# cells (memory stays bounded), TMUX naming a server that never answers (the
# picture still comes, and Esc and Ctrl+C act), and answers of the terminal
# that come late or run long (dropped, never typed as keys).
#   tmux_hostile_terminal_test.sh WELLO TERMINAL_PICTURE_CHECK
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
wello=$1
check=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools tmux /usr/bin/time

start_work
cd "$work"
silent_server=
cleanup() {
  if [ -n "$silent_server" ]; then
    kill -CONT "$silent_server" 2>/dev/null || true
    kill "$silent_server" 2>/dev/null || true
  fi
  end_real_parts
}
trap cleanup EXIT
columns=100
rows=40
start_shell_pane $columns $rows

file=viewed.txt
make_lines 60 >"$file"

shows_page() {  # KEYS
  tmux capture-pane -p -e -N -t 0 | "$check" symbols "$file" "$1" $columns $rows >"$work/check.out" 2>&1
}
expect_page() {  # WHAT KEYS
  if wait_until 30 shows_page "$2"; then
    pass "$1: $(head -1 "$work/check.out")"
  else
    cat "$work/check.out" >&2
    fail "$1: the pane does not show the page after keys '$2'"
  fi
}
pane_shows() { [ "$(tmux display -p -t 0 "$1")" = "$2" ]; }  # FORMAT TEXT
# wello in the pane has asked the stopped server and waits for its answer.
asking_tmux() {
  local wello_pid
  wello_pid=$(pgrep -P "$(tmux display -p -t 0 '#{pane_pid}')") || return 1
  pgrep -P "$wello_pid" tmux >/dev/null
}

# run_in_pane NAME PREFIX FILE: wello typed into the pane after PREFIX (an
# environment, a measuring command), between two `stty -a`.
run_in_pane() {
  rm -f "$work/$1".*
  tmux send-keys -t 0 "clear; stty -a > $work/$1.before; env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color \
$2 $wello $3; echo \$? > $work/$1.status; stty -a > $work/$1.after" Enter
}

# The sanitizers' shadow memory grows a run's peak several times over, so
# the bounds below are taken that many times when wello is built with one.
memory_factor=1
[ -n "${TSAN_OPTIONS:-}${ASAN_OPTIONS:-}" ] && memory_factor=4

# A terminal that says it has 10,000 x 10,000 cells: the picture is drawn
# within sane bounds, so a two-line file takes little memory (it took 921 MB).
printf 'two\r\nlines\r\n' >"$work/two.txt"
rm -f "$work/huge."*
tmux send-keys -t 0 "clear; stty -a > $work/huge.before; stty rows 10000 cols 10000; \
env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color /usr/bin/time -f %M -o $work/huge.peak $wello two.txt; \
echo \$? > $work/huge.status; stty rows $rows cols $columns; stty -a > $work/huge.after" Enter
wait_until 30 pane_shows '#{alternate_on}' 1 || fail "10000 x 10000 cells: no picture screen"
tmux send-keys -t 0 Escape
expect_pane_end huge 0 "10000 x 10000 cells: Esc"
peak=$(cat "$work/huge.peak")
[ "$peak" -lt $((150000 * memory_factor)) ] || fail "10000 x 10000 cells: wello took $peak KB"
pass "10000 x 10000 cells: peak $peak KB"

# A kitty terminal whose window size says its cells are 300 x 150 pixels:
# the picture is sent no larger than a 5K screen shows it (one page of two
# lines wrote 1.56 GB).
set_pixels="perl -e 'require \"sys/ioctl.ph\"; ioctl(STDIN, &TIOCSWINSZ, pack(q{S4}, $rows, $columns, @ARGV)) or die'"
rm -f "$work/kitty."*
tmux pipe-pane -t 0 -o "cat > $work/kitty.sent"
tmux send-keys -t 0 "clear; stty -a > $work/kitty.before; $set_pixels $((columns * 300)) $((rows * 150)); \
env -u TMUX -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-kitty /usr/bin/time -f %M -o $work/kitty.peak $wello two.txt; \
echo \$? > $work/kitty.status; $set_pixels 0 0; stty -a > $work/kitty.after" Enter
wait_until 30 pane_shows '#{alternate_on}' 1 || fail "cells of 300 x 150: no picture screen"
tmux send-keys -t 0 Escape
expect_pane_end kitty 0 "cells of 300 x 150: Esc"
tmux pipe-pane -t 0
peak=$(cat "$work/kitty.peak")
sent=$(stat -c %s "$work/kitty.sent")
[ "$peak" -lt $((400000 * memory_factor)) ] || fail "cells of 300 x 150: wello took $peak KB"
[ "$sent" -lt 80000000 ] || fail "cells of 300 x 150: wello sent $sent bytes"
pass "cells of 300 x 150: peak $peak KB, $sent bytes sent"

# TMUX naming a stopped server: the question to it has a deadline, the
# picture comes in symbols, and Esc ends; Ctrl+C ends a run that still
# waits for tmux. Its socket is named relative to $work, where the pane's
# shell works, as the tests' own server's is.
command tmux -S stopped-server.sock -f /dev/null new-session -d
silent_server=$(command tmux -S stopped-server.sock display -p '#{pid}')
kill -STOP "$silent_server"
silent="TMUX=stopped-server.sock,$silent_server,0 TMUX_PANE=%0"
run_in_pane silent "$silent" "$file"
expect_page "TMUX naming a stopped server: first page" "-"
tmux send-keys -t 0 Escape
expect_pane_end silent 0 "TMUX naming a stopped server: Esc"
run_in_pane silent-break "$silent" "$file"
wait_until 30 asking_tmux || fail "TMUX naming a stopped server: wello does not ask tmux"
tmux send-keys -t 0 C-c
expect_pane_end silent-break 255 "TMUX naming a stopped server: Ctrl+C before the picture"

# An answer of 200 KB after its deadline, as the terminal would send it,
# in many reads, then Space: the answer is dropped and Space turns one page.
{
  printf '\e[?62'
  head -c 100000 /dev/zero | sed 's/\x0/;4/g'
  printf 'c'
} >"$work/late-answer"
run_in_pane late "" "$file"
expect_page "a late answer: first page" "-"
tmux load-buffer "$work/late-answer"
tmux paste-buffer -t 0
tmux send-keys -t 0 Space
expect_page "a late answer of 200 KB, then Space: the second page" "Space"
tmux send-keys -t 0 Escape
expect_pane_end late 0 "a late answer: Esc"

# 1 MB of an answer longer than any before the device attributes' answer:
# while wello waits for the silent tmux, the pane's input holds it ahead of
# the answer. It is dropped, and the first page waits for its key.
{
  printf '\e[?1'
  head -c 1000000 /dev/zero | tr '\0' ';'
  printf 'c'
} >"$work/junk"
run_in_pane junk "$silent" "$file"
wait_until 30 asking_tmux || fail "1 MB before the answer: wello does not ask tmux"
tmux load-buffer "$work/junk"
tmux paste-buffer -t 0
expect_page "1 MB before the answer: first page" "-"
tmux send-keys -t 0 Space
expect_page "1 MB before the answer, then Space: the second page" "Space"
tmux send-keys -t 0 Escape
expect_pane_end junk 0 "1 MB before the answer: Esc"

echo "all passed"
