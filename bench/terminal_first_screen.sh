#!/usr/bin/env bash
# Prints how long `wello FILE` takes from its start in a tmux pane to its
# first full screen, beside `less FILE` in the same pane, for our sample and
# for a dense page (23 full rows of prose, made from README.md), all runs
# taken by turns in one go, and the ratios of their medians and of their
# first quartiles. With BASE_BUILD_DIR, that build's wello takes its turns
# too. Each command is timed two ways, in runs of their own. By the
# terminal: a client attached to the pane through a pty of its own
# (bench/pty_client.py, 100 x 40 like the pane), as a user's terminal would
# be, and the run's time is that of the last byte tmux sends it before it
# has sent nothing for 200 ms; tmux redraws the screen for that terminal
# too. By the cursor: the pane is watched from a tmux control-mode client,
# and a run's time is when the pane first shows what it shows once it has
# settled: the client asks for the cursor's place and the screen in use
# over and over, a question tmux answers in a few dozen bytes, and once
# they are the settled ones, for the pane's text, to check that the rest is
# too; the time is that of the cursor's answer. (Asking for the whole text
# each time made the watching the larger part of what was measured:
# reading 40 lines of answer took this script 1.5 to 3 ms, a screen of
# symbols longer than one of text.)
#   bench/terminal_first_screen.sh [RUNS] [BASE_BUILD_DIR]      (15 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
base=${2:-}
build=${WELLO_BUILD_DIR:-$root/build}
"$root/scripts/install-packages" --tests
"$root/scripts/build" >/dev/null
wello=$build/wello

work=$(mktemp -d)
socket=$work/tmux.sock
tmux() { command tmux -S "$socket" -f /dev/null "$@"; }
cleanup() {
  [ -z "${pty_client:-}" ] || kill "$pty_client" 2>/dev/null || true
  tmux kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

columns=100
rows=40
tmux new-session -d -x $columns -y $rows "sleep 100000"
tmux set-option -g window-size manual
tmux set-option -g default-terminal tmux-256color
tmux set-option -g remain-on-exit on
# No status line: the attached terminal shows the pane alone, and nothing
# but the pane is redrawn on it.
tmux set-option -g status off
pane=$(tmux display -p '#{pane_id}')

# The terminal attached through a pty; what it is sent is logged as it comes.
TERM=xterm-256color "$root/bench/pty_client.py" "$work/pty.log" $columns $rows \
  tmux -S "$socket" -f /dev/null -u attach &
pty_client=$!
# Attached once tmux lists a client on a terminal beside the control one.
for ((tries = 0; ; tries++)); do
  [ -z "$(tmux list-clients -F '#{client_tty}' 2>/dev/null | grep -v '^$')" ] || break
  ((tries < 200)) || { echo "the terminal did not attach to tmux" >&2; exit 1; }
  sleep 0.05
done
# pty_quiet [SINCE]: the time (microseconds) of the last byte tmux has sent
# the terminal, into quiet, once it has sent one after SINCE and then
# nothing for 200 ms.
pty_quiet() {
  local since=${1:-0} line last deadline=$((SECONDS + 10))
  for (( ; ; )); do
    line=$(tail -n 1 "$work/pty.log" 2>/dev/null) || line=""
    last=${line%% *}
    if [ -n "$last" ] && ((last > since && ${EPOCHREALTIME/./} - last >= 200000)); then
      quiet=$last
      return
    fi
    kill -0 "$pty_client" 2>/dev/null || { echo "the attached terminal has gone" >&2; exit 1; }
    [ $SECONDS -lt $deadline ] || { echo "the attached terminal was sent nothing within 10 s" >&2; exit 1; }
    sleep 0.05
  done
}

# The control client's answers go to a file, not a pipe: bash reads a pipe
# a byte at a time, which made asking for a screen of symbols (9 KB of
# UTF-8) take 5.8 ms against 1.6 ms for less's text, and that time was
# counted against wello. From a file it reads in blocks.
mkfifo "$work/to-tmux"
: >"$work/from-tmux"
command tmux -S "$socket" -f /dev/null -C attach <"$work/to-tmux" >"$work/from-tmux" &
control=$!
exec {to_tmux}>"$work/to-tmux" {from_tmux}<"$work/from-tmux"
send() { printf '%s\n' "$1" >&"$to_tmux"; }
# The answer to the last command, the lines between %begin and %end, in
# reply. A line still being written is read again until it is whole.
partial=""
answer() {
  local line text=""
  for (( ; ; )); do
    if ! IFS= read -r line <&"$from_tmux"; then
      partial+=$line
      kill -0 "$control" 2>/dev/null || { echo "tmux's control client has gone" >&2; exit 1; }
      continue
    fi
    line=$partial$line
    partial=""
    case $line in
      %begin*) text="" ;;
      %end* | %error*) reply=${text%$'\n'}; return 0 ;;
      %*) ;;
      *) text+="$line"$'\n' ;;
    esac
  done
}
# Attaching gives an answer of its own first: read up to a marked one.
send "display -p ready"
while :; do
  answer
  [ "$reply" = ready ] && break
done
send "refresh-client -f no-output"
answer
send "resize-window -t $pane -x $columns -y $rows"
answer

sample=$root/samples/welcome.txt
dense=$work/dense.txt
tr -s ' \n' ' ' <"$root/README.md" | tr -cd ' A-Za-z0-9.,;:()-' | fold -w 78 | sed -n '1,23s/$/\r/p' >"$dense"
commands=()
for page in sample dense; do
  file=${!page}
  commands+=("less-$page:env -u LESSOPEN -u LESSCLOSE less $file"
    "wello-$page:env -u DISPLAY -u WAYLAND_DISPLAY WELLO_PACE=instant $wello $file")
  [ -z "$base" ] || commands+=("base-$page:env -u DISPLAY -u WAYLAND_DISPLAY WELLO_PACE=instant $base/wello $file")
done

start() {  # COMMAND
  send "respawn-pane -k -t $pane '$1'"
}
screen() {  # into reply
  send "capture-pane -p -t $pane"
  answer
}
cursor() {  # into reply
  send "display -p -t $pane '#{cursor_x},#{cursor_y},#{alternate_on}'"
  answer
}

# What each command's settled screen is.
declare -A settled settled_cursor
for entry in "${commands[@]}"; do
  name=${entry%%:*}
  start "${entry#*:}"
  answer
  sleep 2
  # On a busy machine the first start can take longer still.
  for ((tries = 0; ; tries++)); do
    screen
    [ -z "$(tr -d ' \n' <<<"$reply")" ] || break
    ((tries < 50)) || { echo "$name shows nothing" >&2; exit 1; }
    sleep 0.2
  done
  sleep 1
  screen
  settled[$name]=$reply
  cursor
  settled_cursor[$name]=$reply
done

# One run of a command, timed one way: by the terminal (pty) or by the
# cursor. Each way has runs of its own, so that neither one's watching
# weighs on the other's figure: asking tmux for the cursor keeps the tmux
# server busy while it takes in the program's output.
declare -A times pty_times pty_bytes
run_once() {  # NAME COMMAND WAY
  local name=$1 way=$3 deadline ended
  send "respawn-pane -k -t $pane 'sleep 100000'"
  answer
  sleep 0.2
  began=$EPOCHREALTIME
  start "$2"
  answer
  deadline=$((SECONDS + 10))
  if [ "$way" = cursor ]; then
    for (( ; ; )); do
      [ $SECONDS -lt $deadline ] || { echo "$name: no full screen within 10 s" >&2; exit 1; }
      cursor
      [ "$reply" = "${settled_cursor[$name]}" ] || continue
      ended=$EPOCHREALTIME
      screen
      [ "$reply" = "${settled[$name]}" ] && break
    done
    times[$name]+="$(((${ended/./} - ${began/./}) / 100)) "
    return
  fi
  # Nothing of this script's runs meanwhile: the run is over long before.
  sleep 0.3
  pty_quiet "${began/./}"
  cursor
  [ "$reply" = "${settled_cursor[$name]}" ] || { echo "$name: the terminal went quiet before the screen settled" >&2; exit 1; }
  screen
  [ "$reply" = "${settled[$name]}" ] || { echo "$name: the terminal went quiet before the screen settled" >&2; exit 1; }
  pty_times[$name]+="$(((quiet - ${began/./}) / 100)) "
  pty_bytes[$name]+="$(awk -v from="${began/./}" '$1 > from { sum += $2 } END { print sum + 0 }' "$work/pty.log") "
}
for ((run = 0; run < runs; run++)); do
  for way in pty cursor; do
    for entry in "${commands[@]}"; do
      run_once "${entry%%:*}" "${entry#*:}" $way
    done
  done
done

# Medians in tenths of a millisecond; the first quartile beside them, the
# runs that the machine's other work held up least.
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
quartile() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 3) / 4)] }'; }
tenths() { printf '%d.%d' $(($1 / 10)) $(($1 % 10)); }
for entry in "${commands[@]}"; do
  name=${entry%%:*}
  echo "$name, each run by the terminal (tenths of a ms): ${pty_times[$name]}"
done
echo "first full screen in a $columns x $rows tmux pane, median of $runs runs each, all taken by turns:"
for way in pty cursor; do
  [ $way = pty ] && echo " by the last byte sent to the attached terminal:" || echo " by the cursor's answer to the control client:"
  for page in sample dense; do
    declare -n way_times=$([ $way = pty ] && echo pty_times || echo times)
    less_time=$(median "${way_times[less-$page]}")
    for who in wello ${base:+base}; do
      time=$(median "${way_times[$who-$page]}")
      printf '  %-6s %-5s %6s ms   less %6s ms   ratio %s' "$page" "$who" "$(tenths "$time")" \
        "$(tenths "$less_time")" "$(awk -v w="$time" -v l="$less_time" 'BEGIN { printf "%.2f", w / l }')"
      [ $way = cursor ] || printf '   bytes sent %s, less %s' "$(median "${pty_bytes[$who-$page]}")" \
        "$(median "${pty_bytes[less-$page]}")"
      echo
      who_quartile=$(quartile "${way_times[$who-$page]}")
      less_quartile=$(quartile "${way_times[less-$page]}")
      printf '  %-12s first quartile %6s ms   less %6s ms   ratio %s\n' "" "$(tenths "$who_quartile")" \
        "$(tenths "$less_quartile")" "$(awk -v w="$who_quartile" -v l="$less_quartile" 'BEGIN { printf "%.2f", w / l }')"
    done
  done
done
