#!/usr/bin/env bash
# Runs two builds of wello-render on the same cases and compares all that
# each run leaves: its pictures, screen.txt, the animated GIF, standard
# output, standard error and the exit status, byte for byte.
#   bench/same_renders.sh BASELINE_WELLO_RENDER CHANGED_WELLO_RENDER [EXTRA_OPTION...]
# EXTRA_OPTION... are given to the changed build's runs alone (--ink green,
# say, which must change nothing). Ends 0 when every case is alike, 1 when
# any differs (each is named), 2 on a bad command line.
set -uo pipefail

if [[ $# -lt 2 || ! -x $1 || ! -x $2 ]]; then
  echo "usage: $0 BASELINE_WELLO_RENDER CHANGED_WELLO_RENDER [EXTRA_OPTION...]" >&2
  exit 2
fi
baseline=$(realpath "$1")
changed=$(realpath "$2")
shift 2
extra=("$@")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files viewed: the sample, prose with tabs and long lines, every byte,
# UTF-8 text, an empty file, a file ending in byte 26, and one of many pages.
mkdir -p "$work/in"
cp "$here/samples/welcome.txt" "$work/in/welcome.txt"
printf 'Zeile eins\tmit Tab\r\nZeile zwei %s\r\n' "$(printf 'x%.0s' {1..120})" >"$work/in/lines.txt"
for ((b = 0; b < 256; ++b)); do printf "\\x$(printf %02x "$b")"; done >"$work/in/bytes.bin"
printf 'Grüße aus Köln – „Anführung“ und ½ €\n' >"$work/in/utf8.txt"
: >"$work/in/empty.txt"
printf 'vor dem Ende\x1anicht mehr' >"$work/in/eof.txt"
for ((i = 0; i < 120; ++i)); do echo "Zeile $i: $(printf 'wellig %.0s' {1..9})"; done >"$work/in/long.txt"
# The screen's commands (bell, backspace, carriage return, line feed, tab),
# lines that wrap at column 80 and one that fills it exactly, and a folder.
printf 'bell\a back\b\bspace\rreturn\nfeed\n\ttab' >"$work/in/commands.txt"
printf '%0200d\n%080d%0165d' 0 0 0 >"$work/in/wrap.txt"
mkdir -p "$work/in/folder"

# One case a line: a name, then wello-render's arguments (FILE last; OUTDIR
# is added).
cases=(
  "welcome welcome.txt"
  "lines lines.txt"
  "bytes bytes.bin"
  "utf8-dos utf8.txt"
  "utf8 --text utf-8 utf8.txt"
  "utf8-auto --text auto utf8.txt"
  "empty empty.txt"
  "eof eof.txt"
  "long --keys Space,Space,Space,Esc long.txt"
  "aspect --aspect 4:3 welcome.txt"
  "overscan --overscan lines.txt"
  "overscan-aspect --overscan --aspect 4:3 long.txt"
  "one-job --jobs 1 --keys Esc long.txt"
  "missing does-not-exist.txt"
  "no-file"
  "bad-option --no-such-option welcome.txt"
  "animate --animate @GIF --hold 0.5 welcome.txt"
  "animate-overscan --animate @GIF --overscan --aspect 4:3 --pace 20 lines.txt"
  "animate-keys --animate @GIF --keys Space@40,Esc@2000ms long.txt"
  "animate-bytes --animate @GIF --pace 50 bytes.bin"
  "animate-hold0 --animate @GIF --hold 0 --keys Space,Space,Esc long.txt"
  "animate-aspect --animate @GIF --aspect 4:3 --pace 30 utf8.txt"
  "animate-overscan-pages --animate @GIF --overscan --hold 2.5 --keys Space,Space,Space,Esc long.txt"
  "animate-instant --animate @GIF --pace instant --keys Space,Space,Space,Esc long.txt"
  "commands commands.txt"
  "wrap wrap.txt"
  "break --keys Break long.txt"
  "break-at-read --keys Break@100 long.txt"
  "period-pace --pace period --keys Space@1500ms long.txt"
  "usage-question /?"
  "folder folder"
)

# Runs one build on one case into its own folder: out/ (the pictures and
# screen.txt), anim.gif, stdout, stderr, status.
run() {
  local program=$1 into=$2
  shift 2
  mkdir -p "$into/out"
  local args=()
  for word in "$@"; do args+=("${word//@GIF/$into/anim.gif}"); done
  local file=()
  if [[ ${#args[@]} -gt 0 && ${args[-1]} != --* ]]; then
    file=("${args[-1]}")
    unset 'args[-1]'
  fi
  (cd "$work/in" && "$program" "${args[@]}" "${file[@]}" "$into/out" >"$into/stdout" 2>"$into/stderr")
  echo $? >"$into/status"
  # The folders' and the programs' names differ between the two runs; the
  # messages name them.
  sed -i -e "s|$into|RUN|g" -e "s|$program|WELLO_RENDER|g" "$into/stdout" "$into/stderr"
}

differing=0
for line in "${cases[@]}"; do
  read -r -a words <<<"$line"
  name=${words[0]}
  arguments=("${words[@]:1}")
  run "$baseline" "$work/a/$name" "${arguments[@]}"
  if [[ ${#arguments[@]} -gt 0 ]]; then
    run "$changed" "$work/b/$name" "${extra[@]}" "${arguments[@]}"
  else
    run "$changed" "$work/b/$name" "${extra[@]}"
  fi
  if diff -r "$work/a/$name" "$work/b/$name" >/dev/null; then
    echo "same       $name ($(ls "$work/a/$name/out" | wc -l) files, status $(cat "$work/a/$name/status"))"
  else
    echo "DIFFERENT  $name"
    diff -r "$work/a/$name" "$work/b/$name" | head -5
    differing=1
  fi
done
exit $differing
