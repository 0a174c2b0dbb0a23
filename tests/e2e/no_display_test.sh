#!/usr/bin/env bash
# wello without a window system or terminal: a file gets a one-line message naming what
# is missing and status 200, before anything is drawn; the usage screen
# needs no display. wello runs detached from any terminal (setsid),
# so its text screen goes to standard error.
#   no_display_test.sh WELLO
set -euo pipefail
wello=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools setsid

start_work
cd "$work"
make_lines 30 >"$work/file.txt"
nowhere=$(unused_display)

# check NAME STATUS STDERR-PATTERN ENV-ARGS... -- WELLO-ARGS...
check() {
  local name=$1 expected=$2 pattern=$3 environment=()
  shift 3
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "${environment[@]}" setsid "$wello" "$@" \
    >"$work/stdout" 2>"$work/stderr" <"${check_input:-/dev/null}" || status=$?
  [ "$status" = "$expected" ] || fail "$name: status $status, expected $expected ($(cat "$work/stderr"))"
  [ ! -s "$work/stdout" ] || fail "$name: wrote to standard output: $(cat "$work/stdout")"
  grep -Eq "$pattern" "$work/stderr" || fail "$name: standard error does not match /$pattern/: $(cat "$work/stderr")"
  pass "$name: status $expected"
}

# The message: one line, and nothing drawn or written before it.
one_line() { [ "$(wc -l <"$work/stderr")" = 1 ] || fail "$1: not one line: $(cat "$work/stderr")"; }

check "no DISPLAY nor WAYLAND_DISPLAY, and no terminal" 200 \
  '^wello: no display to show the pages in: no window system .*and no controlling terminal$' -- file.txt
one_line "no DISPLAY nor WAYLAND_DISPLAY, and no terminal"
# A terminal on standard input (a pseudo-terminal's master side) is not a
# controlling terminal: the message names what is missing.
check_input=/dev/ptmx check "a terminal on standard input but no controlling terminal" 200 \
  '^wello: no display to show the pages in: no window system .*and no controlling terminal$' -- file.txt
check "window asked for without a window system" 200 \
  '^wello: WELLO_DISPLAY=window, but there is no window system' WELLO_DISPLAY=window -- file.txt
one_line "window asked for without a window system"
check "terminal asked for without a terminal" 200 \
  '^wello: WELLO_DISPLAY=terminal, but there is no controlling terminal \(/dev/tty cannot be opened\)$' WELLO_DISPLAY=terminal -- file.txt
one_line "terminal asked for without a terminal"
check "a display setting that names no display" 201 \
  '^wello: .*WELLO_DISPLAY' WELLO_DISPLAY=paper -- file.txt
one_line "a display setting that names no display"
check "a text setting that names no mode" 201 \
  '^wello: WELLO_TEXT is "latin-1"; it can be "dos", "utf-8" or "auto"' WELLO_TEXT=latin-1 -- file.txt
one_line "a text setting that names no mode"
check "a good text setting, then no display" 200 '^wello: no display' WELLO_TEXT=utf-8 -- file.txt
# A display that is not there: the message says which, and standard error
# holds only wello's line (libwayland would add one of its own).
check "an X display that is not there" 200 \
  "^wello: cannot open a window \\(DISPLAY=$nowhere\\): the X display $nowhere cannot be opened\$" \
  DISPLAY="$nowhere" -- file.txt
one_line "an X display that is not there"
# (XDG_RUNTIME_DIR is named relative to $work: the display's socket address
# holds some 100 bytes, fewer than $work's path may take.)
mkdir "$work/runtime"
check "a Wayland display that is not there" 200 \
  "^wello: cannot open a window \\(WAYLAND_DISPLAY=wello-none\\): the Wayland display runtime/wello-none cannot be reached: No such file or directory\$" \
  WAYLAND_DISPLAY=wello-none XDG_RUNTIME_DIR=runtime -- file.txt
one_line "a Wayland display that is not there"
check "a Wayland display without XDG_RUNTIME_DIR" 200 \
  '^wello: cannot open a window \(WAYLAND_DISPLAY=wello-none\): the Wayland display wello-none cannot be reached: XDG_RUNTIME_DIR is not set$' \
  WAYLAND_DISPLAY=wello-none XDG_RUNTIME_DIR= -- file.txt
one_line "a Wayland display without XDG_RUNTIME_DIR"
check "neither display there" 200 \
  "^wello: cannot open a window \\(DISPLAY=$nowhere, WAYLAND_DISPLAY=wello-none\\): the Wayland display .* cannot be reached: .*; the X display $nowhere cannot be opened\$" \
  DISPLAY="$nowhere" WAYLAND_DISPLAY=wello-none XDG_RUNTIME_DIR= -- file.txt
one_line "neither display there"

check "usage screen without a display" 1 '^         WELLO Filename\.ext' --
# Standard error is a file here: plain text, no colour sequences, no CR.
! grep -q $'[\e\r]' "$work/stderr" || fail "the usage screen in a file holds escape sequences or CRs: $(od -c "$work/stderr" | head)"
[ "$(sed -n 2p "$work/stderr")" = "WELLO, der etwas andere Text-Viewer !!       (c) WELLO " ] ||
  fail "the usage screen's title line as plain text: $(sed -n 2p "$work/stderr")"
check "usage screen for a missing file without a display" 1 '^    Syntax:' -- missing.txt
check "usage screen with a display that is not there" 1 '^    Syntax:' DISPLAY="$nowhere" --
! grep -q '^wello:' "$work/stderr" || fail "the usage screen came with a display message"
# Settings are checked only when the pages are to be shown.
check "usage screen with a display setting that names no display" 1 '^    Syntax:' WELLO_DISPLAY=paper --
check "a pace setting that is no pace" 201 \
  '^wello: WELLO_PACE is "fast"; it can be "period" .*"instant"' WELLO_PACE=fast -- file.txt
one_line "a pace setting that is no pace"
# A bad value is shown with its control characters escaped and cut short:
# nothing of it reaches the terminal as a sequence.
check "a text setting holding escape sequences and 100,000 characters" 201 \
  '^wello: WELLO_TEXT is "\\e\]0;owned\\x07\\e\[2J(x){46}\.\.\." \(100014 bytes\); it can be' \
  WELLO_TEXT=$'\e]0;owned\a\e[2J'"$(printf '%0100000d' 0 | tr 0 x)" -- file.txt
one_line "a text setting holding escape sequences"
! grep -q $'[\e\a]' "$work/stderr" && [ "$(wc -c <"$work/stderr")" -lt 400 ] ||
  fail "a text setting holding escape sequences: the message holds control characters or runs long"
# Every form of a decimal number is taken alike: the pace is good, so the
# run goes on to find no display.
for pace in 1e4 1e+2 1E-1 .5; do
  check "WELLO_PACE=$pace" 200 '^wello: no display' WELLO_PACE="$pace" -- file.txt
done
check "usage screen with a pace setting that is no pace" 1 '^    Syntax:' WELLO_PACE=fast --
! grep -q '^wello:' "$work/stderr" || fail "the usage screen came with the setting's message"
check "usage screen with a text setting that names no mode" 1 '^    Syntax:' WELLO_TEXT=latin-1 --
! grep -q '^wello:' "$work/stderr" || fail "the usage screen came with the setting's message"
# The window's settings are checked whichever display there is, or none.
check "a scale setting that is no scale" 201 \
  '^wello: WELLO_SCALE is "smooth"; it can be "sharp" or "nearest"' WELLO_SCALE=smooth -- file.txt
check "an overscan setting that is neither 1 nor 0" 201 \
  '^wello: WELLO_OVERSCAN is "on"; it can be "1"' WELLO_OVERSCAN=on -- file.txt
check "usage screen with a scale setting that is no scale" 1 '^    Syntax:' WELLO_SCALE=smooth --
! grep -q '^wello:' "$work/stderr" || fail "the usage screen came with the setting's message"
check "an ink setting that names no ink" 201 \
  '^wello: WELLO_INK is "pink"; it can be "green", "amber" or "white"' WELLO_INK=pink -- file.txt
check "a good ink setting, then no display" 200 '^wello: no display' WELLO_INK=amber -- file.txt
check "usage screen with an ink setting that names no ink" 1 '^    Syntax:' WELLO_INK=pink --
! grep -q '^wello:' "$work/stderr" || fail "the usage screen came with the setting's message"

# --help, -h and --version: the usage screen and its status, then one line
# naming the manual, whatever the settings; not a file that cannot be
# opened. A file of such a name is still shown by its path.
for request in "--help:wello: usage: wello FILE; the manual: man wello" \
  "-h:wello: usage: wello FILE; the manual: man wello" \
  "--version:wello [0-9]+\.[0-9]+\.[0-9]+; the manual: man wello"; do
  word=${request%%:*}
  for environment in WELLO_TEXT=dos WELLO_PACE=fast; do
    check "wello $word with $environment" 1 '^    Syntax:' "$environment" -- "$word" file.txt
    [[ $(tail -n 1 "$work/stderr") =~ ^${request#*:}$ ]] && ! grep -q 'cannot open\|WELLO_' "$work/stderr" ||
      fail "wello $word: standard error ends with '$(tail -n 1 "$work/stderr")'"
  done
done
make_lines 3 >./--help
check "a file named --help, given by its path" 200 '^wello: no display' -- ./--help
