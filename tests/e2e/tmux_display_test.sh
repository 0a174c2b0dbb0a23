#!/usr/bin/env bash
# wello in a real terminal: tmux, whose panes draw the picture in block and
# braille symbols. Shows that the page appears in light green where the
# viewer draws it, that keys typed into the pane turn the pages, that a
# resized pane gets the picture redrawn to its new size, and that every way
# out (end of file, Esc, Ctrl+C, a run-time error, and signals that end the
# process) gives its status and leaves the terminal exactly as it was, as
# `stty -a` shows it; the mouse's wheel and clicks as Space; also the terminal as the file, a pipe on standard
# input, Alt keys, and stopping and going on under dash and bash.
#   tmux_display_test.sh WELLO TERMINAL_PICTURE_CHECK
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
wello=$1
check=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"

start_work
cd "$work"
columns=100
rows=40
start_shell_pane $columns $rows

# Three pages and a bit: 60 lines with their line ends.
file=viewed.txt
make_lines 60 >"$file"

start() {  # NAME [FILE [TERM]]
  start_in_pane "$1" "${2:-$file}" "${3:-}"
}

shows_page() {  # KEYS COLUMNS ROWS
  tmux capture-pane -p -e -N -t 0 | "$check" symbols "$file" "$1" "$2" "$3" >"$work/check.out" 2>&1
}

expect_page() {  # NAME KEYS [COLUMNS ROWS]
  if wait_until 30 shows_page "$2" "${3:-$columns}" "${4:-$rows}"; then
    pass "$1: $(head -1 "$work/check.out")"
  else
    cat "$work/check.out" >&2
    fail "$1: the pane does not show the page after keys '$2'"
  fi
}

pane_title() { tmux display -p -t 0 '#{pane_title}'; }
titled() { [ "$(pane_title)" = "$1" ]; }

# The pages, turned by a plain key and by a key sent as an escape sequence;
# a resize on the way; any key after the last page ends it. The pane's
# title says "[end]" on the last page, and not before.
start pages
expect_page "first page" "-"
# This tmux passes no pictures on: the title says why the page is drawn in
# symbols as soon as tmux has said so.
symbols_note="(symbols: tmux passthrough off)"
wait_until 30 titled "WELLO - \"$file\" [pace instant] $symbols_note" ||
  fail "first page: the pane is titled \"$(pane_title)\""
tmux resize-window -t 0 -x 120 -y 30
expect_page "first page resized to 120 x 30" "-" 120 30
tmux resize-window -t 0 -x $columns -y $rows
expect_page "first page back at $columns x $rows" "-"
tmux send-keys -t 0 Space
expect_page "second page after Space" "Space"
tmux send-keys -t 0 PageDown
expect_page "PgDn: its 0 ends the second page, its scan code the third after one character" "Space,PgDn"
wait_until 30 titled "WELLO - \"$file\" [pace instant] [end] $symbols_note" ||
  fail "the last page: the pane is titled \"$(pane_title)\""
pass "the last page: \"[end]\" in the pane's title"
tmux send-keys -t 0 Enter
expect_pane_end pages 0 "Enter after the last page"

# The mouse: the picture screen has the terminal report it (in SGR form),
# and a notch of the wheel towards the user or a left click, sent as the
# terminal reports them, turns exactly one page; the wheel turned away and
# a release turn none. Back on the text screen the mouse is the terminal's.
mouse_modes() { tmux display -p -t 0 '#{mouse_standard_flag}#{mouse_sgr_flag}'; }
start mouse
expect_page "mouse: first page" "-"
[ "$(mouse_modes)" = 11 ] || fail "the picture screen does not have the mouse reported: $(mouse_modes)"
tmux send-keys -t 0 -l $'\e[<64;10;10M\e[<65;10;10M'
expect_page "a notch of the wheel away and one towards the user turn one page" "Space"
tmux send-keys -t 0 -l $'\e[<0;10;10M\e[<0;10;10m'
expect_page "a left click and its release turn one page" "Space,Space"
tmux send-keys -t 0 Escape
expect_pane_end mouse 0 "Esc after the mouse"
[ "$(mouse_modes)" = 00 ] || fail "the text screen keeps the mouse reported: $(mouse_modes)"
pass "the mouse is the terminal's again once wello has ended"

start esc
expect_page "esc: first page" "-"
tmux send-keys -t 0 Escape
expect_pane_end esc 0 "Esc"
# tmux here passes no pictures on: why the pages were drawn in symbols, and
# what gives pixels, is said once the terminal is put back, on the screen
# the user returns to.
passthrough_hint='wello: the pages were drawn in symbols: tmux passes no pictures on, its allow-passthrough is off; for pixels: tmux set -g allow-passthrough on'
[ "$(tmux capture-pane -p -J -t 0 | grep -cxF "$passthrough_hint")" = 1 ] ||
  fail "Esc: the hint of how to get pixels is not on the restored terminal once"
pass "Esc: the hint of how to get pixels on the restored terminal"
tmux capture-pane -p -J -t 0 | grep -qF 'UTF-8' && fail "Esc: a DOS file is said to look like UTF-8 text"
pass "Esc: no hint of today's text for a DOS file"

# A key as soon as the picture screen shows, on a page that is the last:
# the end comes before tmux has been asked about the pane, which it is
# then, for the same line. wello takes the pane's place, watched without
# pauses, so that the key comes within milliseconds of the page; the shell
# comes back after it.
make_lines 3 >one-page.txt
tmux respawn-pane -k -t 0 "cd '$work' && env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color $wello one-page.txt \
2>at-once.err; echo \$? >at-once.status; sleep 100000"
deadline=$((SECONDS + 30))
until [ "$(tmux display -p -t 0 '#{alternate_on}')" = 1 ]; do
  [ $SECONDS -lt $deadline ] || fail "a key at once: no picture screen"
done
tmux send-keys -t 0 Space
wait_until 30 test -s "$work/at-once.status" || fail "a key at once: wello did not end"
[ "$(cat "$work/at-once.status")" = 0 ] || fail "a key at once: status $(cat "$work/at-once.status")"
grep -qxF "$passthrough_hint" "$work/at-once.err" ||
  fail "a key at once: not the hint of how to get pixels, but: $(cat "$work/at-once.err")"
pass "a key at once on the last page: status 0, and the hint of how to get pixels"
tmux respawn-pane -k -t 0 "env ENV= sh -i"

# Today's text, a UTF-8 file with LF line ends: once the terminal is put
# back, one line says which setting shows it as such; none where the
# setting is given.
today=today.txt
printf 'Gr\303\274\303\237e\nzweite Zeile\n' >"$today"
text_hint="wello: \"$today\" looks like UTF-8 text; to show it as such: WELLO_TEXT=auto $wello $today"
on_picture_screen() { [ "$(tmux display -p -t 0 '#{alternate_on}')" = 1 ]; }
# The pane's title says what the window's would while the page is shown, and
# is the shell's again after the end.
for text in "" auto; do
  pane_environment=${text:+WELLO_TEXT=$text}
  title_before=$(pane_title)
  # The scripts' instant pace is named too, as in the window's.
  shown_title="WELLO - \"$today\" [pace instant] [end] ($([ -n "$text" ] || echo "UTF-8? WELLO_TEXT=auto; ")symbols: tmux passthrough off)"
  start "today-${text:-unset}" "$today"
  wait_until 30 on_picture_screen || fail "today's text, WELLO_TEXT=${text:-unset}: no picture screen"
  wait_until 30 titled "$shown_title" ||
    fail "today's text, WELLO_TEXT=${text:-unset}: the pane is titled \"$(pane_title)\", not \"$shown_title\""
  tmux send-keys -t 0 Escape
  expect_pane_end "today-${text:-unset}" 0 "today's text, WELLO_TEXT=${text:-unset}: Esc"
  titled "$title_before" ||
    fail "today's text, WELLO_TEXT=${text:-unset}: after the end the pane is titled \"$(pane_title)\", not \"$title_before\""
  pass "today's text, WELLO_TEXT=${text:-unset}: the pane titled \"$shown_title\" while shown, \"$title_before\" after"
  hints=$(tmux capture-pane -p -J -t 0 | grep -cxF "$text_hint" || true)
  [ "$hints" = "$([ -z "$text" ] && echo 1 || echo 0)" ] ||
    fail "today's text, WELLO_TEXT=${text:-unset}: the hint is there $hints times"
  pass "today's text, WELLO_TEXT=${text:-unset}: the hint $([ -z "$text" ] || echo "not ")on the restored terminal"
done
pane_environment=

# The hint's command, pasted into the shell, shows the file as UTF-8 text:
# the page as WELLO_TEXT=auto draws it, not as its bytes are.
pasted=${text_hint#*to show it as such: }
tmux send-keys -t 0 "clear; export TERM=xterm-256color; unset DISPLAY WAYLAND_DISPLAY; $pasted; \
echo \$? > $work/pasted.status" Enter
shows_text_page() {
  tmux capture-pane -p -e -N -t 0 >"$work/pasted.screen"
  WELLO_TEXT=$1 "$check" symbols "$today" - $columns $rows <"$work/pasted.screen" >"$work/check.out" 2>&1
}
wait_until 30 shows_text_page auto || fail "the hint's command pasted: the page is not UTF-8 text's: $(cat "$work/check.out")"
! shows_text_page dos || fail "the hint's command pasted: the page is the file's bytes as they are"
tmux send-keys -t 0 Escape
wait_until 30 test -s "$work/pasted.status" || fail "the hint's command pasted: wello did not end"
[ "$(cat "$work/pasted.status")" = 0 ] || fail "the hint's command pasted: status $(cat "$work/pasted.status")"
pass "the hint's command pasted: \"$pasted\" shows the file as UTF-8 text"
tmux send-keys -t 0 clear Enter

# tmux that passes pictures on, inside a terminal that draws none (another
# tmux, which passes none): the line at the end names the terminal around
# tmux, and does not ask for passthrough, which is on.
# Its socket is named relative to $work, as the outer one's is.
printf 'set -g status off\nset -g allow-passthrough on\n' >"$work/inner.conf"
inner() { (cd "$work" && command tmux -S inner.sock "$@"); }
tmux send-keys -t 0 "clear; cd $work && env -u TMUX tmux -S inner.sock -f inner.conf new-session 'env ENV= sh -i'" Enter
wait_until 30 inner has-session 2>/dev/null || fail "tmux in tmux: the inner tmux did not start"
inner send-keys -t 0 "clear; env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color $wello $today; \
echo \$? > $work/nested.status" Enter
inner_titled() { [ "$(inner display -p -t 0 '#{pane_title}')" = "$1" ]; }
nested_title="WELLO - \"$today\" [pace instant] [end] (UTF-8? WELLO_TEXT=auto; symbols: no pixels around tmux)"
wait_until 30 inner_titled "$nested_title" ||
  fail "tmux in tmux: the inner pane is titled \"$(inner display -p -t 0 '#{pane_title}')\", not \"$nested_title\""
inner send-keys -t 0 Escape
wait_until 30 test -s "$work/nested.status" || fail "tmux in tmux: wello did not end"
[ "$(cat "$work/nested.status")" = 0 ] || fail "tmux in tmux: status $(cat "$work/nested.status")"
around_hint='wello: the pages were drawn in symbols: tmux passes pictures on, but neither the answer of the terminal around it nor its TERM tells of sixel, kitty or iTerm2 pictures; for pixels, run tmux in a terminal that draws them'
inner capture-pane -p -J -t 0 >"$work/nested.screen"
grep -qxF "$around_hint" "$work/nested.screen" || fail "tmux in tmux: no line on the terminal around tmux in:
$(cat "$work/nested.screen")"
! grep -q 'allow-passthrough' "$work/nested.screen" || fail "tmux in tmux: the end asks for passthrough, which is on"
pass "tmux in tmux: \"$nested_title\", and the end names the terminal around tmux"
inner kill-server
wait_until 30 eval '! inner has-session 2>/dev/null' || fail "tmux in tmux: the inner tmux did not end"
tmux send-keys -t 0 clear Enter

# Fewer colours: xterm has 256 in the terminal database, the Linux console 16.
for term in xterm linux; do
  start "colours-$term" "$file" "$term"
  expect_page "TERM=$term: first page" "-"
  tmux send-keys -t 0 Escape
  expect_pane_end "colours-$term" 0 "TERM=$term: Esc"
done

# WELLO_INK=amber: the symbols in amber, in the terminal's colours (bright
# yellow is the nearest of 16), and nowhere in light green.
amber_shown() {  # AMBER... : the pane's colours hold one of them and no green
  local colours
  colours=$(tmux capture-pane -p -e -t 0 | grep -o $'\e\\[[0-9;]*m' | sort -u)
  ! grep -qE '38;2;85;255;85|38;5;83m|\[92m' <<<"$colours" || return 1
  for sequence in "$@"; do grep -qF "$sequence" <<<"$colours" && return 0; done
  return 1
}
pane_environment=WELLO_INK=amber
for term in xterm-256color linux; do
  start "amber-$term" "$file" "$term"
  case $term in
    linux) wanted=("[93m") ;;
    *) wanted=("38;2;255;178;0m" "38;5;214m") ;;
  esac
  wait_until 30 amber_shown "${wanted[@]}" || fail "WELLO_INK=amber, TERM=$term: the page is not drawn in amber"
  pass "WELLO_INK=amber, TERM=$term: the page in amber, no light green"
  tmux send-keys -t 0 Escape
  expect_pane_end "amber-$term" 0 "WELLO_INK=amber, TERM=$term: Esc"
done
pane_environment=

# Ctrl+C: "^C" is drawn into the picture and presented before the terminal
# is put back. Only the rows that change are sent again, so all that the
# picture screen was sent is logged, and read back in turn to see that last
# picture.
tmux pipe-pane -t 0 -o "cat > $work/sent-by-break.log"
start break
expect_page "break: first page" "-"
tmux send-keys -t 0 C-c
expect_pane_end break 255 "Ctrl+C"
tmux pipe-pane -t 0
enter=$'\e[?1049h'
leave=$'\e[?1049l'
shows_last_picture() {
  local sent
  sent=$(cat "$work/sent-by-break.log")
  sent=${sent#*"$enter"}
  printf '%s' "${sent%%"$leave"*}" | "$check" symbols "$file" Break $columns $rows >"$work/check.out" 2>&1
}
if wait_until 30 shows_last_picture; then
  pass "Ctrl+C: the last picture, with ^C: $(head -1 "$work/check.out")"
else
  cat "$work/check.out" >&2
  fail "Ctrl+C: the picture with ^C was not presented before the terminal was put back"
fi

# A read that fails: the run-time error report must be left on the normal
# screen, where the user can read it.
start error /proc/self/mem
expect_pane_end error 161 "a failed read"
tmux capture-pane -p -t 0 | grep -q '^Runtime error 161 at 0000:0000\.$' ||
  fail "a failed read: the error report is not on the screen"

# Signals that end the process: the terminal is put back before the signal
# takes its course (status 128 + the signal's number). Hang-up, termination
# and a crash; a broken pipe, the user signals, timers, a real-time signal.
for signal in TERM HUP SEGV PIPE USR1 USR2 ALRM VTALRM XCPU RTMIN+2; do
  start "sig$signal"
  expect_page "SIG$signal: first page" "-"
  kill -s "$signal" "$(cat "$work/sig$signal.pid")"
  expect_pane_end "sig$signal" $((128 + $(kill -l "$signal"))) "SIG$signal"
done

pane_shows() { [ "$(tmux display -p -t 0 "$1")" = "$2" ]; }  # FORMAT TEXT

# The terminal itself as the file: Ctrl+C still stops it, as a signal that
# does not go through the file's reader. (Text typed there goes to the file's
# reader or to the keyboard, whichever reads first, and a key that reaches the
# keyboard while the viewer waits for the file ends the viewing: no text is
# typed first, so that the end does not depend on that race.)
for device in /dev/tty /dev/stdin; do
  start "device-${device##*/}" "$device"
  wait_until 30 pane_shows '#{alternate_on}' 1 || fail "wello $device: no picture screen"
  tmux send-keys -t 0 C-c
  expect_pane_end "device-${device##*/}" 255 "wello $device, Ctrl+C"
done

# A pipe on standard input: the file comes from it, keys from the terminal.
rm -f "$work"/pipe.*
tmux send-keys -t 0 "clear; stty -a > $work/pipe.before; cat $file | env -u DISPLAY -u WAYLAND_DISPLAY \
TERM=xterm-256color $wello /dev/stdin; echo \$? > $work/pipe.status; stty -a > $work/pipe.after" Enter
expect_page "cat FILE | wello /dev/stdin: first page" "-"
tmux send-keys -t 0 Space
expect_page "cat FILE | wello /dev/stdin: Space turns the page" "Space"
tmux send-keys -t 0 Escape
expect_pane_end pipe 0 "cat FILE | wello /dev/stdin: Esc"

# Alt with a key that starts a sequence is a key that turns the page, not
# an Esc that ends: Alt+[ is "[", Alt+Shift+O the PC's 0 and Alt+O's scan
# code, which, as PgDn's, ends the next page after one character.
start alt
expect_page "alt: first page" "-"
tmux send-keys -t 0 M-[
expect_page "Alt+[ turns the page" "Space"
tmux send-keys -t 0 M-O
expect_page "Alt+Shift+O turns the page as an extended key" "Space,PgDn"
tmux send-keys -t 0 Escape
expect_pane_end alt 0 "alt: Esc"

# Stops: Ctrl+Z, and SIGTSTP and SIGSTOP from outside, under dash, which puts
# nothing back itself, and bash, which puts back its own settings and not
# the job's. A stop that can be caught gives the shell its normal screen and
# settings back first; the shell lives on whatever stopped the job; `fg`
# brings back raw input and the picture. (Under dash after SIGSTOP the
# terminal is still raw, so the line ends with Ctrl+J.)
pane_settings() { stty -a -F "$(tmux display -p -t 0 '#{pane_tty}')"; }
for shell in dash bash; do
  server=$(tmux display -p '#{pid}')
  stop_tmux
  wait_until 30 eval '! kill -0 $server 2>/dev/null' || fail "the last tmux server does not end"
  tmux new-session -d -x $columns -y $rows "env ENV= $shell -i"
  tmux set-option -g window-size manual
  for how in C-z TSTP STOP; do
    name="stop-$shell-$how"
    rm -f "$work/$name".*
    tmux send-keys -t 0 "clear; stty -a > $work/$name.before; sh -c 'echo \$\$ > $work/$name.pid; \
exec env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color $wello $file'" Enter
    expect_page "$shell, $how: first page" "-"
    if [ "$how" = C-z ]; then
      tmux send-keys -t 0 C-z
    else
      kill -s "$how" "$(cat "$work/$name.pid")"
    fi
    wait_until 30 pane_shows '#{pane_current_command}' "$shell" || fail "$shell, $how: the shell does not have the terminal"
    if [ "$how" != STOP ]; then
      pane_shows '#{alternate_on} #{cursor_flag}' "0 1" || fail "$shell, $how: the picture screen is left up"
      # bash's line editing changes the settings while it reads a line.
      [ "$shell" = bash ] || pane_settings | diff -u "$work/$name.before" - >&2 ||
        fail "$shell, $how: the settings are not put back for the shell"
    fi
    tmux send-keys -t 0 "fg; echo \$? > $work/$name.status; stty -a > $work/$name.after" C-j
    expect_page "$shell, $how, then fg: the picture is back" "-"
    pane_settings | grep -q -- '-icanon .*-echo ' || fail "$shell, $how, then fg: the terminal is not raw again"
    tmux send-keys -t 0 Escape
    expect_pane_end "$name" 0 "$shell, $how, fg, Esc"
  done
done

echo "all passed"
