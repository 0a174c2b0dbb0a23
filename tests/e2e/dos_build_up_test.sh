#!/usr/bin/env bash
# The page building up in DOSBox at a fixed pace (cycles=fixed 3000, well
# below what a 386 did): part-way through, the picture holds some of the
# page's pixels and no others, and the page then completes, equal pixel for
# pixel to wello-render's.
#   dos_build_up_test.sh WELLO.COM STATE.COM WELLO-RENDER
set -euo pipefail
dos_wello=$1
dos_state=$2
render=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/real_parts.sh"
need_tools dosbox xdotool xwd convert compare identify

start_work
cd "$work"
start_x_server 1024x768
drive=$work/c
dos_drive "$drive"
awk 'BEGIN { for (i = 0; i < 1840; i++) printf "%c", 33 + i % 94 }' >"$drive/PAGE.TXT"
"$render" --keys Esc c/PAGE.TXT "$work/render" >/dev/null
page=$work/render/page-001.png

# The lit pixels as white on black, the scratch cell in the top-left corner
# (where each glyph is drawn before it is plotted) left out.
lit_pixels() {
  convert "$1" -fill white +opaque black -fill black -draw 'rectangle 0,0 8,14' "$2"
}
count_lit() { convert "$1" -format '%[fx:round(mean*w*h)]' info:; }
lit_pixels "$page" "$work/page-lit.png"
page_lit=$(count_lit "$work/page-lit.png")

# In the graphics mode (the window 640 x 350), some pixels lit.
shows_some_of_the_page() {
  window_shot "$window" "$work/part.png" || return 1
  [ "$(identify -format '%wx%h' "$work/part.png")" = 640x350 ] || return 1
  lit_pixels "$work/part.png" "$work/part-lit.png"
  [ "$(count_lit "$work/part-lit.png")" -gt 0 ]
}

start_dosbox -c "fixed 3000" "$drive" "WELLO PAGE.TXT"
wait_until 60 shows_some_of_the_page || fail "the page did not start in a minute"
part_lit=$(count_lit "$work/part-lit.png")
# Pixels in both: the part's own, when it holds no pixel the page lacks.
convert "$work/part-lit.png" "$work/page-lit.png" -compose darken -composite "$work/both.png"
[ "$(compare -metric AE "$work/both.png" "$work/part-lit.png" null: 2>&1)" = 0 ] ||
  fail "part-way through, the picture holds pixels that the page has not"
[ "$part_lit" -lt "$page_lit" ] || fail "the page was whole when first seen: $part_lit of its $page_lit pixels"
pass "part-way through: $part_lit of the page's $page_lit pixels, and no others"
expect_dos_picture "$page" "the page built up to the end"
dos_key Escape
expect_dos_end "$drive" 0 3 "Esc on the built page"
