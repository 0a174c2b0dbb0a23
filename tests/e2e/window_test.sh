#!/usr/bin/env bash
# wello FILE in a real window: an X server (Xvfb) with a window manager,
# keys typed and the mouse clicked into the window with xdotool, the window's pixels taken with xwd
# and compared with what wello-render draws for the same file.
#   window_test.sh WELLO WELLO-RENDER
set -euo pipefail
wello=$1
render=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools xdotool xwd convert compare identify setsid timeout

start_work
cd "$work"
# A screen with room for the 1280 x 960 window and its frame; its 4:3 part,
# 1536 x 1152, shows every pixel centre off the borders of picture pixels.
screen_width=1664
screen_height=1152
start_x_server "${screen_width}x$screen_height"

# The fixture: 100 lines, four pages and a bit. wello-render draws the pages
# that Space and then F1 bring: page 3 is left after its first character
# because F1's scan code is still waiting, so the window never waits there.
make_lines 100 >"$work/lines.txt"
make_lines 3000 >"$work/long.txt"
"$render" --keys Space,F1 lines.txt "$work/render" >/dev/null
for page in 1 2 4; do
  [ -s "$work/render/page-00$page.png" ] || fail "wello-render drew no page $page"
done

# --- The pages, the keys, the shape of the window.
start_wello lines.txt
windows=$(xdotool search --onlyvisible --name "$wello_window" 2>/dev/null || true)
[ "$(wc -l <<<"$windows")" = 1 ] || fail "more than one window: $windows"
title=$(xdotool getwindowname "$window")
# The scripts' instant pace is named too: it is not the period one.
[ "$title" = "WELLO - \"lines.txt\" [pace instant]" ] || fail "the window is titled \"$title\", not after its file"
read -r width height <<<"$(window_size)"
((width >= 640 && height >= 480 && width * 3 == height * 4)) || fail "window is ${width}x${height}, not 4:3 of at least 640x480"
pass "one window titled \"$title\", ${width}x${height}"
expect_picture "$work/render/page-001.png" "the first page as wello-render draws it"
xdotool key space
expect_picture "$work/render/page-002.png" "a key shows the next page"
xdotool key F1
expect_picture "$work/render/page-004.png" "F1 is read as 0 and its scan code"

xdotool key alt+Return
wait_until 30 window_size_is "$screen_width" "$screen_height" || fail "Alt+Enter did not make the window full screen"
expect_picture "$work/render/page-004.png" "Alt+Enter: full screen, 4:3 between black bars, the page not turned"
xdotool key alt+Return
wait_until 30 window_size_is_not "$screen_width" "$screen_height" || fail "Alt+Enter did not leave full screen"
pass "Alt+Enter again leaves full screen"

xdotool windowsize --sync "$window" 1024 576
expect_picture "$work/render/page-004.png" "resized to 1024x576: 4:3 between black bars"

xdotool key Escape
expect_status 0 "Esc"
[ ! -s "$work/stdout" ] && [ ! -s "$work/stderr" ] || fail "Esc: wello wrote $(cat "$work/stdout" "$work/stderr")"

# --- The mouse turns the page as Space does: a left click, and each notch
# of the wheel towards the user (button 5); the wheel turned away (4), the
# middle and right buttons do nothing (else a later page would not be the
# one that follows).
"$render" --keys Space,Space,Space,Space lines.txt "$work/render-spaces" >/dev/null
start_wello lines.txt
expect_picture "$work/render-spaces/page-001.png" "mouse: first page shown"
xdotool mousemove --window "$window" 200 200
xdotool click 4 click 2 click 3 click 1
expect_picture "$work/render-spaces/page-002.png" "a left click turns one page; the wheel turned away and the other buttons none"
xdotool click 5
expect_picture "$work/render-spaces/page-003.png" "a notch of the wheel towards the user turns one page"
xdotool key space
expect_picture "$work/render-spaces/page-004.png" "Space after the mouse turns the next page: the mouse gave no key more"
xdotool key Escape
expect_status 0 "Esc after the mouse"

# --- Ctrl-Break, from the window and from the terminal.
for how in ctrl+c ctrl+Pause SIGINT; do
  start_wello lines.txt
  expect_picture "$work/render/page-001.png" "$how: first page shown"
  if [ "$how" = SIGINT ]; then
    kill -INT "$(cat "$work/pid")"
  else
    xdotool key "$how"
  fi
  expect_status 255 "Ctrl-Break by $how"
done

# --- Closing the window as its close button does (WM_DELETE_WINDOW from
# the window manager): the program ends as Esc would, also with keys typed
# ahead and pages left to draw.
start_wello lines.txt
expect_picture "$work/render/page-001.png" "close: first page shown"
wmctrl -i -c "$window"
expect_status 0 "closing the window"

start_wello long.txt
xdotool type --delay 1 "abcdefghijklmnopqrstuvwxyz"
wmctrl -i -c "$window"
expect_status 0 "closing the window with keys typed ahead"

# --- WELLO_TEXT=utf-8: a UTF-8 file with LF line ends and a tab shows as
# wello-render --text utf-8 draws it, which its own test holds to the pages
# of the DOS file of the same text.
printf 'Gr\303\274\303\237e aus \342\225\224\342\225\220\342\225\227\n\tK\303\266ln\n' >"$work/utf8.txt"
"$render" --text utf-8 utf8.txt "$work/render-utf8" >/dev/null
"$render" utf8.txt "$work/render-bytes" >/dev/null
! cmp -s "$work/render-utf8/page-001.png" "$work/render-bytes/page-001.png" || fail "utf-8 draws the bytes as they are"
export WELLO_TEXT=utf-8
start_wello utf8.txt
unset WELLO_TEXT
expect_picture "$work/render-utf8/page-001.png" "WELLO_TEXT=utf-8: the text as a DOS file of it shows"
title=$(xdotool getwindowname "$window")
[ "$title" = "WELLO - \"utf8.txt\" [pace instant] [end]" ] || fail "WELLO_TEXT=utf-8: the window is titled \"$title\""
xdotool key Escape
expect_status 0 "Esc after the UTF-8 page"

# --- WELLO_INK=amber: light green shows amber, as wello-render --ink amber
# draws it.
"$render" --ink amber lines.txt "$work/render-amber" >/dev/null
! cmp -s "$work/render-amber/page-001.png" "$work/render/page-001.png" || fail "--ink amber draws the page green"
export WELLO_INK=amber
start_wello lines.txt
unset WELLO_INK
expect_picture "$work/render-amber/page-001.png" "WELLO_INK=amber: the page in amber"
xdotool key Escape
expect_status 0 "Esc after the amber page"

# --- The same file without WELLO_TEXT: the title says which setting shows
# it as such while it is shown, and so does one line once wello has ended.
start_wello utf8.txt
hinted_title="WELLO - \"utf8.txt\" [pace instant] [end] (UTF-8? WELLO_TEXT=auto)"
titled() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
wait_until 30 titled "$hinted_title" ||
  fail "today's text: the window is titled \"$(xdotool getwindowname "$window")\", not \"$hinted_title\""
expect_picture "$work/render-bytes/page-001.png" "today's text: the bytes as they are, the hint only in the title"
xdotool key Escape
wait_until 30 test -s "$work/status" || fail "today's text: wello did not end"
[ "$(cat "$work/status")" = 0 ] || fail "today's text: status $(cat "$work/status")"
[ "$(cat "$work/stderr")" = "wello: \"utf8.txt\" looks like UTF-8 text; to show it as such: WELLO_TEXT=auto \
$wello utf8.txt" ] ||
  fail "today's text: standard error holds \"$(cat "$work/stderr")\""
rm -f "$work/pid"
wait_until 30 eval '! window_named "$wello_window"' || fail "today's text: the window is still there"
pass "today's text: \"$hinted_title\", and the hint on standard error at the end"

# --- A name with C1 controls (which set an xterm's title when written as
# they are) and a character cut by the 79-byte limit: the title shows them
# escaped, up to the last whole character, and is valid UTF-8, so that the
# window carries it as _NET_WM_NAME.
name=$'x\x9d0;pwned\x9c'
for _ in $(seq 35); do name+=$'\xc3\xa4'; done
opened=$(printf '%s' "$name" | head -c 79)
make_lines 3 >"$work/$opened"
start_wello -C "$work" "$name"
shown='x\x9d0;pwned\x9c'
for _ in $(seq 34); do shown+=$'\xc3\xa4'; done
escaped_title="WELLO - \"$shown\" [pace instant] [end]"
net_wm_name=$(xprop -id "$window" -notype _NET_WM_NAME)
expected_property="_NET_WM_NAME = $(printf '"%s"' "$(sed 's/[\\"]/\\&/g' <<<"$escaped_title")")"
[ "$net_wm_name" = "$expected_property" ] ||
  fail "a name of C1 controls: the window's _NET_WM_NAME is $net_wm_name, not $expected_property"
xdotool key Escape
expect_status 0 "Esc after the page of a name of C1 controls"
pass "a name of C1 controls: the window's title is \"$escaped_title\""
