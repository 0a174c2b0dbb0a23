#!/usr/bin/env bash
# The usage screen in a real terminal (tmux): wello without a file, and with
# a file that is not there, writes it into the terminal in its colours and
# ends with status 1, also when standard output goes to a file, and whether
# or not a window system is named; for the file, one line on standard error
# says why, below the usage screen.
#   usage_terminal_test.sh WELLO
set -euo pipefail
wello=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools tmux

start_work
cd "$work"
nowhere=$(unused_display)

# run_in_terminal NAME COMMAND: runs COMMAND in an 80 x 25 terminal, once
# the file NAME.go is there; the terminal stays open afterwards.
run_in_terminal() {
  tmux new-session -d -s "$1" -x 80 -y 25 \
    "while [ ! -e $work/$1.go ]; do sleep 0.05; done; $2; echo \$? >$work/$1.status; exec sleep 600"
}

# finish NAME: starts the command and waits for it to end.
finish() {
  touch "$work/$1.go"
  wait_until 30 test -s "$work/$1.status" || fail "$1: wello did not end"
  local status
  status=$(cat "$work/$1.status")
  [ "$status" = 1 ] || fail "$1: status $status, expected 1"
}

e=$'\e'
cases=0
# The usage screen as tmux holds it: each cell's colours (grey on black,
# the byline light green on blue), with the escape sequences tmux writes.
expected_top="
${e}[37m${e}[40mWELLO, der etwas andere Text-Viewer !!      ${e}[92m${e}[44m (c) WELLO


${e}[37m${e}[40m    Syntax:

         WELLO Filename.ext"

for display in "without a display:env -u DISPLAY -u WAYLAND_DISPLAY" "with a display:env -u WAYLAND_DISPLAY DISPLAY=$nowhere"; do
  environment=${display#*:}
  for arguments in "" missing.txt ">$work/stdout" "missing.txt >$work/stdout" "missing.txt 2>$work/stderr"; do
    name="case$((++cases))"
    rm -f "$work/stdout" "$work/stderr"
    run_in_terminal "$name" "$environment $wello $arguments"
    finish "$name"
    what="usage screen ${display%%:*}, arguments '${arguments//$work\//}'"
    screen=$(tmux capture-pane -p -e -t "$name")
    [ "$(head -7 <<<"$screen")" = "$expected_top" ] || fail "$what: the terminal shows
$(cat -v <<<"$screen")"
    case $arguments in
    *">$work/stdout"*) [ -e "$work/stdout" ] && [ ! -s "$work/stdout" ] || fail "$what: standard output got $(cat "$work/stdout")" ;;
    esac
    # Why the file cannot be opened: one line on standard error, below the
    # usage screen in the terminal's own colours where both share it.
    reason="wello: cannot open \"missing.txt\": No such file or directory"
    plain=$(tmux capture-pane -p -t "$name")
    case $arguments in
    *"2>"*) [ "$(cat "$work/stderr")" = "$reason" ] && ! grep -q "cannot open" <<<"$plain" ||
      fail "$what: standard error got '$(cat "$work/stderr")', the terminal shows
$plain" ;;
    *missing.txt*) [ "$(sed -n 12p <<<"$screen")" = "${e}[39m${e}[49m$reason" ] &&
      ! head -11 <<<"$plain" | grep -q "cannot open" || fail "$what: the reason is not below the usage screen:
$(cat -v <<<"$screen")" ;;
    *) ! grep -q "cannot open" <<<"$plain" || fail "$what: a reason without a file name: $plain" ;;
    esac
    pass "$what: in colour in the terminal, status 1"
  done
done

# At the bottom of the terminal, the line end after the byline is written in
# its colours, so that the line it scrolls in is blue, as on the PC; and the
# terminal's colours are put back at the end.
run_in_terminal bottom "printf '\\e[25;1H'; env -u DISPLAY $wello"
tmux pipe-pane -o -t bottom "cat >$work/bottom.raw"
finish bottom
wait_until 30 grep -q "Filename" "$work/bottom.raw" || fail "nothing reached the terminal"
raw=$(tr -d '\r' <"$work/bottom.raw" | cat -v)
[[ $raw == *"^[[0;92;44m (c) WELLO "$'\n'"^[[0;37;40m"* ]] || fail "the byline's line end is not in its colours: $raw"
[[ $raw == *"^[[0m" ]] || fail "the terminal's colours are not put back at the end: $raw"
screen=$(tmux capture-pane -p -t bottom)
[ "$(sed -n 15p <<<"$screen")" = "WELLO, der etwas andere Text-Viewer !!       (c) WELLO" ] ||
  fail "the usage screen did not scroll up from the bottom: $screen"
pass "usage screen at the bottom: the byline's line end in blue, colours put back"
