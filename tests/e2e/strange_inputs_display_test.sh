#!/usr/bin/env bash
# The bad and strange inputs through wello itself, with real displays: a
# window under Xvfb (keys typed with xdotool, the window's pixels taken with
# xwd and compared with what wello-render draws for the same input) and,
# where the terminal matters, tmux with the terminal display (the terminal's
# settings as `stty -a` shows them must be the same after the run). After
# each run no input may have been written to.
#   strange_inputs_display_test.sh WELLO WELLO-RENDER
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
wello=$(realpath "$1")
render=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xdotool xwd convert compare identify setsid timeout tmux mkfifo truncate sha256sum stat /usr/bin/time

start_work
cd "$work"

# --- What must stay as it is.

# footprint PATH: what any write, or a change of the path, would show: type,
# permissions, size, blocks, modification and change times, and the content
# of a regular file small enough to hash (a sparse file's written data would
# show in its blocks).
footprint() {
  stat -L -c '%F %a %s %b %.9Y %.9Z' -- "$1"
  if [ -f "$1" ] && [ "$(stat -L -c %s -- "$1")" -le $((16 << 20)) ]; then sha256sum <"$1"; fi
}

# watch_inputs PATH...: notes their footprints; expect_untouched WHAT
# compares.
watch_inputs() {
  watched=("$@")
  local path
  for path in "${watched[@]}"; do footprint "$path"; done >"$work/footprints.before"
}

expect_untouched() {
  local path
  for path in "${watched[@]}"; do footprint "$path"; done >"$work/footprints.after"
  diff "$work/footprints.before" "$work/footprints.after" >&2 || fail "$1: an input was written to or changed"
  pass "$1: inputs untouched"
}

# bytes_read PID: what the process has read so far, in bytes.
bytes_read() { sed -n 's/^rchar: //p' "/proc/$1/io"; }

# A page of /dev/zero is 1,840 bytes read, less what the 128-byte buffer
# had read ahead of the page before.
page_of_reading=$((1840 - 128))

read_more_than() {  # PID BYTES
  local now
  now=$(bytes_read "$1") || return 1
  [ "$now" -ge "$2" ]
}

# --- The pictures to expect, drawn by wello-render.

# reference NAME FILE KEYS: wello-render's pictures of FILE with KEYS in
# $work/ref-NAME/.
reference() {
  "$render" --keys "$3" "$2" "$work/ref-$1" >/dev/null || fail "wello-render failed on $2"
  [ -s "$work/ref-$1/page-001.png" ] || fail "wello-render drew no page of $2"
}

mkdir "$work/inputs"
inputs=inputs
make_lines 1 >"$inputs/one-line.txt"
# Written whole, then cut: through head, which ends after 100 bytes,
# make_lines could meet SIGPIPE on the rest (status 141, which ends the
# script under pipefail).
make_lines 3 >"$inputs/written-to-pipe.txt"
truncate -s 100 "$inputs/written-to-pipe.txt"
# Every byte value: a byte 26 first, which is drawn, then twelve times all
# the others (a 26 after the first byte would end the view), enough for
# several pages.
others=
for ((b = 0; b < 256; b++)); do ((b == 26)) || others+=$(printf '\\%03o' "$b"); done
{
  printf '\032'
  # shellcheck disable=SC2059  # the format is the bytes, as escapes
  for _ in $(seq 12); do printf "$others"; done
} >"$inputs/bytes.bin"
# 4 GiB, all a hole but its first lines.
make_lines 30 >"$inputs/huge.bin"
truncate -s 4G "$inputs/huge.bin"
# A name whose first word names a one-page file and whose whole a longer one.
printf x >"$inputs/first"
make_lines 60 >"$inputs/first second"

reference zero /dev/zero Space,Space,Esc
reference null /dev/null ""
reference written "$inputs/written-to-pipe.txt" ""
reference bytes "$inputs/bytes.bin" ""
reference huge "$inputs/huge.bin" Esc
reference first "$inputs/first" ""
reference one-line "$inputs/one-line.txt" ""
byte_pages=$(find "$work/ref-bytes" -name 'page-*.png' | wc -l)
[ "$byte_pages" -ge 3 ] || fail "the byte file has $byte_pages pages, the test wants three or more"

# ======================================================================
# In a window.

screen_width=1664
screen_height=1152
start_x_server "${screen_width}x$screen_height"

expect_stdout() {  # TEXT WHAT
  [ "$(cat "$work/stdout")" = "$1" ] || fail "$2: standard output is '$(cat "$work/stdout")', not '$1'"
}

# /dev/zero: its NULs draw nothing, and it never ends; each key turns a page
# (a page more read), until Esc.
watch_inputs /dev/zero
start_wello /dev/zero
expect_picture "$work/ref-zero/page-001.png" "/dev/zero in the window: the first page"
for page in 2 3; do
  pid=$(cat "$work/pid")
  before=$(bytes_read "$pid")
  xdotool key space
  wait_until 30 read_more_than "$pid" $((before + page_of_reading)) ||
    fail "/dev/zero in the window: Space did not bring page $page"
  wello_running || fail "/dev/zero in the window: ended on Space"
  expect_picture "$work/ref-zero/page-00$page.png" "/dev/zero in the window: Space shows page $page"
done
xdotool key Escape
expect_status 0 "/dev/zero in the window: Esc"
expect_untouched "/dev/zero in the window"

# /dev/null: an empty file, one page with the end mark; any key ends it.
watch_inputs /dev/null
start_wello /dev/null
expect_picture "$work/ref-null/page-001.png" "/dev/null in the window: one page, the end mark"
xdotool key a
expect_status 0 "/dev/null in the window: a key"
expect_stdout "" "/dev/null in the window"
expect_untouched "/dev/null in the window"

# /proc/self/mem: the first read fails; the run-time error report goes to
# standard output and its number is the status.
start_wello -n /proc/self/mem
expect_status 161 "/proc/self/mem in the window"
expect_stdout "Runtime error 161 at 0000:0000." "/proc/self/mem in the window"
pass "/proc/self/mem in the window: the run-time error report"

# The same with standard output a pipe whose reader has gone: the report is
# lost, but the status stays the error's, not SIGPIPE's.
mkfifo "$work/gone"
exec 4<>"$work/gone" 5>"$work/gone" 4<&-
status=0
timeout 30 setsid "$wello" /proc/self/mem >&5 2>"$work/stderr" </dev/null || status=$?
exec 5>&-
[ "$status" = 161 ] || fail "/proc/self/mem in the window, output to a closed pipe: status $status, not 161"
pass "/proc/self/mem in the window, output to a closed pipe: status 161"

# A pipe nobody writes to: the page waits blank for data; Esc, or Ctrl+C,
# still ends it.
mkfifo "$inputs/fifo"
for how in Escape:0 ctrl+c:255; do
  key=${how%:*}
  watch_inputs "$inputs/fifo"
  start_wello "$inputs/fifo"
  expect_picture "$work/ref-zero/page-001.png" "a pipe nobody writes to, in the window: blank while it waits"
  wello_running || fail "a pipe nobody writes to, in the window: did not wait"
  xdotool key "$key"
  expect_status "${how#*:}" "a pipe nobody writes to, in the window: $key"
  expect_untouched "a pipe nobody writes to, in the window, $key"
done

# A pipe whose writer writes a little and closes: that text, one page; a
# key ends it.
cat "$inputs/written-to-pipe.txt" >"$inputs/fifo" &
writer_pid=$!
end_at_exit "$writer_pid"
start_wello "$inputs/fifo"
writer_done() { ! kill -0 "$writer_pid" 2>/dev/null; }
wait_until 30 writer_done || fail "a pipe closed early: the writer is still writing"
wait "$writer_pid" || fail "a pipe closed early: the writer failed"
watch_inputs "$inputs/fifo"
expect_picture "$work/ref-written/page-001.png" "a pipe closed early, in the window: what was written"
xdotool key space
expect_status 0 "a pipe closed early, in the window: a key"
expect_untouched "a pipe closed early, in the window"

# Every byte value: the pages as wello-render draws them, one a key.
watch_inputs "$inputs/bytes.bin"
# Its rows fill columns 79 and 80: the overscan setting is given, so that
# standard error holds the bells alone (the hint has tests of its own).
export WELLO_OVERSCAN=0
start_wello "$inputs/bytes.bin"
unset WELLO_OVERSCAN
for ((page = 1; page <= byte_pages; page++)); do
  expect_picture "$(printf '%s/ref-bytes/page-%03d.png' "$work" "$page")" "every byte value, in the window: page $page"
  xdotool key space
done
expect_status 0 "every byte value, in the window: a key after the last page"
bells=$(tr -cd '\a' <"$work/stderr" | wc -c)
[ "$bells" = 12 ] || fail "every byte value, in the window: $bells bells for the file's twelve bytes 7"
pass "every byte value, in the window: a bell for each byte 7"
expect_untouched "every byte value, in the window"

# A 4 GiB sparse file: the first page comes at once, and memory stays what
# a file of one line takes.
watch_inputs "$inputs/huge.bin"
for file in huge.bin one-line.txt; do
  start_wello -m "$inputs/$file"
  expect_picture "$work/ref-${file%.*}/page-001.png" "$file, in the window: the first page"
  xdotool key Escape
  expect_status 0 "$file, in the window: Esc"
  tail -1 "$work/peak" >"$work/peak-$file"
done
expect_untouched "a 4 GiB sparse file in the window"
huge_kb=$(cat "$work/peak-huge.bin")
small_kb=$(cat "$work/peak-one-line.txt")
slack_kb=4096
memory="peak memory $huge_kb KB, on one line $small_kb KB"
((huge_kb <= small_kb + slack_kb)) || fail "a 4 GiB sparse file in the window: $memory"
pass "a 4 GiB sparse file in the window: $memory"

# A name with a blank: only its first word names the file.
watch_inputs "$inputs/first" "$inputs/first second"
start_wello -C "$inputs" "first second"
expect_picture "$work/ref-first/page-001.png" "a name with a blank, in the window: the first word's file"
xdotool key space
expect_status 0 "a name with a blank, in the window: its one page ends on a key"
expect_untouched "a name with a blank, in the window"

stop_x_server
unset DISPLAY x_server_pid x_wm_pid x_server_dir

# ======================================================================
# In a terminal: a tmux pane.

start_shell_pane 100 40

# The pages of /dev/zero, and of a pipe that has given nothing yet, have no
# ink: the pane is on the picture screen with nothing drawn on it.
pane_blank() {
  [ "$(tmux display -p -t 0 '#{alternate_on}')" = 1 ] && [ -z "$(tmux capture-pane -p -t 0 | tr -d ' \n')" ]
}

expect_blank_pane() {  # WHAT
  if ! wait_until 30 pane_blank; then
    tmux capture-pane -p -t 0 | tail -5 >&2
    fail "$1: the pane does not show a blank page"
  fi
  pass "$1"
}

pane_running() { [ ! -s "$work/$1.after" ]; }

watch_inputs /dev/zero
start_in_pane zero /dev/zero
expect_blank_pane "/dev/zero in the terminal: the first page"
for page in 2 3; do
  pid=$(cat "$work/zero.pid")
  before=$(bytes_read "$pid")
  tmux send-keys -t 0 Space
  wait_until 30 read_more_than "$pid" $((before + page_of_reading)) ||
    fail "/dev/zero in the terminal: Space did not bring page $page"
  pane_running zero || fail "/dev/zero in the terminal: ended on Space"
  expect_blank_pane "/dev/zero in the terminal: Space shows page $page"
done
tmux send-keys -t 0 Escape
expect_pane_end zero 0 "/dev/zero in the terminal: Esc"
expect_untouched "/dev/zero in the terminal"

# The report must be left on the normal screen, where it can be read.
start_in_pane mem /proc/self/mem
expect_pane_end mem 161 "/proc/self/mem in the terminal"
tmux capture-pane -p -t 0 | grep -q '^Runtime error 161 at 0000:0000\.$' ||
  fail "/proc/self/mem in the terminal: the report is not on the screen"
pass "/proc/self/mem in the terminal: the report on the normal screen"

watch_inputs "$inputs/fifo"
start_in_pane fifo "$inputs/fifo"
expect_blank_pane "a pipe nobody writes to, in the terminal: blank while it waits"
pane_running fifo || fail "a pipe nobody writes to, in the terminal: did not wait"
tmux send-keys -t 0 C-c
expect_pane_end fifo 255 "a pipe nobody writes to, in the terminal: Ctrl+C"
expect_untouched "a pipe nobody writes to, in the terminal"

echo "all passed"
