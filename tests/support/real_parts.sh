# shellcheck shell=bash
# Shell functions for the tests and benchmarks that drive wello with real
# parts: a polling wait, a check that the tools are there, a private X server
# (Xvfb) with a window manager (openbox), a private tmux server, the text
# fixture, and wello started in a window or in a tmux pane with its status
# expected. They keep their files in $work; start_work makes it and has
# everything they started ended when the script ends.
#
# A test works in $work (cd "$work" after start_work) and names the files it
# gives wello and wello-render relative to it: wello takes no more than the
# first 79 characters of a name, and $work's own path is as long as $TMPDIR
# makes it.

# wello draws at the old machine's pace unless told otherwise; the scripts
# want the whole page at once, except where they look at the pace itself.
export WELLO_PACE=instant

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

pass() { echo "ok - $*"; }

# The window pictures are compared exactly against each picture pixel
# sampled under the window pixel's centre, which is what WELLO_SCALE=nearest
# shows; the default sharp scale has a test of its own.
export WELLO_SCALE=nearest

# wello's window is titled after its file: "WELLO - FILE".
wello_window='^WELLO - '

# Fails when a tool is missing: these tests are never skipped.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-packages --tests)"
  done
}

# start_work: a fresh $work, and end_real_parts when the script ends (a
# script with more to end calls end_real_parts from its own trap).
start_work() {
  work=$(mktemp -d)
  started_pids=()
  trap end_real_parts EXIT
  # A signal that ends the script ends it through the EXIT trap.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# end_at_exit PID...: processes that end_real_parts ends too.
end_at_exit() { started_pids+=("$@"); }

# end_process PID: ends it, and waits up to 10 s for it to be gone before
# killing it outright, so that nothing it holds (the test's output, which
# ctest reads to its end) outlives the script.
end_process() {
  kill "$1" 2>/dev/null || return 0
  local deadline=$((SECONDS + 10))
  while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
  kill -KILL "$1" 2>/dev/null || true
}

# Ends what these functions started (wello, tmux, xterm, the X server) and
# removes $work. Each step runs whatever the one before it did: a failure
# here must not leave the X server running.
end_real_parts() {
  set +e
  # wello runs in a session of its own: its process group is its pid.
  if [ -s "$work/pid" ]; then
    kill -- "-$(cat "$work/pid")" 2>/dev/null || kill "$(cat "$work/pid")" 2>/dev/null
  fi
  local pid
  for pid in "${started_pids[@]}"; do end_process "$pid"; done
  stop_tmux
  stop_dosbox
  stop_x_server
  rm -rf "$work"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# false when the time runs out first.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# start_vt340_xterm TITLE COLUMNSxROWS COMMAND...: xterm started as a VT340
# with 256 colour registers, so that it draws sixel, running COMMAND at the
# screen's top left; sets xterm_pid and window (focused). Its title is TITLE
# and a number of its own (until the program in it sets another); it is
# ended with the script. Its messages go to $work/xterm.log.
start_vt340_xterm() {
  local title="$1 $((++xterms_started))" size=$2
  shift 2
  xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
    -geometry "$size+0+0" -bg '#303030' -fg white -title "$title" -e "$@" >"$work/xterm.log" 2>&1 &
  xterm_pid=$!
  end_at_exit "$xterm_pid"
  # Found by its process: the program in it may retitle it at once.
  window=$(find_window --pid "$xterm_pid") || fail "$title: no xterm window appeared: $(cat "$work/xterm.log")"
  focus_window "$window" || fail "$title: the xterm did not get the keyboard focus"
}
xterms_started=0

# find_window SEARCH...: the first visible window that `xdotool search`
# finds with SEARCH (--name PATTERN, --pid PID), within 30 s. xdotool fails
# on a window destroyed while it looks (BadWindow), which is only a reason
# to look again.
find_window() {
  local found deadline=$((SECONDS + 30))
  while :; do
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) || true
    [ -z "$found" ] || { echo "$found"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# window_named PATTERN: true while a window whose name matches exists.
window_named() { [ -n "$(xdotool search --name "$1" 2>/dev/null || true)" ]; }

# focus_window WINDOW: raises it and gives it the keyboard focus, asked again
# until the X server says it has it (a window manager busy with a new window
# may not act on the first request).
focus_window() {
  has_focus() {
    xdotool windowactivate "$1" 2>/dev/null
    xdotool windowfocus "$1" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
  }
  wait_until 30 has_focus "$1"
}

# start_x_server WIDTHxHEIGHT: an X server on a free display number with a
# window manager on it; sets DISPLAY. stop_x_server ends both. The server
# does not reset when its last client leaves (-noreset): a probe that came
# and went before the window manager connected would take the display away
# from under it. It returns once the window manager has mapped a window of
# its own, as wello's will be: openbox answers wmctrl some 30 ms before it
# manages windows, and one mapped in between stays unmapped. The theme it
# names on the root window (_OB_THEME) is the last thing it sets as it
# starts; a probe that is lost all the same is given a few seconds only, and
# another one tried.
start_x_server() {
  need_tools Xvfb openbox wmctrl xdotool xprop xlogo
  x_server_dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$x_server_dir/display" \
    >"$x_server_dir/xvfb.log" 2>&1 &
  x_server_pid=$!
  wait_until 30 grep -qs '[0-9]' "$x_server_dir/display" || fail "Xvfb did not start: $(cat "$x_server_dir/xvfb.log")"
  DISPLAY=":$(tr -d '\n' <"$x_server_dir/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  openbox --sm-disable >"$x_server_dir/openbox.log" 2>&1 &
  x_wm_pid=$!
  wait_until 30 openbox_started || fail "the window manager did not start: $(cat "$x_server_dir/openbox.log")"
  local attempt
  for attempt in 1 2 3 4 5 6; do
    ! window_manager_maps "wello-probe-$attempt" || return 0
  done
  fail "the window manager does not map windows: $(cat "$x_server_dir/openbox.log")"
}

openbox_started() {
  wmctrl -m >/dev/null 2>&1 && xprop -root _OB_THEME 2>/dev/null | grep -q ' = '
}

# window_manager_maps TITLE: a probe window, mapped and given a frame by the
# window manager within 5 s; it is ended either way.
window_manager_maps() {
  xlogo -title "$1" -geometry 40x40+0+0 >"$x_server_dir/probe.log" 2>&1 &
  local probe=$! probe_window=
  framed() {
    probe_window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$probe_window" ] && xprop -id "$probe_window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
  }
  local status=0
  wait_until 5 framed "$1" || status=1
  end_process "$probe"
  wait "$probe" 2>/dev/null || true
  return $status
}

stop_x_server() {
  # Stopped once: a second call (at the script's end) has nothing to end.
  if [ -n "${x_wm_pid:-}" ]; then end_process "$x_wm_pid"; fi
  if [ -n "${x_server_pid:-}" ]; then end_process "$x_server_pid"; fi
  if [ -n "${x_server_dir:-}" ]; then rm -rf "$x_server_dir"; fi
  x_wm_pid='' x_server_pid='' x_server_dir=''
  return 0
}

# The tests' own tmux server, on a socket in $work, without configuration.
# The socket is named relative to $work, since its address holds some 100
# bytes; the panes start in $work.
tmux() { (cd "$work" && command tmux -S tmux.sock -f /dev/null "$@"); }
stop_tmux() { tmux kill-server 2>/dev/null || true; }

# start_shell_pane COLUMNS ROWS: a tmux pane of that size running dash,
# which unlike bash does not put the terminal's settings back itself after a
# program that a signal ended.
start_shell_pane() {
  need_tools tmux
  tmux new-session -d -x "$1" -y "$2" "env ENV= sh -i"
  tmux set-option -g window-size manual
}

# start_in_pane NAME FILE [TERM]: wello FILE typed into the pane as a user
# would, between two `stty -a` ($work/NAME.before and .after), its status to
# $work/NAME.status, with the settings in $pane_environment if set. No
# window system is named, so the terminal display is the choice.
start_in_pane() {
  local name=$1 file=$2 term=${3:-xterm-256color}
  rm -f "$work/$name".*
  tmux send-keys -t 0 "clear; stty -a > $work/$name.before; sh -c 'echo \$\$ > $work/$name.pid; \
exec env -u DISPLAY -u WAYLAND_DISPLAY TERM=$term ${pane_environment:-} $wello $file'; echo \$? > $work/$name.status; \
stty -a > $work/$name.after" Enter
  wait_until 30 test -s "$work/$name.pid" || fail "$name: wello did not start in the pane"
}

# xterm_shows_pixels KEYS: the xterm window $window shows the page of $file
# after KEYS in pixels, as `$check pixels` finds it (its report in
# $work/check.out). expect_xterm_pixels WHAT KEYS waits up to 30 s for it.
xterm_shows_pixels() {
  import -window "$window" -depth 8 ppm:- 2>/dev/null | "$check" pixels "$file" "$1" >"$work/check.out" 2>&1
}
expect_xterm_pixels() {
  if wait_until 30 xterm_shows_pixels "$2"; then
    pass "$1: $(head -1 "$work/check.out")"
  else
    import -window "$window" "$work/failed.png" 2>/dev/null || true
    cat "$work/check.out" >&2
    fail "$1: xterm does not show the page after keys '$2'"
  fi
}

# expect_stty_end NAME STATUS WHAT: the run that wrote $work/NAME.before
# ends with STATUS in $work/NAME.status, and `stty -a` after it
# ($work/NAME.after) is as before.
expect_stty_end() {
  wait_until 30 test -s "$work/$1.after" || fail "$3: wello did not end"
  [ "$(cat "$work/$1.status")" = "$2" ] || fail "$3: status $(cat "$work/$1.status"), not $2"
  diff -u "$work/$1.before" "$work/$1.after" >&2 || fail "$3: stty -a differs after the end"
  pass "$3: status $2, terminal as before"
}

# expect_pane_end NAME STATUS WHAT: wello in the pane ends with STATUS and
# leaves the terminal as it was: its settings, the normal screen, the cursor.
expect_pane_end() {
  if ! wait_until 30 test -s "$work/$1.after"; then
    tmux capture-pane -p -t 0 | tail -5 >&2
    fail "$3: wello did not end"
  fi
  [ "$(cat "$work/$1.status")" = "$2" ] || fail "$3: status $(cat "$work/$1.status"), not $2"
  diff -u "$work/$1.before" "$work/$1.after" >&2 || fail "$3: stty -a differs after the end"
  [ "$(tmux display -p -t 0 '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
    fail "$3: the pane is left on the alternate screen or without its cursor"
  pass "$3: status $2, terminal as before"
}

# start_wello [-C DIR] [-m] [-n] ARGS...: runs $wello in the background in a
# session of its own, detached from any terminal; with -C in DIR, with -m
# under GNU time (peak memory to $work/peak), with -n not waiting for a
# window (for runs that end on their own). Otherwise waits for the window
# and gives it the keyboard focus; sets window. The status goes to
# $work/status when wello ends, its output to $work/stdout and stderr.
start_wello() {
  local dir=. measure=() wait_window=1
  while :; do
    case ${1:-} in
      -C) dir=$2; shift 2 ;;
      -m) measure=(/usr/bin/time -f %M -o "$work/peak"); shift ;;
      -n) wait_window=; shift ;;
      *) break ;;
    esac
  done
  rm -f "$work/status" "$work/pid" "$work/peak"
  (
    cd "$dir"
    setsid "${measure[@]}" "$wello" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null &
    echo $! >"$work/pid"
    status=0
    wait $! || status=$?
    echo "$status" >"$work/status"
  ) >/dev/null 2>&1 &
  end_at_exit $!
  wait_until 30 test -s "$work/pid" || fail "wello did not start"
  [ -n "$wait_window" ] || return 0
  window=$(find_window --name "$wello_window") ||
    fail "no window titled WELLO appeared (status $(cat "$work/status" 2>/dev/null), $(cat "$work/stdout" "$work/stderr"))"
  focus_window "$window" || fail "the window did not get the keyboard focus"
}

wello_running() { [ ! -s "$work/status" ]; }

# window_size: "WIDTH HEIGHT" of the window $window, as the X server has it
# now. window_size_is WIDTH HEIGHT and window_size_is_not WIDTH HEIGHT look
# again at each call, for wait_until.
window_size() {
  xdotool getwindowgeometry --shell "$window" 2>/dev/null | sed -n 's/^WIDTH=//p; s/^HEIGHT=//p' | paste -sd ' '
}
window_size_is() { [ "$(window_size)" = "$1 $2" ]; }
window_size_is_not() { local size; size=$(window_size) && [ -n "$size" ] && [ "$size" != "$1 $2" ]; }

# expect_status N WHAT: waits for wello to end; checks its status, that it
# wrote nothing to standard error but bells (without a terminal of its own
# wello rings the bell there) and that its window is gone.
expect_status() {
  wait_until 30 test -s "$work/status" || fail "$2: wello did not end"
  local status
  status=$(cat "$work/status")
  [ "$status" = "$1" ] || fail "$2: status $status, expected $1 ($(cat "$work/stderr"))"
  [ -z "$(tr -d '\a' <"$work/stderr")" ] || fail "$2: wello wrote to standard error: $(cat "$work/stderr")"
  # The X server destroys the window of a client that has gone.
  wait_until 30 eval '! window_named "$wello_window"' || fail "$2: the window is still there"
  rm -f "$work/pid"
  pass "$2: ends with status $1, window gone"
}

# make_lines N: N numbered lines of text, each ended by CR LF.
make_lines() {
  local i
  for ((i = 1; i <= $1; i++)); do
    printf 'Line %04d: the quick brown fox jumps over the lazy dog, 0123456789 !?\r\n' "$i"
  done
}

# The picture's place in a window of WIDTH x HEIGHT: the largest 4:3
# rectangle, centred. Prints "BOXWIDTH BOXHEIGHT X Y".
picture_box() {
  local width=$1 height=$2 boxWidth boxHeight
  if ((width * 3 >= height * 4)); then
    boxHeight=$height boxWidth=$((height * 4 / 3))
  else
    boxWidth=$width boxHeight=$((width * 3 / 4))
  fi
  echo "$boxWidth $boxHeight $(((width - boxWidth) / 2)) $(((height - boxHeight) / 2))"
}

# expected_window PICTURE.png WIDTH HEIGHT OUT.png: what a window of that size
# shows of a picture, made by ImageMagick independently of wello: each pixel
# sampled under its centre, black bars around. (Sizes whose pixel centres
# fall exactly on a border between picture pixels may round either way;
# the tests use sizes where none does.)
expected_window() {
  local box
  read -r -a box <<<"$(picture_box "$2" "$3")"
  convert "$1" -sample "${box[0]}x${box[1]}!" -background black \
    -extent "$2x$3-${box[2]}-${box[3]}" "$4"
}

# window_shot WINDOW OUT.png: the window's pixels as the X server has them.
window_shot() {
  xwd -silent -id "$1" 2>/dev/null | convert xwd:- "$2" 2>/dev/null
}

# window_at_rest OUT.png: two shots of the window $window in a row are the
# same and show ink: a page drawn at once, not a window still blank or being
# redrawn. The second shot is left in OUT.png.
window_at_rest() {
  window_shot "$window" "$work/rest.png" && window_shot "$window" "$1" &&
    [ "$(compare -metric AE "$work/rest.png" "$1" null: 2>&1)" = 0 ] &&
    [ "$(convert "$1" -format '%[fx:maxima.g > 0]' info: 2>/dev/null)" = 1 ]
}

# window_shows PICTURE: the window $window shows exactly PICTURE, scaled to
# its size (the screenshot and the expectation are left in $work).
window_shows() {
  local size
  window_shot "$window" "$work/shot.png" || return 1
  size=$(identify -format '%w %h' "$work/shot.png") || return 1
  # shellcheck disable=SC2086
  expected_window "$1" $size "$work/expected.png"
  [ "$(compare -metric AE "$work/shot.png" "$work/expected.png" null: 2>&1)" = 0 ]
}

# expect_picture PICTURE WHAT: waits until the window $window shows exactly
# the picture; else keeps both pictures for a look and fails.
expect_picture() {
  if ! wait_until 30 window_shows "$1"; then
    local kept
    kept=${TMPDIR:-/tmp}/wello-$(basename "$0" .sh)
    { mkdir -p "$kept" && cp "$work/shot.png" "$work/expected.png" "$kept/"; } 2>/dev/null || true
    fail "$2: the window does not show $(basename "$(dirname "$1")")/$(basename "$1") (see $kept/shot.png and expected.png)"
  fi
  pass "$2"
}

# A display number that no X server has taken.
unused_display() {
  local n=4917
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}

# DOSBox runs the DOS program in its own DOS, drive C: a folder. The run is
# the batch file RUN.BAT there: the command, then its exit status written to
# EXIT.TXT (DOSBox's own status says nothing of it; the batch finds it with
# IF ERRORLEVEL, which is true for that status and below), then $dos_state
# (STATE.COM) writes STATE.BIN: the video mode, the cursor, the text screen.
# STATE.BIN is the run's last file: its presence says the run has ended.
# FAULTS.COM, beside STATE.COM, makes the faults that DOSBox does not.

# dos_drive DIR: a fresh drive folder with WELLO.COM, STATE.COM and
# FAULTS.COM in it.
dos_drive() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$dos_wello" "$1/WELLO.COM"
  cp "$dos_state" "$1/STATE.COM"
  cp "$(dirname "$dos_state")/FAULTS.COM" "$1/FAULTS.COM"
}

# start_dosbox [-c CYCLES] [-m MACHINE] [-k] DIR COMMAND: DOSBox (an ET4000
# card, cycles=max unless told) running COMMAND on drive C: = DIR. In the
# window of the X server there is, else with no video at all; with a window,
# sets window to it (focused, so that the keys typed reach it). With -k it
# stays, showing what the run left, until a key is typed (DOS's PAUSE, whose
# prompt shows in text modes only).
start_dosbox() {
  local cycles=max machine=svga_et4000 keep='' i
  while :; do
    case ${1:-} in
      -c) cycles=$2; shift 2 ;;
      -m) machine=$2; shift 2 ;;
      -k) keep=pause; shift ;;
      *) break ;;
    esac
  done
  local drive=$1 command=$2
  need_tools dosbox
  stop_dosbox
  rm -f "$drive/EXIT.TXT" "$drive/STATE.BIN"
  {
    echo '@echo off'
    echo "$command"
    for ((i = 1; i <= 255; i++)); do echo "if errorlevel $i set EL=$i"; done
    echo 'echo %EL%>EXIT.TXT'
    echo 'STATE'
    echo "$keep"
  } | sed 's/$/\r/' >"$drive/RUN.BAT"
  # The picture one pixel a pixel (no scaler, no aspect correction), every
  # frame drawn, no sound.
  cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=$machine
memsize=4
[cpu]
core=normal
cycles=$cycles
[render]
frameskip=0
aspect=false
scaler=none
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$drive"
c:
set EL=0
call RUN.BAT
exit
CONF
  if [ -n "${DISPLAY:-}" ]; then
    dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 &
  else
    SDL_VIDEODRIVER=dummy dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 &
  fi
  dosbox_pid=$!
  [ -n "${DISPLAY:-}" ] || return 0
  window=$(find_window --pid "$dosbox_pid" --name 'DOSBox') ||
    fail "no DOSBox window appeared ($(cat "$work/dosbox.log"))"
  focus_window "$window" || fail "the DOSBox window did not get the keyboard focus"
}

# A DOSBox that a test leaves behind is ended at once: it keeps nothing that
# needs putting back.
stop_dosbox() {
  if [ -n "${dosbox_pid:-}" ]; then end_process "$dosbox_pid"; fi
  dosbox_pid=''
  return 0
}

# expect_dos_end DIR STATUS MODE WHAT: the run in DIR ends (within a minute)
# with STATUS, leaving video mode MODE (decimal). DOSBox itself ends after
# it, or (-k) waits for its key.
expect_dos_end() {
  wait_until 60 test -s "$1/STATE.BIN" || fail "$4: the DOS run did not end ($(cat "$work/dosbox.log"))"
  local status mode
  status=$(tr -d '\r\n ' <"$1/EXIT.TXT")
  mode=$(od -An -tu1 -N1 "$1/STATE.BIN" | tr -d ' ')
  [ "$status" = "$2" ] || fail "$4: status $status, not $2"
  [ "$mode" = "$3" ] || fail "$4: video mode $mode at the end, not $3"
  pass "$4: status $2, video mode $3 at the end"
}

# dos_screen_line DIR ROW: row ROW (1-25) of the text screen the run left,
# its characters (code page 437 as UTF-8), blanks at the end dropped.
dos_screen_line() {
  tail -c +4 "$1/STATE.BIN" | head -c 4000 | tail -c +$((($2 - 1) * 160 + 1)) | head -c 160 |
    od -An -v -tu1 -w2 | awk '{ printf "%c", $1 }' | iconv -f CP437 -t UTF-8 | sed 's/ *$//'
}

# dos_screen_attributes DIR ROW: the attributes of row ROW's 80 cells, as
# two hex digits each.
dos_screen_attributes() {
  tail -c +4 "$1/STATE.BIN" | head -c 4000 | tail -c +$((($2 - 1) * 160 + 1)) | head -c 160 |
    od -An -v -tx1 -w2 | awk '{ printf "%s", $2 }'
}

# dos_window_shows PICTURE: the DOSBox window $window shows exactly PICTURE,
# pixel for pixel (the screenshot is left in $work/dos-shot.png).
dos_window_shows() {
  window_shot "$window" "$work/dos-shot.png" || return 1
  [ "$(compare -metric AE "$work/dos-shot.png" "$1" null: 2>&1)" = 0 ]
}

# expect_dos_picture PICTURE WHAT: waits until the DOSBox window shows
# exactly PICTURE; else keeps both for a look and fails.
expect_dos_picture() {
  if ! wait_until 60 dos_window_shows "$1"; then
    local kept
    kept=${TMPDIR:-/tmp}/wello-$(basename "$0" .sh)
    { mkdir -p "$kept" && cp "$work/dos-shot.png" "$kept/shot.png" && cp "$1" "$kept/expected.png"; } 2>/dev/null || true
    fail "$2: DOSBox does not show $(basename "$1") (see $kept/shot.png and expected.png)"
  fi
  pass "$2"
}

# dos_key KEY...: keys typed into the DOSBox window (xdotool's key names),
# as a keyboard types them, into the window that has the focus: the window
# is found again and focused first. (Keys sent to a window by its id fail
# when it is gone by the time they arrive, and end the script on an X
# error.)
dos_key() {
  window=$(find_window --pid "$dosbox_pid" --name 'DOSBox') || fail "the DOSBox window is gone"
  focus_window "$window" || fail "the DOSBox window did not get the keyboard focus"
  xdotool key "$@"
}
