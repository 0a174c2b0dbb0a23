#!/usr/bin/env bash
# The desktop's way in, installed by cmake --install into a temporary
# prefix: the entry and the metadata pass their validators, the entry's icon
# is there, and under an X server xdg-open opens a text file with WELLO
# (the entry made the default for text/plain in private XDG folders): a file
# whose path holds blanks and runs beyond 79 characters is shown whole, a
# file that cannot be opened gets a page in the window that says why, and
# the launcher's folder is gone after each run.
#   desktop_entry_test.sh BUILD_DIR WELLO-RENDER
set -euo pipefail
build=$1
render=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools desktop-file-validate appstreamcli update-desktop-database xdg-open xdg-mime file xdotool setsid
start_work
cd "$work"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry=$prefix/share/applications/wello.desktop
desktop-file-validate "$entry" >"$work/validate" 2>&1 && [ ! -s "$work/validate" ] ||
  fail "desktop-file-validate: $(cat "$work/validate")"
grep -qx "Exec=$prefix/libexec/wello/wello-open %f" "$entry" || fail "the entry runs $(grep '^Exec=' "$entry")"
grep -qx 'MimeType=text/plain;' "$entry" || fail "the entry is not for text/plain: $(grep MimeType "$entry")"
icon=$(sed -n 's/^Icon=//p' "$entry")
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" || fail "no icon $icon.svg in the prefix"
pass "desktop-file-validate passes the entry, whose icon is installed"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >"$work/appstream" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream")"
grep -q '<launchable type="desktop-id">wello.desktop</launchable>' "$prefix"/share/metainfo/*.metainfo.xml ||
  fail "the metadata does not name the entry"
pass "appstreamcli validate passes the metadata"

# The window manager finds its theme in the system's data folders; then the
# desktop of a user whose only entry for text files is the installed one.
start_x_server 1024x768
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_DATA_DIRS=$work/none
export XDG_RUNTIME_DIR=$work/runtime
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_DATA_DIRS"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp "$entry" "$XDG_DATA_HOME/applications/"
update-desktop-database "$XDG_DATA_HOME/applications"
xdg-mime default wello.desktop text/plain
[ "$(xdg-mime query default text/plain)" = wello.desktop ] || fail "WELLO is not the default for text/plain"

wello=xdg-open
# runtime_left_empty WHAT: the launcher's folder went with its run.
runtime_left_empty() {
  [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "$1: left in XDG_RUNTIME_DIR: $(ls -A "$XDG_RUNTIME_DIR")"
}

folder="$work/a folder with blanks"
long="notes for the long weekend with a name of well over seventy-nine characters.txt"
mkdir "$folder"
# Lines of prose: the generic xdg-open goes by the type file(1) finds, which
# for make_lines' commas is text/csv.
for line in $(seq 40); do printf 'Note %d: take the long walk by the river and back\r\n' "$line"; done >"$folder/$long"
[ "$(file --brief --mime-type "$folder/$long")" = text/plain ] || fail "the notes are not text/plain to file(1)"
cp "$folder/$long" "$work/notes.txt"
"$render" notes.txt "$work/pages" >/dev/null
start_wello "$folder/$long"
expect_picture "$work/pages/page-001.png" "xdg-open shows a file whose path holds blanks and runs to $(printf '%s' "$folder/$long" | wc -c) characters"
title=$(xdotool getwindowname "$window")
[[ $title == *" - \"./notes_for_the_long_weekend_with_a_name_of_well_over_seventy-nine_characte.txt\""* ]] ||
  fail "the window is titled \"$title\", not after the file's name in one short word"
xdotool key Escape
expect_status 0 "Esc ends, and xdg-open with it; the window was titled \"$title\""
runtime_left_empty "a file shown"

# A file that cannot be opened: the page says which and why, in the window.
printf 'WELLO cannot show the file\n\n  %s\n\nPermission denied.\n\nAny key ends.\n' "$folder/locked.txt" >"$work/why.txt"
"$render" --text utf-8 why.txt "$work/why" >/dev/null
make_lines 3 >"$folder/locked.txt"
chmod 000 "$folder/locked.txt"
if [ "$(id -u)" = 0 ]; then
  # root reads any file: a folder in its place cannot be opened either, with
  # a reason of its own.
  rm -f "$folder/locked.txt" && mkdir "$folder/locked.txt"
  sed -i 's/^Permission denied\.$/Is a directory./' "$work/why.txt"
  "$render" --text utf-8 why.txt "$work/why" >/dev/null
fi
wello=$prefix/libexec/wello/wello-open
start_wello "$folder/locked.txt"
expect_picture "$work/why/page-001.png" "a file that cannot be opened: a page in the window says why"
xdotool key Escape
wait_until 30 test -s "$work/status" && [ "$(cat "$work/status")" = 1 ] ||
  fail "the launcher's status for a file that cannot be opened: $(cat "$work/status" 2>/dev/null)"
grep -q "^wello: cannot open \"./locked.txt\": " "$work/stderr" || fail "wello's reason is not passed on: $(cat "$work/stderr")"
runtime_left_empty "a file that cannot be opened"
pass "the launcher ends with wello's status 1 and passes its lines on"

# The short word the launcher makes of a name, as the window's title shows
# it: blanks and tabs as _, a name cut to fit on a whole character with its
# extension kept, an option's name after ./; without a file, the sample.
umlauts=$(printf 'ü%.0s' $(seq 40))
for case in "tab and blank.txt:tab_and_blank.txt" "a	b.txt:a_b.txt" "--help:--help" \
  "$umlauts.txt:$(printf 'ü%.0s' $(seq 36)).txt" ":welcome.txt"; do
  name=${case%%:*}
  if [ -n "$name" ]; then
    make_lines 3 >"$folder/$name"
    start_wello "$folder/$name"
  else
    start_wello
  fi
  title=$(xdotool getwindowname "$window")
  [[ $title == *" - \"./${case#*:}\""* ]] || fail "'$name' is shown as \"$title\""
  xdotool key Escape
  expect_status 0 "'$name' is shown as ./${case#*:}"
  runtime_left_empty "'$name'"
done

# A setting wello does not take: the page says so, shown without the
# settings; the status is wello's.
WELLO_PACE=fast start_wello "$folder/$long"
title=$(xdotool getwindowname "$window")
[[ $title == *" - \"./WELLO-cannot-show.txt\""* ]] || fail "a bad setting: the window is titled \"$title\""
xdotool key Escape
wait_until 30 test -s "$work/status" && [ "$(cat "$work/status")" = 201 ] ||
  fail "the launcher's status for a bad setting: $(cat "$work/status" 2>/dev/null)"
runtime_left_empty "a bad setting"
pass "a bad setting: a page in the window, status 201"
