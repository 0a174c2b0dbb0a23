#!/usr/bin/env bash
# wello-render's progress line: in a terminal (a tmux pane) a run that lasts
# over a second shows on standard error how many pages it has written, and
# takes the line away when it ends; with standard error not a terminal it
# writes nothing there. The run reads a pipe whose writer gives a page every
# 0.3 s, so it lasts about 2.5 s on any machine.
#   render_progress_test.sh WELLO-RENDER
set -euo pipefail
render=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools tmux

start_work
cd "$work"
make_lines 23 >"$work/page.txt"
slow_pages="for i in 1 2 3 4 5 6 7 8; do cat $work/page.txt; sleep 0.3; done"

tmux new-session -d -x 100 -y 10 \
  "($slow_pages) | $render /dev/stdin $work/out-terminal; echo \$? >$work/terminal.status; exec sleep 600"
shows_progress() { tmux capture-pane -p -t 0 | grep -Eq '^wello-render: [0-9]+ pages, [0-9]+ pages/s$'; }
wait_until 30 shows_progress || fail "no progress line in the terminal: $(tmux capture-pane -p -t 0)"
pass "a long run shows its progress in the terminal"
wait_until 30 test -s "$work/terminal.status" || fail "the run in the terminal did not end"
[ "$(cat "$work/terminal.status")" = 0 ] || fail "the run in the terminal ended with $(cat "$work/terminal.status")"
[ -z "$(tmux capture-pane -p -t 0 | tr -d ' \n')" ] || fail "the progress line stayed: $(tmux capture-pane -p -t 0)"
pass "the progress line is gone at the end"

bash -c "($slow_pages) | $render /dev/stdin $work/out-file" 2>"$work/stderr"
[ ! -s "$work/stderr" ] || fail "with standard error a file, it got: $(cat "$work/stderr")"
cmp -s "$work/out-terminal/page-003.png" "$work/out-file/page-003.png" || fail "the two runs drew different pages"
pass "no progress line when standard error is not a terminal"
echo "all passed"
