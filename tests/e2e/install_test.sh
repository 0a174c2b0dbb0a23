#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs run from there, each
# manual page (compressed) reads with man -l without a warning, the font's
# licence and the sample are there, the Debian package holds the same files
# with the maintainer it is given and passes lintian, and every option and every WELLO_*
# setting that the programs read is described once in the manual page, and
# each setting has its row in the README's table of settings.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
source "$source_dir/tests/support/real_parts.sh"
need_tools man groff setsid cpack dpkg-deb xdotool
start_work
cd "$work"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in wello wello-render; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not installed into bin/"
done
"$prefix/bin/wello-render" --version | grep -Eq '^wello-render [0-9]+\.[0-9]+\.[0-9]+$' ||
  fail "the installed wello-render does not run"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY setsid "$prefix/bin/wello" </dev/null 2>"$work/usage" || status=$?
[ "$status" = 1 ] && grep -q '^    Syntax:' "$work/usage" || fail "the installed wello: status $status, $(cat "$work/usage")"
pass "wello and wello-render run from the prefix"

# The installed wello finds its window module in the prefix.
[ -f "$prefix/lib/wello/wello-window.so" ] || fail "the window module is not installed into lib/wello/"
start_x_server 800x600
make_lines 30 >"$work/lines.txt"
wello=$prefix/bin/wello
start_wello lines.txt
grep -q "$prefix/lib/wello/wello-window.so" "/proc/$(cat "$work/pid")/maps" ||
  fail "the installed wello's window does not come from $prefix/lib/wello/wello-window.so"
xdotool key Escape
expect_status 0 "the installed wello shows its window, with the module from the prefix"

# An installed wello never loads a module from beside itself: a file there
# that is no module changes nothing.
printf 'no module\n' >"$prefix/bin/wello-window.so"
start_wello lines.txt
grep -q "$prefix/lib/wello/wello-window.so" "/proc/$(cat "$work/pid")/maps" ||
  fail "with a file beside it, the installed wello's window does not come from lib/wello/"
xdotool key Escape
expect_status 0 "a wello-window.so beside the installed wello is not loaded"
rm "$prefix/bin/wello-window.so"

# expect_refused WELLO PATTERN WHAT: WELLO asked for a window ends with the
# no-display status and one line matching PATTERN.
expect_refused() {
  local status=0
  WELLO_DISPLAY=window setsid "$1" lines.txt </dev/null >/dev/null 2>"$work/refused" || status=$?
  [ "$status" = 200 ] && [ "$(wc -l <"$work/refused")" = 1 ] && grep -Eq "$2" "$work/refused" ||
    fail "$3: status $status, $(cat "$work/refused")"
  pass "$3: $(cat "$work/refused")"
}
# A copy in a folder that anyone may write, beside another's file of the
# module's name, looks for the module in the library folder beside that
# folder only.
shared=$(realpath "$work")/shared
mkdir -m 1777 "$shared"
cp "$prefix/bin/wello" "$shared/wello"
printf 'no module\n' >"$shared/wello-window.so"
[ "$(id -u)" != 0 ] || chown 65534:65534 "$shared/wello-window.so"
expect_refused "$shared/wello" "^wello: cannot load the window display: $(realpath "$work")/lib/wello/wello-window.so: No such file or directory\$" \
  "a copy of the installed wello beside another file of the module's name"
# A library folder that others may write is refused, and so is a module.
library=$(realpath "$prefix/lib/wello")
chmod g+w "$library"
expect_refused "$wello" "^wello: will not load the window display: $library may be written by others than its owner\$" \
  "a library folder its group may write"
chmod g-w "$library"
chmod o+w "$library/wello-window.so"
expect_refused "$wello" "^wello: will not load the window display: $library/wello-window.so may be written by others than its owner\$" \
  "a module anyone may write"
chmod o-w "$library/wello-window.so"

for page in wello wello-render; do
  manual="$prefix/share/man/man1/$page.1.gz"
  [ -f "$manual" ] && gzip -t "$manual" || fail "$page.1.gz is not installed into share/man/man1/"
  MANWIDTH=80 man --warnings -l "$manual" >"$work/$page.txt" 2>"$work/$page.warnings" ||
    fail "man -l $page.1 failed: $(cat "$work/$page.warnings")"
  [ ! -s "$work/$page.warnings" ] || fail "man -l $page.1 warns: $(cat "$work/$page.warnings")"
  for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES; do
    grep -q "^$section" "$work/$page.txt" || fail "$page.1 has no $section section"
  done
  pass "man -l $page.1"
done
# A command with quotes in an example keeps them, so that it can be copied.
grep -qF 'cd "My Documents" && wello letter.txt' "$work/wello.txt" ||
  fail "wello.1's example of a folder with blanks lost its quotes: $(grep 'My Documents' "$work/wello.txt")"
pass "wello.1's examples keep their quotes"

# The compiled-in font's licence, and the sample to try.
doc=$prefix/share/doc/wello
grep -q "^SIL OPEN FONT LICENSE Version 1.1" "$doc/copyright" && grep -q 'Reserved Font Name "Terminus Font"' "$doc/copyright" ||
  fail "share/doc/wello/copyright does not hold the Terminus Font's licence: $(head -20 "$doc/copyright" 2>&1)"
cmp -s "$doc/examples/welcome.txt" "$source_dir/samples/welcome.txt" || fail "the sample is not in share/doc/wello/examples/"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/wello-render" prefix/share/doc/wello/examples/welcome.txt "$work/sample-pages" ||
  fail "the installed sample does not render"
pass "share/doc/wello holds the font's licence and the sample"

# The Debian package holds the same files, with the maintainer it is given.
maintainer="Ada Example <ada@example.org>"
(cd "$build" && cpack -G DEB -B "$work/package" -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=$maintainer" >/dev/null 2>&1) ||
  fail "cpack could not make the package"
dpkg-deb -c "$work"/package/wello_*.deb | grep -oE '\./usr/[^ ]+[^/]$' | sort >"$work/package.list"
printf '%s\n' ./usr/bin/wello ./usr/bin/wello-render ./usr/lib/wello/wello-window.so \
  ./usr/share/man/man1/wello-render.1.gz ./usr/share/man/man1/wello.1.gz ./usr/share/doc/wello/copyright \
  ./usr/share/doc/wello/changelog.gz ./usr/share/doc/wello/examples/welcome.txt ./usr/libexec/wello/wello-open \
  ./usr/share/applications/wello.desktop ./usr/share/icons/hicolor/scalable/apps/wello.svg \
  ./usr/share/metainfo/localhost.wello.viewer.metainfo.xml | sort | cmp -s - "$work/package.list" ||
  fail "the package holds: $(cat "$work/package.list")"
deb=$(echo "$work"/package/wello_*.deb)
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
  fail "the package's maintainer is $(dpkg-deb -f "$deb" Maintainer)"
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/wello/changelog.gz | gzip -dc)
grep -q "^wello ($("$prefix/bin/wello-render" --version | cut -d' ' -f2)) " <<<"$changelog" &&
  grep -qF " -- $maintainer  " <<<"$changelog" || fail "the package's changelog: $changelog"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/wello.desktop | grep -qx 'Exec=/usr/libexec/wello/wello-open %f' ||
  fail "the package's desktop entry does not run the launcher in /usr"
pass "the Debian package holds the programs, the window module, their compressed manual pages, the licence, the changelog, the sample and the desktop entry with its launcher, icon and metadata"
# The package passes Debian's own checks: no error and no warning. No
# maintainer script is left to run (CPack's ldconfig calls are not needed).
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'post|pre' && fail "the package has maintainer scripts"
if command -v lintian >/dev/null; then
  lintian --no-cfg "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
  ! grep -E '^[EW]: ' "$work/lintian" || fail "lintian finds faults in the package: $(cat "$work/lintian")"
  pass "lintian reports no error and no warning on the package"
else
  echo "# lintian is not installed: the package is not checked by it (scripts/install-packages --tests)"
fi

# Every option in wello-render's usage is described once in its manual page.
for option in $("$prefix/bin/wello-render" --help | grep -oE '^  --[a-z0-9-]+'); do
  count=$(sed -n '/^OPTIONS/,/^EXIT STATUS/p' "$work/wello-render.txt" | grep -Ec "^ +$option\b" || true)
  [ "$count" = 1 ] || fail "wello-render.1 describes $option $count times"
done
pass "wello-render.1 describes every option of wello-render --help once"

grep -q '^ENVIRONMENT' "$work/wello.txt" || fail "wello.1 has no ENVIRONMENT section"

# The settings the programs read: the rows of the table in settings.cpp.
settings=$(grep -hoE '^ +\{"WELLO_[A-Z_]+"' "$source_dir/platform/host/settings.cpp" | grep -oE 'WELLO_[A-Z_]+' | sort -u)
[ -n "$settings" ] || fail "no setting found in the sources"
for setting in $settings; do
  count=$(sed -n '/^ENVIRONMENT/,/^EXIT STATUS/p' "$work/wello.txt" | grep -Ec "^ +$setting\b" || true)
  [ "$count" = 1 ] || fail "wello.1 describes $setting $count times"
  grep -Eq "^\| \`$setting\` \|" "$source_dir/README.md" || fail "the README's table of settings has no row for $setting"
done
pass "every setting read has its row in wello.1 and the README:" $settings
