# Shell functions that the whole-run benchmarks share; sourced, not run.
# They expect $root (the checkout), $work (a scratch folder) and $runs (runs
# of each figure).

# scratch_in_memory: a new scratch folder, in memory where there is a tmpfs,
# so that the disk's write-back does not blur the figures; the pictures are
# written as files all the same.
scratch_in_memory() {
  local shm=/dev/shm
  [ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
  mktemp -d -p "$shm"
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# once PIN PROGRAM ARGS...: the wall time of one run, in seconds ("" PIN:
# any core). The run's output folder, $work/out, is removed first.
once() {
  local pin=$1 start end
  shift
  local pinned=()
  [ -z "$pin" ] || pinned=(taskset -c "$pin")
  rm -rf "$work/out"
  start=$(date +%s.%N)
  "${pinned[@]}" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# pair PIN "BASELINE ARGS" "PROGRAM ARGS": the median times of both, their
# runs taken by turns so that both see the same load on a shared machine.
pair() {
  local pin=$1 i
  local -a baseline=($2) program=($3)
  for ((i = 0; i < runs; ++i)); do
    once "$pin" "${baseline[@]}" >>"$work/baseline.times"
    once "$pin" "${program[@]}" >>"$work/program.times"
  done
  echo "$(median <"$work/baseline.times") $(median <"$work/program.times")"
  rm -f "$work/baseline.times" "$work/program.times"
}

# make_text LINES: prose of 78-character lines, each filling a row, then
# CR LF (the LF opens the next row): 23 lines to a page.
make_text() {
  awk -v lines="$1" 'BEGIN {
    text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!"
    for (i = 1; i <= lines; ++i) printf "%06d %s\r\n", i, substr(text, 1, 71)
  }'
}

# checkout_at COMMIT DIR: the program at COMMIT in a worktree at DIR, for a
# baseline built alongside.
checkouts=()
checkout_at() {
  git -C "$root" worktree add --detach "$2" "$1" >/dev/null 2>&1
  checkouts+=("$2")
}

# remove_work: the worktrees and $work taken away again; for the EXIT trap.
remove_work() {
  local checkout
  for checkout in "${checkouts[@]}"; do git -C "$root" worktree remove --force "$checkout" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}

# build_targets SOURCE_DIR TARGET...: builds them into SOURCE_DIR/build as
# scripts/build does, without the tests.
build_targets() {
  local source=$1
  shift
  cmake -S "$source" -B "$source/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWELLO_TESTS=OFF >/dev/null
  cmake --build "$source/build" -j"$(nproc)" --target "$@" >/dev/null
}

# make_corpus DIR: texts from this machine that no encoder here was tuned
# on, each in four forms (as it is with LF line ends, with CR LF, and
# reflowed to 78 columns with each), into DIR: the licences, manual pages
# rendered to text and C++ sources (their first 230 lines, ten pages).
make_corpus() {
  local dir=$1 name file page
  mkdir -p "$dir/source"
  for name in Apache-2.0 Artistic BSD GPL-2 LGPL-2.1 MPL-2.0; do
    file=/usr/share/common-licenses/$name
    [ -f "$file" ] && cp "$file" "$dir/source/licence-$name"
  done
  for page in ls grep tar; do
    MANWIDTH=80 man -E ascii -P cat "$page" 2>/dev/null | col -bx >"$dir/source/man-$page" || true
    [ -s "$dir/source/man-$page" ] || rm -f "$dir/source/man-$page"
  done
  for file in /usr/include/c++/*/bits/stl_vector.h /usr/include/c++/*/bits/stl_algo.h \
    /usr/include/c++/*/bits/shared_ptr_base.h; do
    [ -f "$file" ] && head -n 230 "$file" >"$dir/source/cpp-$(basename "$file" .h)"
  done
  for file in "$dir"/source/*; do
    name=$(basename "$file")
    sed 's/\r$//' "$file" >"$dir/$name.lf"
    sed 's/\r$//; s/$/\r/' "$file" >"$dir/$name.crlf"
    sed 's/\r$//' "$file" | fmt -w 78 >"$dir/$name.flow.lf"
    sed 's/\r$//' "$file" | fmt -w 78 | sed 's/$/\r/' >"$dir/$name.flow.crlf"
  done
  rm -rf "$dir/source"
}
