#!/usr/bin/env bash
# scripts/show from a checkout whose path is far longer than the 79
# characters that wello takes of a file name: with no display it still
# writes the sample's pages, for the sample and for a file named by a long
# path.
#   show_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
source "$source_dir/tests/support/real_parts.sh"
need_tools setsid
start_work

deep="$work/a-checkout-folder-whose-name-is-long/and-deeper-still-for-good-measure"
mkdir -p "$deep"
ln -s "$source_dir" "$deep/wello"
[ ${#deep} -gt 79 ] || fail "the checkout's path is only ${#deep} characters long"
expected="$work/expected"
# The reference is drawn from a copy with a short name: wello-render takes
# no more of the name than wello does.
cp "$source_dir/samples/welcome.txt" "$work/welcome.txt"
(cd "$work" && "$build/wello-render" welcome.txt "$expected" >/dev/null)
cp "$source_dir/samples/welcome.txt" "$deep/the-sample-again.txt"

# show_without_display NAME [FILE]
show_without_display() {
  local name=$1 status=0
  shift
  rm -rf "$work/pages"
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY WELLO_BUILD_DIR="$build" WELLO_PAGES_DIR=pages \
    setsid "$deep/wello/scripts/show" "$@" </dev/null >"$work/out" 2>&1) || status=$?
  [ "$status" = 0 ] || fail "$name: status $status: $(cat "$work/out")"
  cmp -s "$work/pages/page-001.png" "$expected/page-001.png" || fail "$name: the first page is not the sample's"
  pass "$name: the sample's pages"
}
show_without_display "the sample, from a deep checkout"
show_without_display "a file by a long path" "$deep/the-sample-again.txt"
