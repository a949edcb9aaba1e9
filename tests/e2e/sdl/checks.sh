#!/usr/bin/env bash
# The end-to-end checks of the zelvora window, run inside one Xvfb display by
# run_sdl.sh:  checks.sh <build-dir> <demo.replay> <work-dir>
set -uo pipefail

build=$1
demo=$2
work=$3
zelvora=$build/shell/sdl/zelvora
replayer=$build/replay/zelvora-replay
assets=$build/assets
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
failures=0

pass() { echo "ok   - $1"; }
fail() {
  echo "FAIL - $1"
  failures=$((failures + 1))
}
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
# quiet CMD...: runs CMD, showing its output only when it fails.
quiet() {
  local out
  out=$("$@" 2>&1) || { echo "$out" | sed 's/^/       /' >&2; return 1; }
}
same() { [[ $1 == "$2" ]] || { echo "       got '$1', want '$2'" >&2; return 1; }; }

# --- helpers -----------------------------------------------------------------

game_pid=""
win=""
# No game outlives the checks, whatever ends them.
trap '[[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null' EXIT
# start_game NAME ARGS...: the game with stdout/stderr in $work/NAME.out/.err.
start_game() {
  local name=$1
  shift
  "$zelvora" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  win=""
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --name '^Zelvora$' 2>/dev/null | head -n 1)
    [[ -n $win ]] && return 0
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "       no Zelvora window appeared: $(cat "$work/$name.err")" >&2
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  return 1
}
# wait_exit: waits up to 5 s for the game; its exit status goes to $exit_status.
exit_status=""
wait_exit() {
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null
    exit_status="still running after 5 s"
    return
  fi
  wait "$game_pid"
  exit_status=$?
}
# wait_tick NAME N: until the game's trace shows tick N (up to 10 s).
wait_tick() {
  for _ in $(seq 200); do
    grep -q "^tick=$2 " "$work/$1.out" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
last_tick() { tail -n 1 "$work/$1.out" | sed -E 's/^tick=([0-9]+) .*/\1/'; }
# more_ticks NAME K: until K more ticks have run (and their frame is shown).
more_ticks() {
  wait_tick "$1" $(($(last_tick "$1") + $2))
  sleep 0.1
}
shot() { import -window "$win" "$work/$1.png"; }
size_of() { xwininfo -id "$win" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# differing NAME1 NAME2 GEOMETRY: how many pixels of the area differ.
differing() {
  compare -metric AE "$work/$1.png[$3]" "$work/$2.png[$3]" null: 2>&1 | awk '{printf "%d", $1}'
}
pixel() { convert "$work/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }
key() { xdotool key --window "$win" "$@"; }
# The key that ends the program: the window may be gone before the key-up.
last_key() { xdotool key --window "$win" "$@" 2>/dev/null || true; }
# shot_until NAME X Y HEX: screenshots until pixel (X, Y) is HEX (up to 3 s).
shot_until() {
  for _ in $(seq 30); do
    shot "$1"
    [[ $(pixel "$1" "$2" "$3") == "$4" ]] && return 0
    sleep 0.1
  done
  return 1
}
arrows_in() { grep -cE '^[0-9]+ (left|right)$' "$1" || true; }
credits_of_last_line() { tail -n 1 "$work/$1.out" | sed -E 's/.* credits=([0-9-]+) .*/\1/'; }
without_cues() { sed -E 's/ cues=[^ ]*//' "$1"; }
non_silent() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if any(d) else 1)' "$1"
}

# Areas of the 384 x 391 client area.
credits_area="95x25+0+45"       # the HUD's credits text
chutes_area="180x60+110+0"      # where dropped coins start to fall
below_about="284x181+100+210"   # the machine below the About box
digits_area="28x20+0+45"        # the credits digits left of the About box

# --- 1. playing live: keys, About box, record, close with Ctrl+Q ---------------
echo "# live play"
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE=$work/live.raw
if start_game live --record "$work/live.replay" --trace; then
  check "window title is \"Zelvora\"" same "$(xdotool getwindowname "$win")" "Zelvora"
  check "client area is 384 x 391" same "$(size_of)" "384x391"
  # The first payouts of the set-up coins come in ticks 3 and 4.
  wait_tick live 5
  shot before
  credits_before=$(credits_of_last_line live)
  key Right Left Right
  more_ticks live 2
  shot dropped
  check "credits text changes after three drops" \
    test "$(differing before dropped "$credits_area")" -gt 0
  check "falling coins appear below the chutes" \
    test "$(differing before dropped "$chutes_area")" -gt 0
  check "the trace shows credits spent" test "$(credits_of_last_line live)" -lt "$credits_before"

  key alt+question
  check "Alt+? opens the About box: its caption is shown (white)" shot_until about1 200 40 FFFFFF
  check "About box band is black" same "$(pixel about1 100 100)" "000000"
  more_ticks live 2
  shot about2
  check "machine keeps moving behind the About box" \
    test "$(differing about1 about2 "$below_about")" -gt 0
  key Right Right Left
  more_ticks live 2
  shot about3
  check "arrow keys in the About box drop no coin (credits unchanged)" \
    same "$(differing about2 about3 "$digits_area")" "0"
  key Escape
  check "Esc closes the About box" shot_until closed 100 100 "$(pixel dropped 100 100)"
  key F1
  check "F1 opens the About box" shot_until about4 200 40 FFFFFF
  key Return
  check "Enter closes the About box" shot_until closed2 100 100 "$(pixel dropped 100 100)"
  key Left
  more_ticks live 1
  last_key ctrl+q
  wait_exit
  check "Ctrl+Q ends the program with status 0" same "$exit_status" "0"
  check "the record holds the 4 arrow keys given to the game, none of the About box's" \
    same "$(arrows_in "$work/live.replay")" "4"
  # The recorded keys played back give the same states tick by tick.
  ticks=$(last_tick live)
  "$replayer" --assets "$assets" --replay "$work/live.replay" --ticks "$ticks" --trace \
    >"$work/live-replayed.out"
  check "zelvora-replay plays the record back to the same trace ($ticks ticks)" \
    cmp -s <(without_cues "$work/live.out") <(without_cues "$work/live-replayed.out")
  check "cues sound through SDL (disk audio is not silent)" non_silent "$work/live.raw"
else
  fail "the game starts and shows a window"
fi
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
export SDL_AUDIODRIVER=dummy

# --- 2. the window shows the replayer's frame, pixel for pixel ----------------
echo "# frame against zelvora-replay"
freeze=25
"$replayer" --assets "$assets" --replay "$demo" --ticks $freeze --frame "$work/reference-full.png"
convert "$work/reference-full.png" -crop 384x391+0+0 +repage "$work/reference.png"
if start_game frozen --replay "$demo" --freeze-after $freeze --trace; then
  wait_tick frozen $freeze
  sleep 0.3
  shot frozen
  check "window after tick $freeze = zelvora-replay's frame (384 x 391, every pixel)" \
    same "$(differing frozen reference 384x391+0+0)" "0"
  xdotool windowmove "$win" 0 0 windowsize "$win" 1280 1000
  check "resized to 1280 x 1000: beyond the buffer is the white background" \
    shot_until resized 1250 100 FFFFFF
  check "resized: the buffer stays 1:1 at the top-left" \
    same "$(differing resized reference 384x391+0+0)" "0"
  check "resized: below the 800-pixel buffer is white" same "$(pixel resized 100 900)" "FFFFFF"
  python3 "$here/close_window.py" "$win"
  wait_exit
  check "the close box ends the program with status 0" same "$exit_status" "0"
else
  fail "the game starts with --replay and --freeze-after"
fi

echo "# scale"
if start_game scaled --scale 2 --replay "$demo" --freeze-after $freeze --trace; then
  check "--scale 2 doubles the client area" same "$(size_of)" "768x782"
  wait_tick scaled $freeze
  sleep 0.3
  shot scaled2
  convert "$work/scaled2.png" -sample 50% "$work/scaled.png"
  check "--scale 2 shows each pixel as a 2 x 2 block" \
    same "$(differing scaled reference 384x391+0+0)" "0"
  last_key ctrl+q
  wait_exit
  check "scaled window ends with status 0" same "$exit_status" "0"
else
  fail "the game starts with --scale 2"
fi

# --- 3. the command line and missing files ------------------------------------
echo "# command line"
check "--version prints \"Zelvora 1.0\"" same "$("$zelvora" --version)" "Zelvora 1.0"
"$zelvora" --bogus >/dev/null 2>&1
check "an unknown flag exits with status 2" same "$?" "2"
printf '0 right\nbanana\n' >"$work/bad.replay"
"$zelvora" --replay "$work/bad.replay" >/dev/null 2>"$work/bad.err"
check "a bad replay exits with status 2" same "$?" "2"
check "the message names the file and line" grep -q "bad.replay:2:" "$work/bad.err"
mkdir -p "$work/lonely/bin"
cp "$zelvora" "$work/lonely/bin/zelvora"
SDL_VIDEODRIVER=dummy timeout --preserve-status -s TERM 1.5 "$work/lonely/bin/zelvora" \
  2>"$work/lonely.err"
check "without assets the game runs on (and ends at SIGTERM with 0)" same "$?" "0"
check "without assets it says once where it looked" \
  same "$(grep -c 'no asset directory' "$work/lonely.err")" "1"
check "... naming the installed place" grep -q "lonely/share/zelvora" "$work/lonely.err"

# --- 4. the installed program ------------------------------------------------
echo "# install"
prefix=$work/prefix
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  pass "cmake --install"
  for file in bin/zelvora share/zelvora/back.bmp share/zelvora/coin.wav \
    share/zelvora/icons/zelvora107.ico share/applications/zelvora.desktop \
    share/icons/hicolor/32x32/apps/zelvora.png share/icons/hicolor/256x256/apps/zelvora.png; do
    check "installs $file" test -s "$prefix/$file"
  done
  check "installs an AppStream metainfo file" \
    test -n "$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null)"
  if command -v desktop-file-validate >/dev/null; then
    check "the desktop entry is valid" quiet desktop-file-validate "$prefix/share/applications/zelvora.desktop"
  fi
  if command -v appstreamcli >/dev/null; then
    check "the metainfo is valid" quiet appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml
  fi
  SDL_VIDEODRIVER=dummy timeout --preserve-status -s TERM 1 "$prefix/bin/zelvora" \
    2>"$work/installed.err"
  check "the installed program runs (ends at SIGTERM with 0)" same "$?" "0"
  check "... and finds its assets in share/zelvora" \
    same "$(grep -c 'no asset directory' "$work/installed.err")" "0"
else
  fail "cmake --install: $(tail -n 3 "$work/install.log")"
fi

echo "# $failures failure(s)"
((failures == 0))
