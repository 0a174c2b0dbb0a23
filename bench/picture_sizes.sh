#!/usr/bin/env bash
# The pictures' size and time beside the best general encoders, on the same
# pages in one run. For each page set (this README, a licence text, the
# sample, a dense page of generated prose):
#   - PNG: wello-render's bytes a page and png_encoders' microseconds a page,
#     beside optipng -o7 keeping the 8-bit palette (the goal: at most 1.2 x
#     its size), optipng -o7 free to choose, and zopflipng, all three given
#     the pages as 8-bit PNGs of the 256 PC colours (libpng's, as
#     wello-render wrote them before); png_encoders decodes every page again
#     and checks its indices;
#   - GIF: wello-render --animate's bytes and seconds for the set's first
#     three pages, beside gifsicle -O3 on the same animation (the goal: no
#     larger), ImageMagick's -layers Optimize and ffmpeg's
#     palettegen/paletteuse.
# With BASE (a commit), also the encoder and the whole run of the program at
# BASE, built alongside: microseconds a page and the run's seconds, by turns.
#   bench/picture_sizes.sh [BUILD_DIR] [BASE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
base=${2:-}
runs=3
core=${WELLO_BENCH_CORE:-1}
source "$root/bench/helpers.sh"
work=$(scratch_in_memory)
trap remove_work EXIT
for tool in optipng zopflipng gifsicle convert ffmpeg; do
  command -v "$tool" >/dev/null || { echo "picture_sizes: $tool is missing (scripts/install-packages --tests)"; exit 1; }
done
cmake --build "$build" -j"$(nproc)" --target wello-render png_encoders >/dev/null

make_text 23 >"$work/dense.txt"
licence=/usr/share/common-licenses/GPL-3
names=(README licence sample dense)
files=("$root/README.md" "$licence" "$root/samples/welcome.txt" "$work/dense.txt")

# bytes FILE...: their total size.
bytes() { stat -c %s "$@" | awk '{ s += $1 } END { print s }'; }
# seconds COMMAND...: the wall time of one run.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
# each COMMAND DIR SUFFIX: COMMAND (a shell command of $1, the page, and $2,
# its copy) for every page of DIR into DIR.SUFFIX, on all cores; their bytes.
each() {
  local command=$1 dir=$2 copies=$2.$3
  mkdir -p "$copies"
  find "$dir" -name '*.png' -printf '%f\n' |
    xargs -P "$(nproc)" -I{} sh -c "$command >/dev/null 2>&1" sh "$dir/{}" "$copies/{}"
  bytes "$copies"/*.png
}

# The encoder's microseconds a page, for each set, from png_encoders (its
# row of the 4-bit page deflate, or the earlier two-colour deflate's; the
# name takes 42 columns).
encoder_us() {  # PNG_ENCODERS
  taskset -c "$core" "$1" 9 "${files[@]}" | awk '
    /^[^ ].*: [0-9]+ pages$/ { set++ }
    /^(page deflate|two-colour deflate)/ { print set, substr($0, 43) + 0 }'
}
if [ -n "$base" ]; then
  checkout_at "$base" "$work/base"
  build_targets "$work/base" wello-render png_encoders
fi
# By turns with BASE's, and the median of the runs for each set.
for ((run = 0; run < runs; run++)); do
  encoder_us "$build/bench/png_encoders" >>"$work/us.now.runs"
  [ -z "$base" ] || encoder_us "$work/base/build/bench/png_encoders" >>"$work/us.base.runs"
done
for which in now base; do
  [ -f "$work/us.$which.runs" ] || continue
  for set in $(awk '{ print $1 }' "$work/us.$which.runs" | sort -un); do
    echo "$set $(awk -v s="$set" '$1 == s { print $2 }' "$work/us.$which.runs" | median)"
  done >"$work/us.$which"
done

echo "PNG, bytes a page (pages of each set; png_encoders on core $core, median of 9 rounds, then of $runs runs)"
printf '%-8s %6s %9s %8s %14s %9s %10s %12s\n' set pages wello us/page "optipng -o7 8b" ratio "optipng -o7" zopflipng
for i in "${!names[@]}"; do
  out=$work/png-${names[$i]}
  "$build/wello-render" "${files[$i]}" "$out" >/dev/null 2>&1
  pages=$(find "$out" -name 'page-*.png' | wc -l)
  wello=$(bytes "$out"/page-*.png)
  mkdir -p "$out.8bit"
  "$build/bench/png_encoders" --eight-bit "$out.8bit" "${files[$i]}"
  [ "$(find "$out.8bit" -name '*.png' | wc -l)" = "$pages" ] || { echo "picture_sizes: the page counts differ"; exit 1; }
  out=$out.8bit
  eight=$(each 'optipng -quiet -o7 -nb -nc -np -out "$2" "$1"' "$out" opt8)
  free=$(each 'optipng -quiet -o7 -out "$2" "$1"' "$out" opt)
  zopfli=$(each 'zopflipng -y "$1" "$2"' "$out" zopfli)
  # The set's line in png_encoders: its sets are the generated prose, then each file.
  us=$(awk -v s=$((i + 2)) '$1 == s { print $2 }' "$work/us.now")
  awk -v n="${names[$i]}" -v p="$pages" -v w="$wello" -v e="$eight" -v f="$free" -v z="$zopfli" -v us="$us" \
    'BEGIN { printf "%-8s %6d %9.0f %8.1f %14.0f %8.2fx %11.0f %12.0f  (goal: ratio <= 1.2)\n",
             n, p, w / p, us, e / p, w / e, f / p, z / p }'
done
if [ -n "$base" ]; then
  echo
  echo "the encoder against $base's, us a page on core $core (the goal: at most 1.5 x)"
  for i in "${!names[@]}"; do
    now=$(awk -v s=$((i + 2)) '$1 == s { print $2 }' "$work/us.now")
    before=$(awk -v s=$((i + 2)) '$1 == s { print $2 }' "$work/us.base")
    awk -v n="${names[$i]}" -v a="$now" -v b="$before" 'BEGIN { printf "%-8s %8.1f  before %8.1f  ratio %.2f\n", n, a, b, a / b }'
  done
  make_text $((2000 * 23)) >"$work/pages-2000.txt"
  for ((run = 0; run < runs; run++)); do
    seconds "$work/base/build/wello-render" "$work/pages-2000.txt" "$work/run" >>"$work/run.base"
    rm -rf "$work/run"
    seconds "$build/wello-render" "$work/pages-2000.txt" "$work/run" >>"$work/run.now"
    rm -rf "$work/run"
  done
  awk -v a="$(median <"$work/run.now")" -v b="$(median <"$work/run.base")" \
    'BEGIN { printf "whole run, 2,000 pages, all cores: %.3f s  before %.3f s  ratio %.2f (the goal: <= 1.0)\n", a, b, a / b }'
fi

echo
echo "GIF, bytes and seconds of the animation of the first three pages (--animate, pages held 1 s; wello's"
echo "seconds the median of 5 runs, by turns with BASE's where given)"
printf '%-8s %10s %7s %12s %7s %8s %14s %7s %12s %7s\n' set wello s "gifsicle -O3" s ratio "IM Optimize" s ffmpeg s
animate() {  # WELLO_RENDER GIF FILE: the run's seconds
  rm -rf "$work/gif-out"
  seconds "$1" --keys Space,Space,Esc --animate "$2" "$3" "$work/gif-out"
}
for i in "${!names[@]}"; do
  gif=$work/${names[$i]}.gif
  rm -f "$work/animate.now" "$work/animate.base"
  for ((run = 0; run < 5; run++)); do
    [ -z "$base" ] || animate "$work/base/build/wello-render" "$gif.base.gif" "${files[$i]}" >>"$work/animate.base"
    animate "$build/wello-render" "$gif" "${files[$i]}" >>"$work/animate.now"
  done
  took=$(median <"$work/animate.now")
  g=$(seconds gifsicle -O3 "$gif" -o "$gif.gifsicle.gif")
  m=$(seconds convert "$gif" -layers Optimize "$gif.im.gif")
  f=$(seconds ffmpeg -v error -y -i "$gif" -filter_complex '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse' \
    "$gif.ffmpeg.gif")
  awk -v n="${names[$i]}" -v w="$(bytes "$gif")" -v ws="$took" -v g="$(bytes "$gif.gifsicle.gif")" -v gs="$g" \
    -v m="$(bytes "$gif.im.gif")" -v ms="$m" -v f="$(bytes "$gif.ffmpeg.gif")" -v fs="$f" \
    'BEGIN { printf "%-8s %10d %7.3f %12d %7.2f %7.3fx %14d %7.2f %12d %7.2f  (goal: ratio <= 1.0)\n",
             n, w, ws, g, gs, w / g, m, ms, f, fs }'
  if [ -n "$base" ]; then
    awk -v n="${names[$i]}" -v b="$(bytes "$gif.base.gif")" -v bs="$(median <"$work/animate.base")" -v ws="$took" \
      'BEGIN { printf "%-8s %10d %7.3f  before; time ratio %.2f (the goal: <= 2.0)\n", "", b, bs, ws / bs }'
  fi
done
echo "  command: bench/picture_sizes.sh $*"
