#!/usr/bin/env bash
# The pictures' size and time beside the best general encoders, on a corpus
# made of this machine's texts (bench/helpers.sh, make_corpus: licences,
# manual pages and C++ sources, each with LF and with CR LF line ends,
# reflowed and not):
#   - PNG: wello-render's bytes for every page, beside optipng -o7 given
#     the same pages and held to their bit depth, colour type and palette
#     (-nb -nc -np), free to choose its filters and deflate settings (the
#     goal: at most 1.1 x its bytes on the whole corpus and 1.25 x on every
#     page), and zopflipng free to choose everything; the worst pages by
#     ratio;
#   - the encoder's microseconds a page from png_encoders (which decodes
#     every picture again and checks its indices) on one file of each kind,
#     by turns with BASE's where given (the goal: at most 1.5 x);
#   - GIF: wello-render --animate's bytes for the first three pages of each
#     file, beside gifsicle -O3 on the same animation (the goal: no larger).
# With BASE (a commit), also the program at BASE, built alongside.
#   bench/picture_sizes.sh [BUILD_DIR] [BASE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
base=${2:-}
runs=3
core=${WELLO_BENCH_CORE:-1}
jobs=${WELLO_BENCH_JOBS:-$(nproc)}
source "$root/bench/helpers.sh"
work=$(scratch_in_memory)
trap remove_work EXIT
for tool in optipng zopflipng gifsicle; do
  command -v "$tool" >/dev/null || { echo "picture_sizes: $tool is missing (scripts/install-packages --tests)"; exit 1; }
done
cmake --build "$build" -j"$(nproc)" --target wello-render png_encoders >/dev/null

make_corpus "$work/corpus"
# bytes FILE...: their total size.
bytes() { stat -c %s "$@" | awk '{ s += $1 } END { print s }'; }

# Every page of every file, and the optimisers' copies of each, side by side
# in sizes.txt: file/page, wello, optipng, zopflipng.
for file in "$work"/corpus/*; do
  "$build/wello-render" "$file" "$work/png/$(basename "$file")" >/dev/null 2>&1
done
find "$work/png" -name 'page-*.png' | sort >"$work/pages.txt"
optimise() {  # PAGE: its optipng and zopflipng copies beside it
  optipng -quiet -o7 -nb -nc -np -out "$1.optipng" "$1" >/dev/null 2>&1
  zopflipng -y "$1" "$1.zopflipng" >/dev/null 2>&1
}
export -f optimise
xargs -P "$jobs" -I{} bash -c 'optimise {}' <"$work/pages.txt"
while read -r page; do
  echo "${page#"$work/png/"} $(bytes "$page") $(bytes "$page.optipng") $(bytes "$page.zopflipng")"
done <"$work/pages.txt" >"$work/sizes.txt"

echo "PNG: $(wc -l <"$work/sizes.txt") pages of $(ls "$work/corpus" | wc -l) files (optipng -o7 -nb -nc -np, zopflipng; $jobs jobs)"
printf '  %-26s %6s %10s %12s %7s %11s %7s\n' kind pages wello "optipng -o7" ratio zopflipng ratio
awk '{ kind = $1; sub(/-.*/, "", kind); form = $1; sub(/\/.*/, "", form)
       if (match(form, /(flow\.)?(cr)?lf$/)) form = substr(form, RSTART)
       split(kind " " form " all", names, " ")
       for (i = 1; i <= 3; ++i) { name = names[i]; n[name]++; w[name] += $2; o[name] += $3; z[name] += $4 }
       if ($2 / $3 > worst) { worst = $2 / $3; worstPage = $1 } }
     END {
       split("licence man cpp lf crlf flow.lf flow.crlf all", order, " ")
       for (i = 1; i in order; ++i) { name = order[i]; if (!(name in n)) continue
         printf "  %-26s %6d %10d %12d %6.3fx %11d %6.3fx\n", name, n[name], w[name], o[name], w[name] / o[name], z[name], w[name] / z[name] }
       printf "  the worst page: %s, %.3fx optipng -o7 (goals: all <= 1.1x, every page <= 1.25x)\n", worstPage, worst
     }' "$work/sizes.txt"
echo "  the five worst pages against optipng -o7:"
awk '{ printf "    %-44s %7d %7d %6.3fx\n", $1, $2, $3, $2 / $3 }' "$work/sizes.txt" | sort -k4 -g -r | sed -n 1,5p

# The encoder's time: one file of each kind and line end, in png_encoders'
# row of wello-render's own encoder (the name takes 42 columns).
timed=()
for name in licence-GPL-2 man-grep cpp-stl_algo; do
  for form in lf crlf flow.crlf; do
    [ -f "$work/corpus/$name.$form" ] && timed+=("$work/corpus/$name.$form")
  done
done
encoder_us() {  # PNG_ENCODERS: the set's number and its microseconds a page
  taskset -c "$core" "$1" 9 "${timed[@]}" | awk '
    /^[^ ].*: [0-9]+ pages$/ { set++ }
    /^(page deflate|two-colour deflate)/ { print set, substr($0, 43) + 0 }'
}
if [ -n "$base" ]; then
  checkout_at "$base" "$work/base"
  build_targets "$work/base" wello-render png_encoders
fi
for ((run = 0; run < runs; run++)); do
  encoder_us "$build/bench/png_encoders" >>"$work/us.now.runs"
  [ -z "$base" ] || encoder_us "$work/base/build/bench/png_encoders" >>"$work/us.base.runs"
done
echo
echo "the encoder, us a page on core $core (png_encoders, median of 9 rounds, then of $runs runs${base:+, by turns with $base})"
for ((i = 0; i < ${#timed[@]}; i++)); do
  set=$((i + 2))  # png_encoders' first set is its own prose
  now=$(awk -v s=$set '$1 == s { print $2 }' "$work/us.now.runs" | median)
  if [ -n "$base" ]; then
    before=$(awk -v s=$set '$1 == s { print $2 }' "$work/us.base.runs" | median)
    awk -v n="$(basename "${timed[$i]}")" -v a="$now" -v b="$before" \
      'BEGIN { printf "  %-26s %8.1f  before %8.1f  %.2fx (the goal: <= 1.5x)\n", n, a, b, a / b }'
  else
    printf '  %-26s %8.1f\n' "$(basename "${timed[$i]}")" "$now"
  fi
done

echo
echo "GIF: the first three pages of each file (--animate, pages held 1 s), against gifsicle -O3"
for file in "$work"/corpus/*; do
  gif=$work/gif/$(basename "$file").gif
  mkdir -p "$work/gif"
  rm -rf "$work/gif-out"
  "$build/wello-render" --keys Space,Space,Esc --animate "$gif" "$file" "$work/gif-out" >/dev/null 2>&1
  gifsicle -O3 "$gif" -o "$gif.gifsicle"
  echo "$(basename "$file") $(bytes "$gif") $(bytes "$gif.gifsicle")"
done >"$work/gifs.txt"
awk '{ w += $2; g += $3; if ($2 / $3 > worst) { worst = $2 / $3; name = $1 } }
     END { printf "  %d files: wello %d bytes, gifsicle -O3 %d, %.3fx; the worst file %s, %.3fx (the goal: <= 1.0x)\n",
                  NR, w, g, w / g, name, worst }' "$work/gifs.txt"
echo "  command: bench/picture_sizes.sh $* (load average $(cut -d' ' -f1-3 /proc/loadavg))"
