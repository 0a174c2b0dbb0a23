#!/usr/bin/env bash
# WELLO.COM in DOSBox, without a window (SDL's dummy video driver): the
# runs that need no key typed into a window. The usage screen in text mode
# with its colours, as wello-render writes it, for no file name and for a
# file that is not there; a card that is not an ET4000; the console as the
# file, ended by a key; a processor before the 386; a read that fails (a
# disk fault made by FAULTS.COM: DOSBox's drives pass no error of the host's
# files on).
#   dos_statuses_test.sh WELLO.COM STATE.COM WELLO-RENDER
set -euo pipefail
dos_wello=$1
dos_state=$2
render=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools dosbox iconv od
unset DISPLAY

start_work
cd "$work"
drive=$work/c
dos_drive "$drive"
cp "$here/../../samples/welcome.txt" "$drive/WELCOME.TXT"
"$render" missing.txt "$work/usage" >/dev/null 2>&1 || true

# The usage screen on a cleared screen is wello-render's text screen, line
# for line; the byline is light green on blue (1Ah), the rest light grey on
# black (07h).
byline_row=2
for run in "WELLO" "WELLO NOSUCH.TXT" "WELLO   NOSUCH.TXT  more words"; do
  start_dosbox "$drive" "CLS
$run"
  expect_dos_end "$drive" 1 3 "$run"
  for row in $(seq 1 25); do
    expected=$(sed -n "${row}p" "$work/usage/screen.txt")
    [ "$(dos_screen_line "$drive" $row)" = "$expected" ] ||
      fail "$run: row $row is '$(dos_screen_line "$drive" $row)', not '$expected'"
  done
  attributes=$(dos_screen_attributes "$drive" $byline_row)
  title=$(printf '07%.0s' $(seq 1 44))
  byline=$(printf '1a%.0s' $(seq 1 11))
  rest=$(printf '07%.0s' $(seq 1 25))
  [ "$attributes" = "$title$byline$rest" ] || fail "$run: the title row's colours are $attributes"
  pass "$run: the usage screen, its byline light green on blue"
done

# At the bottom of the screen (after DOSBox's own lines) the byline's line
# end scrolls in a line of blue blanks, which moves up under the title.
start_dosbox "$drive" "WELLO"
expect_dos_end "$drive" 1 3 "the usage screen at the bottom"
title_row=$(for row in $(seq 1 25); do
  case $(dos_screen_line "$drive" "$row") in "WELLO, der etwas andere Text-Viewer !!"*) echo "$row" ;; esac
done)
[ -n "$title_row" ] || fail "the usage screen at the bottom: no title on the screen"
[ "$(dos_screen_attributes "$drive" $((title_row + 1)))" = "$(printf '1a%.0s' $(seq 1 80))" ] ||
  fail "the usage screen at the bottom: the line under the title is not blue"
[ "$(dos_screen_line "$drive" $((title_row + 3)))" = "    Syntax:" ] ||
  fail "the usage screen at the bottom: no syntax line under the title"
pass "the usage screen at the bottom: a blue line under the title"

# A card that is not an ET4000: text mode again, one line that says why,
# status 202, nothing drawn. Plain VGA and the S3 have no mode 2Dh; the
# ET3000 has one, whose video memory its banks lay out otherwise.
for machine in vgaonly svga_s3 svga_paradise svga_et3000; do
  start_dosbox -m $machine "$drive" "CLS
WELLO WELCOME.TXT"
  expect_dos_end "$drive" 202 3 "$machine"
  said="$(dos_screen_line "$drive" 1)$(dos_screen_line "$drive" 2)"
  [ "$said" = "WELLO needs mode 2Dh (640 x 350, 256 colours) of an ET4000-class super-VGA card; this card is not one." ] ||
    fail "$machine: the screen says '$said'"
  pass "$machine: the line says why"
done

# A character device is read as far as it has input ready. The console's
# input is the keyboard, whose keys are the viewer's, so the file gets none:
# the first read waits, and a key typed during the wait (by FAULTS.COM) ends
# the viewing there, Esc or any other; Ctrl-Break stops it.
while IFS='|' read -r key status mode what; do
  start_dosbox "$drive" "FAULTS $key
WELLO CON"
  expect_dos_end "$drive" "$status" "$mode" "the console as the file, $what"
done <<'RUNS'
E|0|3|Esc during the wait
X|0|3|x during the wait
C|255|45|Ctrl-Break during the wait
RUNS

# A processor before the 386 (FAULTS.COM runs WELLO.COM one instruction at
# a time, reading FLAGS as that processor has them, and stops it at the
# first instruction that processor has not): one line that says why and
# status 203, before any instruction of the 386's. Run the same way on the
# 386, it goes on as ever to the usage screen (a row without a line: the
# usage screen's row).
while IFS='|' read -r run status row line; do
  line=${line:-$(sed -n "${row}p" "$work/usage/screen.txt")}
  start_dosbox "$drive" "CLS
$run"
  expect_dos_end "$drive" "$status" 3 "$run"
  [ "$(dos_screen_line "$drive" "$row")" = "$line" ] ||
    fail "$run: row $row says '$(dos_screen_line "$drive" "$row")'"
  pass "$run: row $row says '$line'"
done <<'RUNS'
FAULTS 86 WELCOME.TXT|203|1|WELLO needs a 386 or later processor; this one is older.
FAULTS 286 WELCOME.TXT|203|1|WELLO needs a 386 or later processor; this one is older.
FAULTS 386|1|2|
RUNS

# A disk read fault on the first read: DOS asks the critical-error handler,
# which fails the call, so the read's error is 150 + 11. The first character
# is then a 26, whose write stops the program with the run-time error report
# on standard output and the error's number as status, the display left in
# the graphics mode.
start_dosbox "$drive" "FAULTS R
WELLO WELCOME.TXT > REPORT.TXT"
expect_dos_end "$drive" 161 45 "a read that fails"
[ "$(tr -d '\r' <"$drive/REPORT.TXT")" = "Runtime error 161 at 0000:0000." ] ||
  fail "a read that fails: the report is '$(cat "$drive/REPORT.TXT")'"
pass "a read that fails: the run-time error report"
