# Shared by the end-to-end check files of the zelvora window: the paths, the
# pass/fail bookkeeping and the helpers that drive the game and judge its
# screenshots. Sourced as:  source lib.sh <build-dir> <demo.replay> <work-dir>

build=$1
demo=$2
work=$3
zelvora=$build/shell/sdl/zelvora
replayer=$build/replay/zelvora-replay
assets=$build/assets
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../lib/checks.sh"
# quiet CMD...: runs CMD, showing its output only when it fails.
quiet() {
  local out
  out=$("$@" 2>&1) || { echo "$out" | sed 's/^/       /' >&2; return 1; }
}
same() { [[ $1 == "$2" ]] || { echo "       got '$1', want '$2'" >&2; return 1; }; }
# at_least A B: A >= B, both whole numbers.
at_least() {
  if [[ $1 =~ ^-?[0-9]+$ ]] && (($1 >= $2)); then return 0; fi
  echo "       got '$1', want >= $2" >&2
  return 1
}

# Generous limits: they only bound how long a broken program is waited for.
readonly kWindowSeconds=30 kTickSeconds=60 kExitSeconds=30 kShotSeconds=30

# --- helpers -----------------------------------------------------------------

game_pid=""
game=""  # the NAME of the running game: its trace is $work/NAME.out
win=""
# No game outlives the checks, whatever ends them.
trap '[[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null' EXIT
# until_true SECONDS CMD...: runs CMD until it succeeds, for up to SECONDS.
until_true() {
  local end=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    ((SECONDS >= end)) && return 1
    sleep 0.05
  done
}
game_alive() { kill -0 "$game_pid" 2>/dev/null; }
# start_game NAME ARGS...: the game (given --trace) with stdout/stderr in
# $work/NAME.out/.err. Its window is looked for once the trace shows tick 0,
# which comes after the window and its renderer are made: SDL may replace the
# first window it maps while it sets the renderer up.
start_game() {
  local name=$1
  shift
  "$zelvora" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  game=$name
  win=""
  find_window() {
    if reached 0; then
      win=$(xdotool search --onlyvisible --name '^Zelvora$' 2>/dev/null | head -n 1)
    fi
    [[ -n $win ]] || ! game_alive
  }
  until_true $kWindowSeconds find_window
  [[ -n $win ]] && return 0
  echo "       no Zelvora window appeared: $(cat "$work/$name.err")" >&2
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
  return 1
}
# start_headless NAME EXE ARGS...: a program without a window (dummy video).
start_headless() {
  local name=$1 exe=$2
  shift 2
  SDL_VIDEODRIVER=dummy "$exe" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  game=$name
}
# wait_exit: waits for the game; its exit status goes to $exit_status.
exit_status=""
wait_exit() {
  if ! until_true $kExitSeconds eval '! game_alive'; then
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null
    exit_status="still running after $kExitSeconds s"
  else
    wait "$game_pid"
    exit_status=$?
  fi
  game_pid=""
}
# last_tick [NAME]: the tick of the last complete trace line (-1 before any).
last_tick() {
  local t
  t=$(grep -E '^tick=[0-9]+ .* hash=[0-9a-f]{16}$' "$work/${1:-$game}.out" 2>/dev/null |
    tail -n 1 | sed -E 's/^tick=([0-9]+) .*/\1/')
  echo "${t:--1}"
}
reached() { (($(last_tick) >= $1)); }
# wait_tick N: until the running game's trace shows tick N.
wait_tick() {
  until_true $kTickSeconds reached "$1" && return 0
  echo "       the trace of $game did not reach tick $1 (at $(last_tick))" >&2
  return 1
}
# more_ticks K: until K more ticks have run.
more_ticks() { wait_tick $(($(last_tick) + $1)); }

# shot NAME [AREA]: a screenshot, noted in the manifest with the ticks the
# trace showed around it. The trace line of a tick is written before its
# frame is shown, so the window may still show the tick before the first.
manifest=""
shot() {
  local lo hi
  lo=$(($(last_tick) - 1))
  # (import would wait for a click on a window that is gone).
  timeout 20 import -window "$win" "$work/$1.png"
  hi=$(last_tick)
  [[ -n $manifest ]] && echo "$1 $lo $hi ${2:-client}" >>"$manifest"
  return 0
}
# shot_until SECONDS NAME AREA CMD...: screenshots until CMD succeeds.
shot_until() {
  local seconds=$1 name=$2 area=$3
  shift 3
  shot_and_test() { shot "$name" "$area" && "$@"; }
  until_true "$seconds" shot_and_test "$@"
}
size_of() { xwininfo -id "$win" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# differing NAME1 NAME2 AREA: how many pixels of the area differ.
# (-1 when a picture cannot be read: neither equal nor differing).
differing() {
  local n
  n=$(python3 "$here/shots.py" diff "$work/$1.png" "$work/$2.png" "$3")
  [[ $n =~ ^[0-9]+$ ]] && echo "$n" || echo -1
}
differs() { (($(differing "$@") > 0)); }
equal() { (($(differing "$@") == 0)); }
# unmatched MATCHES: lists (the first 5) screenshots that matched no frame.
unmatched() {
  awk '$2 != "ok" {if (++bad <= 5) print} END {if (bad > 5) print "... and " bad - 5 " more"; exit bad > 0}' "$1"
}
pixel() { convert "$work/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }
pixel_is() { [[ $(pixel "$1" "$2" "$3") == "$4" ]]; }
key() { xdotool key --window "$win" "$@"; }
# The key that ends the program: the window may be gone before the key-up.
last_key() { xdotool key --window "$win" "$@" 2>/dev/null || true; }
arrows_in() { grep -cE '^[0-9]+ (left|right)$' "$1" || true; }
# arrows_between FILE LO HI: recorded arrow keys at ticks LO < t <= HI.
arrows_between() {
  awk -v lo="$2" -v hi="$3" '$2 ~ /^(left|right)$/ && $1 > lo && $1 <= hi {n++} END {print n + 0}' "$1"
}
without_cues() { sed -E 's/ cues=[^ ]*//' "$1"; }
non_silent() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if any(d) else 1)' "$1"
}
# replay_record NAME TICKS: plays $work/NAME.replay back; the trace goes to
# NAME-replayed.out and the frame of every tick to NAME-frames/.
replay_record() {
  "$replayer" --assets "$assets" --replay "$work/$1.replay" --ticks "$2" --trace \
    --frames "$work/$1-frames" --every 1 >"$work/$1-replayed.out"
}
# frame_shows_falling_coin FROM TO: one of the replayed frames of ticks FROM
# to TO (live-frames/, cut to the 1x client area) differs from the "before"
# screenshot in the chutes.
frame_shows_falling_coin() {
  local t
  for ((t = $1; t <= $2; t++)); do
    [[ -f $work/live-frames/frame-$t.png ]] || continue
    convert "$work/live-frames/frame-$t.png" -crop 384x391+0+0 +repage "$work/falling-$t.png"
    differs before "falling-$t" "$chutes_area" && return 0
  done
  return 1
}
# shot_matches NAME: the screenshot equals a frame of its ticks (see $matches).
matches=""
shot_matches() {
  grep -q "^$1 ok " "$matches" 2>/dev/null && return 0
  echo "       $(grep "^$1 " "$matches" 2>/dev/null || echo "$1: no such screenshot")" >&2
  return 1
}

# shots_match NAME...: each was taken (an empty NAME was not) and matches.
shots_match() {
  local name
  for name; do
    [[ -n $name ]] || { echo "       the screenshot that shows it was never taken" >&2; return 1; }
    shot_matches "$name" || return 1
  done
}

# Areas of the 384 x 391 client area (see shots.py for the named ones).
credits_area="95x25+0+45"    # the HUD's credits text
chutes_area="140x45+130+0"   # the two chutes, where dropped coins start to fall
probe_x=100 probe_y=100       # machine art, inside the About box's black band
