#!/usr/bin/env bash
# A copy of wello, as installed, finds in its library folder a library that
# another user planted there under the window module's name: by a symbolic
# link of theirs, or as a file in a folder where anyone may add names. wello
# refuses it, and the library's start-up code never runs. Where no one else
# could have put it, the same library is loaded: its start-up code runs.
#   window_module_planted_test.sh WELLO MODULE_DIR_FROM_PROGRAM PLANTED_LIBRARY
set -euo pipefail
wello=$1
module_dir=$2
planted=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools setsid
# Only root can make a link that belongs to another user.
[ "$(id -u)" = 0 ] || { echo "skipped: giving a link to another user needs root"; exit 77; }
start_work
cd "$work"
# Folders made here are written by their owner alone, whatever the caller's
# umask.
umask 022
make_lines 30 >lines.txt
another=65534
# wello's copy, in folders only root may write; the library to plant lies in
# one of them, where no other user could have put it.
prefix=$(realpath "$work")/prefix
mkdir -p "$prefix/bin" "$prefix/own"
cp "$wello" "$prefix/bin/wello"
cp "$planted" "$prefix/own/planted.so"
library=$(realpath -m "$prefix/bin/$module_dir")

# try LAYOUT EXPECTED WHAT: makes the library folder as LAYOUT says, runs
# wello asked for a window (no window system needs to answer: the module is
# loaded first) and expects its standard error to be EXPECTED, whole.
try() {
  rm -rf "$library"
  mkdir -p "$library"
  case $1 in
    sticky-others-link | open-others-link | own-root-link)
      [ "$1" = open-others-link ] && chmod 777 "$library" || chmod 1777 "$library"
      ln -s "$prefix/own/planted.so" "$library/wello-window.so"
      [ "$1" = own-root-link ] || chown -h "$another:$another" "$library/wello-window.so"
      ;;
    sticky-root-file) chmod 1777 "$library" && cp "$prefix/own/planted.so" "$library/wello-window.so" ;;
    root-file) chmod 755 "$library" && cp "$prefix/own/planted.so" "$library/wello-window.so" ;;
  esac
  local status=0
  DISPLAY=:wello-none WELLO_DISPLAY=window setsid "$prefix/bin/wello" lines.txt \
    </dev/null >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" = 200 ] && [ "$(cat "$work/stderr")" = "$2" ] ||
    fail "$3: status $status, standard error: $(cat "$work/stderr")"
  pass "$3: $(paste -sd ' ' "$work/stderr")"
}

ran='planted library: its start-up code ran'
no_maker="wello: cannot load the window display: $library/wello-window.so: undefined symbol: WelloMakeWindowDisplay"
others_link="wello: will not load the window display: $library/wello-window.so, a symbolic link, belongs to user $another, neither root nor the user running wello"
try sticky-others-link "$others_link" "another's link in a sticky library folder that anyone may add to"
try open-others-link "wello: will not load the window display: $library may be written by others than its owner" \
  "another's link in a library folder that anyone may write"
try sticky-root-file "wello: will not load the window display: $library may be written by others than its owner" \
  "a library of root's in a sticky library folder that anyone may add to"
# The same library where only root could have put it is loaded: the
# refusals above are not for want of loading it.
try own-root-link "$ran"$'\n'"$no_maker" "root's link in a sticky library folder, to a library of root's"
try root-file "$ran"$'\n'"$no_maker" "a library of root's in root's library folder"
