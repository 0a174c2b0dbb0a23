#!/usr/bin/env bash
# WELLO.COM in DOSBox's window (an ET4000 card in mode 2Dh) under Xvfb, keys
# typed into it with xdotool, its pixels taken with xwd: each page equal
# pixel for pixel to wello-render's picture of the same run, the status of
# each way to end, and text mode again after a normal end. DOSBox passes no
# Ctrl-Break on (its keyboard sends Ctrl+Pause as Pause, which its BIOS takes
# for the pause key, and on its enhanced keyboard Ctrl+Scroll Lock is Scroll
# Lock), so FAULTS.COM takes a key typed for one, as the keyboard BIOS takes
# Ctrl-Break.
#   dos_pages_test.sh WELLO.COM STATE.COM WELLO-RENDER
set -euo pipefail
dos_wello=$1
dos_state=$2
render=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools dosbox xdotool xwd convert compare

start_work
cd "$work"
start_x_server 1024x768
drive=$work/c
dos_drive "$drive"
cp "$here/../../samples/welcome.txt" "$drive/WELCOME.TXT"
# A dense file: 2,000 characters without a line end, every printable one in
# turn, so the first page is full to its last row and its columns 79 and 80,
# beyond the picture's right edge, and 160 characters are left for a second.
awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%c", 33 + i % 94 }' >"$drive/DENSE.TXT"

"$render" --keys Esc c/WELCOME.TXT "$work/welcome" >/dev/null
"$render" --keys Space,Space c/DENSE.TXT "$work/dense" >/dev/null
"$render" --keys PgDn,Esc c/DENSE.TXT "$work/cut" >/dev/null
"$render" --keys Break c/DENSE.TXT "$work/break" >/dev/null || true

start_dosbox "$drive" "WELLO WELCOME.TXT"
expect_dos_picture "$work/welcome/page-001.png" "the sample's first page"
dos_key Escape
expect_dos_end "$drive" 0 3 "Esc on the first page"

start_dosbox "$drive" "WELLO DENSE.TXT"
expect_dos_picture "$work/dense/page-001.png" "a dense full page"
dos_key space
expect_dos_picture "$work/dense/page-002.png" "the dense file's second page"
dos_key space
expect_dos_end "$drive" 0 3 "a key after the last page"

# PgDn's first code (0) ends the first page; its scan code, still waiting,
# cuts the second page after its first character and closes it.
start_dosbox "$drive" "WELLO DENSE.TXT"
expect_dos_picture "$work/cut/page-001.png" "the page before PgDn"
dos_key Next
expect_dos_picture "$work/cut/page-003.png" "the page after the one PgDn's scan code cut"
dos_key Escape
expect_dos_end "$drive" 0 3 "Esc after PgDn"


# Ctrl-Break while the first page waits for its key: "^C" at the cursor,
# status 255, the display left in the graphics mode with the page and "^C".
start_dosbox -k "$drive" "FAULTS B
WELLO DENSE.TXT"
expect_dos_picture "$work/break/page-001.png" "the page before Ctrl-Break"
dos_key x
expect_dos_end "$drive" 255 45 "Ctrl-Break"
expect_dos_picture "$work/break/final.png" "the page and ^C after Ctrl-Break"

# A disk fault on the second read: the first page holds the file's first
# 128 bytes, whose end the failing refill takes for the file's; the next
# read stops the program with status 161, the page left on the screen, as
# wello-render draws a file of those 128 bytes.
head -c 128 "$drive/WELCOME.TXT" >"$work/first-buffer.txt"
"$render" --keys Esc first-buffer.txt "$work/first-buffer" >/dev/null
start_dosbox -k "$drive" "FAULTS 2
WELLO WELCOME.TXT > REPORT.TXT"
expect_dos_end "$drive" 161 45 "a later read that fails"
expect_dos_picture "$work/first-buffer/page-001.png" "the page up to the failed read"
[ "$(tr -d '\r' <"$drive/REPORT.TXT")" = "Runtime error 161 at 0000:0000." ] ||
  fail "a later read that fails: the report is '$(cat "$drive/REPORT.TXT")'"
pass "a later read that fails: the run-time error report"
