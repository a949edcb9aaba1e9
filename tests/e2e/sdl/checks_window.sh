#!/usr/bin/env bash
# End-to-end checks of the window's size: the start scale from the display, a
# --scale that cannot fit, the picture refitted to a resized window (3x,
# centred on the machine's dark surround, never white), desktop fullscreen on
# and off, and the scale the next start takes after a small resize. Run by run_sdl.sh in
# its Xvfb display:  checks_window.sh <build-dir> <demo.replay> <work-dir>
#
# Every game here is frozen after a number of ticks, so what the window must
# show is zelvora-replay's frame of that tick; each wait is for a condition.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"
export SDL_AUDIODRIVER=dummy
# Test runs keep no settings, but none may come from the user's either.
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

freeze=25
"$replayer" --assets "$assets" --replay "$demo" --ticks $freeze --frame "$work/demo-full.png"
convert "$work/demo-full.png" -crop 384x391+0+0 +repage "$work/demo.png"
"$replayer" --assets "$assets" --ticks $freeze --frame "$work/still-full.png"
convert "$work/still-full.png" -crop 384x391+0+0 +repage "$work/still.png"

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
# The largest whole s >= 1 with s * 384 x s * 391 inside 80% (or all) of the screen.
fitting() {
  local num=$1 den=$2 s=1
  while (((s + 1) * 384 * den <= screen_w * num && (s + 1) * 391 * den <= screen_h * num)); do
    s=$((s + 1))
  done
  echo "$s"
}
start_scale=$(fitting 4 5)
most=$(fitting 1 1)

# shows NAME REFERENCE X Y S: the screenshot holds REFERENCE at scale S with
# its top-left corner at (X, Y), every pixel an S x S block.
shows() {
  local name=$1 ref=$2 x=$3 y=$4 s=$5 w=$((384 * $5)) h=$((391 * $5))
  convert "$work/$name.png" -crop "${w}x${h}+$x+$y" +repage "$work/$name-machine.png" &&
    convert "$work/$name-machine.png" -sample "384x391!" "$work/$name-1x.png" &&
    convert "$work/$name-1x.png" -sample "${w}x${h}!" "$work/$name-blocks.png" &&
    equal "$name-1x" "$ref" client &&
    equal "$name-machine" "$name-blocks" "${w}x${h}+0+0"
}
# The margins around the machine: the colour of the frame's own surround.
dark=000000
# dark_around NAME X Y W H: the pixels just outside the machine's box are dark.
dark_around() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 mid_x=$(($2 + $4 / 2)) mid_y=$(($3 + $5 / 2))
  ((x > 0)) && { pixel_is "$name" $((x - 1)) "$mid_y" $dark || return 1; }
  ((y > 0)) && { pixel_is "$name" "$mid_x" $((y - 1)) $dark || return 1; }
  pixel_is "$name" $((x + w)) "$mid_y" $dark && pixel_is "$name" "$mid_x" $((y + h)) $dark
}

echo "# start scale (display ${screen_w} x ${screen_h})"
if start_game start --replay "$demo" --freeze-after $freeze --trace; then
  check "without --scale the window opens at the display's start scale ($start_scale)" \
    same "$(size_of)" "$((384 * start_scale))x$((391 * start_scale))"
  wait_tick $freeze
  start_shown() { shows start demo 0 0 "$start_scale"; }
  check "... and shows the frame of tick $freeze at that scale" \
    shot_until $kShotSeconds start client start_shown
  last_key ctrl+q
  wait_exit
  check "the fitted window ends with status 0" same "$exit_status" "0"
else
  fail "the game starts without --scale"
fi

too_big=$((most + 1))
"$zelvora" --scale $too_big --trace >"$work/too-big.out" 2>"$work/too-big.err"
status=$?
check "--scale $too_big is refused on this display (status $status)" test "$status" -ne 0
check "... saying so, and naming the most that fits" \
  grep -q -- "--scale $too_big does not fit this display (at most $most)" "$work/too-big.err"
check "... before any tick" same "$(last_tick too-big)" "-1"

echo "# resized to 3x"
if start_game resized --scale 1 --replay "$demo" --freeze-after $freeze --trace; then
  wait_tick $freeze
  # 3 x 384 = 1152 and 3 x 391 = 1173 fit; 4x does not: the machine goes 3x,
  # centred in the spare 48 x 7 pixels.
  xdotool windowmove "$win" 0 0 windowsize "$win" 1200 1180
  resized_shown() { [[ $(size_of) == 1200x1180 ]] && shows resized demo 24 3 3; }
  check "resized to 1200 x 1180: each pixel of the frame is a 3 x 3 block, centred" \
    shot_until $kShotSeconds resized client resized_shown
  check "... on the dark background" dark_around resized 24 3 1152 1173
  check "... in the corners too" pixel_is resized 0 0 $dark
  check "... and at the far corner" pixel_is resized 1199 1179 $dark
  xdotool windowsize "$win" 500 400
  back_shown() { [[ $(size_of) == 500x400 ]] && shows back demo 58 4 1; }
  check "made small again (500 x 400): the frame 1:1, centred" \
    shot_until $kShotSeconds back client back_shown
  check "... on the dark background" dark_around back 58 4 384 391
  last_key ctrl+q
  wait_exit
  check "the resized window ends with status 0" same "$exit_status" "0"
  check "resizing ran no tick past $freeze" same "$(last_tick resized)" "$freeze"
else
  fail "the game starts for the resize"
fi

echo "# fullscreen"
# No window manager runs here: a stand-in answers the fullscreen requests.
python3 "$here/window_state.py" >"$work/window_state.out" 2>&1 &
state_pid=$!
until_true $kWindowSeconds grep -q '^ready$' "$work/window_state.out"
full=$(fitting 1 1)
full_x=$(((screen_w - 384 * full) / 2)) full_y=$(((screen_h - 391 * full) / 2))
if start_game full --scale 2 --record "$work/full.replay" --freeze-after $freeze --trace; then
  wait_tick $freeze
  key F11
  full_shown() {
    [[ $(size_of) == "${screen_w}x$screen_h" ]] && shows full still "$full_x" "$full_y" "$full"
  }
  check "F11: fullscreen, the frame at ${full}x, centred on the whole screen" \
    shot_until $kShotSeconds full client full_shown
  check "... on the dark background" dark_around full "$full_x" "$full_y" $((384 * full)) $((391 * full))
  check "... to the screen's corners" pixel_is full 0 0 $dark
  check "... and its far corner" pixel_is full $((screen_w - 1)) $((screen_h - 1)) $dark
  key alt+Return
  windowed_shown() { [[ $(size_of) == 768x782 ]] && shows windowed still 0 0 2; }
  check "Alt+Enter: back to the 768 x 782 window, the frame at 2x" \
    shot_until $kShotSeconds windowed client windowed_shown
  key alt+Return
  check "Alt+Enter again: fullscreen" shot_until $kShotSeconds full-2 client full_shown
  key F11
  check "F11 again: the window" shot_until $kShotSeconds windowed-2 client windowed_shown
  last_key ctrl+q
  wait_exit
  check "the game ends with status 0 after fullscreen" same "$exit_status" "0"
  # (The Ctrl of the closing Ctrl+Q is a key-down the game gets: VK 17.)
  check "F11 and Alt+Enter give the game no key (none recorded but Ctrl)" \
    same "$(grep -cvE '^(#|$)|^[0-9]+ 17$' "$work/full.replay")" "0"
else
  fail "the game starts for fullscreen"
fi

echo "# the next start's scale"
# A player's run (--player keeps the settings) made small by hand: the next
# start still fits the display; fullscreen at the end is remembered.
settings=$XDG_CONFIG_HOME/zelvora/settings
mkdir -p "${settings%/*}"
printf 'seen-how-to-play=1\n' >"$settings"
if start_game small --player --trace; then
  wait_tick 2
  xdotool windowsize "$win" 420 450
  small_size() { [[ $(size_of) == 420x450 ]]; }
  until_true $kShotSeconds small_size
  more_ticks 2
  last_key ctrl+q
  wait_exit
  check "the shrunk player's window ends with status 0" same "$exit_status" "0"
  check "... and leaves no scale in the settings (not scale=1)" \
    same "$(grep -c 'scale=' "$settings")" "0"
  if start_game again --player --trace; then
    check "the next start opens at the display's start scale again ($start_scale)" \
      same "$(size_of)" "$((384 * start_scale))x$((391 * start_scale))"
    key F11
    full_size() { [[ $(size_of) == "${screen_w}x$screen_h" ]]; }
    until_true $kShotSeconds full_size
    last_key ctrl+q
    wait_exit
    check "left fullscreen: the settings say fullscreen=1" grep -qx 'fullscreen=1' "$settings"
    if start_game full-again --player --trace; then
      check "... and the next start opens fullscreen" until_true $kShotSeconds full_size
      last_key ctrl+q
      wait_exit
    else
      fail "the game starts fullscreen"
    fi
  else
    fail "the game starts again after the small window"
  fi
else
  fail "the player's game starts for the small window"
fi

kill "$state_pid" 2>/dev/null
wait "$state_pid" 2>/dev/null

echo "# $failures failure(s)"
((failures == 0))
