#!/usr/bin/env bash
# The end-to-end checks of the zelvora window, run inside one Xvfb display by
# run_sdl.sh:  checks.sh <build-dir> <demo.replay> <work-dir>
#
# No check depends on the tick a key lands at or on how fast the machine is.
# The game runs with --trace (and --record); every screenshot notes the last
# traced tick before and after it, and once the game has quit, the record is
# played back by zelvora-replay, which writes the frame of every tick. A
# screenshot must equal one of the frames of its ticks; "it moved" is read
# from the trace and from those frames, and every wait is for a condition,
# with a generous timeout.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# Keys held down repeat every 100 ms after 250 ms, whatever the server's default.
check "X auto-repeat is on (250 ms, then every 100 ms)" quiet python3 "$here/key_repeat.py" 250 100

# --- 1. playing live: keys, About box, record, close with Ctrl+Q ---------------
echo "# live play"
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE=$work/live.raw
manifest=$work/live.manifest
: >"$manifest"
if start_game live --scale 1 --record "$work/live.replay" --trace; then
  check "window title is \"Zelvora\"" same "$(xdotool getwindowname "$win")" "Zelvora"
  check "client area is 384 x 391" same "$(size_of)" "384x391"
  arrows_sent=0
  # The first payouts of the set-up coins come in ticks 3 and 4.
  wait_tick 5
  shot before
  key Right Left Right
  arrows_sent=3
  drop_tick=$(last_tick)
  # A dropped coin falls past the chutes within a few ticks, and the credits
  # change with the drops; watch each try for 4 ticks, and should the coins
  # fall unseen (a slow screenshot), drop one more.
  chutes_shot="" credits_shot="" n=0
  for _ in 1 2 3 4 5; do
    until_tick=$(($(last_tick) + 4))
    while game_alive && (($(last_tick) < until_tick)) && [[ -z $chutes_shot ]]; do
      n=$((n + 1))
      shot "drop-$n"
      [[ -z $credits_shot ]] && differs before "drop-$n" "$credits_area" && credits_shot=drop-$n
      differs before "drop-$n" "$chutes_area" && chutes_shot=drop-$n
    done
    [[ -n $chutes_shot ]] && break
    key Right
    arrows_sent=$((arrows_sent + 1))
  done
  # Credits that stayed level while coins paid out change soon after.
  if [[ -z $credits_shot ]]; then
    more_credits() {
      n=$((n + 1))
      shot "drop-$n"
      differs before "drop-$n" "$credits_area" && credits_shot=drop-$n
    }
    until_true $kShotSeconds more_credits
  fi

  key alt+question
  # The box's gold frame (its top edge at y 34) and its dark blue face: no
  # black band over it.
  check "Alt+? opens the About box: its gold frame is shown" \
    shot_until $kShotSeconds about-1 outside-about pixel_is about-1 200 34 E6B428
  check "... on a dark blue face, no black band" pixel_is about-1 "$probe_x" "$probe_y" 101438
  o_hi=$(last_tick)
  # The machine goes on behind the box: screenshots until the window shows
  # another picture there, for at least 2 more ticks.
  about_shots=1 moved_shot=""
  about_moved() {
    about_shots=$((about_shots + 1))
    shot "about-$about_shots" outside-about
    [[ -z $moved_shot ]] && differs about-1 "about-$about_shots" outside-about &&
      moved_shot=about-$about_shots
    [[ -n $moved_shot ]] && reached $((o_hi + 2))
  }
  until_true $kShotSeconds about_moved
  key Right Right Left
  more_ticks 2
  c_lo=$(last_tick)
  check "the trace runs on while the About box is open (ticks $o_hi to $c_lo)" \
    at_least "$c_lo" $((o_hi + 2))
  key Escape
  check "Esc closes the About box" shot_until $kShotSeconds closed client \
    pixel_is closed "$probe_x" "$probe_y" "$(pixel before "$probe_x" "$probe_y")"
  # A key is recorded at the count of ticks done when it arrives, a tick the
  # trace has shown already. So the arrows sent before the box opened have
  # ticks up to o_hi, those sent while it was open (past tick o_hi + 2, before
  # Esc) ticks o_hi < t <= c_hi, and the next one, sent once the trace is past
  # c_hi, a later tick: it waits for that however fast the keys before it went.
  c_hi=$(last_tick)
  key F1
  check "F1 opens the About box" shot_until $kShotSeconds about-f1 outside-about \
    pixel_is about-f1 200 34 E6B428
  key Return
  check "Enter closes the About box" shot_until $kShotSeconds closed-2 client \
    pixel_is closed-2 "$probe_x" "$probe_y" "$(pixel before "$probe_x" "$probe_y")"
  wait_tick $((c_hi + 1))
  key Left
  arrows_sent=$((arrows_sent + 1))
  more_ticks 2
  shot after
  last_key ctrl+q
  wait_exit
  check "Ctrl+Q ends the program with status 0" same "$exit_status" "0"
  check "the record holds the $arrows_sent arrow keys given to the game, none of the About box's" \
    same "$(arrows_in "$work/live.replay")" "$arrows_sent"
  check "no arrow key is recorded while the About box is open (ticks $o_hi to $c_hi)" \
    same "$(arrows_between "$work/live.replay" "$o_hi" "$c_hi")" "0"

  # The recorded keys played back give the same states tick by tick, and the
  # frame of every tick to hold the screenshots against.
  ticks=$(last_tick)
  replay_record live "$ticks"
  check "zelvora-replay plays the record back to the same trace, cues included ($ticks ticks)" \
    cmp -s "$work/live.out" "$work/live-replayed.out"
  check "every credit is accounted for: one per recorded drop, the rest payouts" \
    quiet python3 "$here/credits.py" "$work/live.replay" "$work/live-replayed.out" --all
  matches=$work/live.matches
  python3 "$here/shots.py" match "$work/live-frames" "$manifest" >"$matches"
  check "every screenshot of the game equals zelvora-replay's frame of its tick ($(wc -l <"$matches") screenshots)" \
    quiet unmatched "$matches"
  check "credits text changes after the drops (and shows the frame's credits)" \
    shots_match before "$credits_shot"
  if [[ -n $chutes_shot ]]; then
    check "falling coins appear below the chutes" \
      shots_match before "$chutes_shot"
  else
    # Every screenshot came between two falls (each is slow on a loaded
    # machine): the frames of the ticks after the drops, which the window's
    # screenshots equal, must show the coins there.
    check "falling coins appear below the chutes (in the frames of ticks $drop_tick to $ticks)" \
      frame_shows_falling_coin "$drop_tick" "$ticks"
  fi
  check "the machine keeps moving behind the About box (the window shows its frames)" \
    shots_match about-1 "$moved_shot"
  box_same=1
  for ((i = 2; i <= about_shots; i++)); do equal about-1 "about-$i" about || box_same=0; done
  equal about-1 about-f1 about || box_same=0
  check "the About box shows the same picture all the while ($about_shots + 1 screenshots)" \
    test $box_same = 1
  check "closing the box shows the whole frame again" \
    shots_match closed closed-2 after
  check "cues sound through SDL (disk audio is not silent)" non_silent "$work/live.raw"
else
  fail "the game starts and shows a window"
fi
manifest=""
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
export SDL_AUDIODRIVER=dummy

# --- 2. holding an arrow key drops a coin per auto-repeated key-down -----------
echo "# held key"
if start_game held --scale 1 --record "$work/held.replay" --trace; then
  wait_tick 5
  start=$(last_tick)
  xdotool keydown --window "$win" Left
  # Held for at least 2 ticks and 0.8 s: the first repeat comes after 250 ms.
  held_enough() { reached $((start + 2)); }
  sleep 0.8
  until_true $kTickSeconds held_enough
  xdotool keyup --window "$win" Left
  more_ticks 2
  last_key ctrl+q
  wait_exit
  check "held game ends with status 0" same "$exit_status" "0"
  held=$(arrows_in "$work/held.replay")
  check "one held Left gives several key-downs ($held recorded)" at_least "$held" 2
  replay_record held "$(last_tick held)"
  check "the held record plays back to the same trace" \
    cmp -s <(without_cues "$work/held.out") <(without_cues "$work/held-replayed.out")
  check "each held key-down drops a coin: $held credits spent" \
    quiet python3 "$here/credits.py" "$work/held.replay" "$work/held-replayed.out" --all
else
  fail "the game starts for the held key"
fi

# --- 3. the window shows the replayer's frame, pixel for pixel ----------------
echo "# frame against zelvora-replay"
freeze=25
"$replayer" --assets "$assets" --replay "$demo" --ticks $freeze --frame "$work/reference-full.png"
convert "$work/reference-full.png" -crop 384x391+0+0 +repage "$work/reference.png"
if start_game frozen --scale 1 --replay "$demo" --freeze-after $freeze --trace; then
  wait_tick $freeze
  check "window after tick $freeze = zelvora-replay's frame (384 x 391, every pixel)" \
    shot_until $kShotSeconds frozen client equal frozen reference client
  check "the trace stops at tick $freeze" same "$(last_tick)" "$freeze"
  # 1280 x 1000 holds the machine at 2x (768 x 782), centred at (256, 109).
  xdotool windowmove "$win" 0 0 windowsize "$win" 1280 1000
  halved_resized() {
    convert "$work/resized.png" -crop 768x782+256+109 +repage -sample 50% "$work/resized-1x.png" &&
      equal resized-1x reference client
  }
  resized_shown() { pixel_is resized 1250 100 000000 && halved_resized; }
  shot_until $kShotSeconds resized client resized_shown
  check "resized to 1280 x 1000: beside the machine is its dark surround, not white" \
    pixel_is resized 1250 100 000000
  check "resized: the machine is shown 2x, centred" halved_resized
  check "resized: above and below the machine is dark too" \
    eval 'pixel_is resized 640 100 000000 && pixel_is resized 640 900 000000'
  python3 "$here/close_window.py" "$win"
  wait_exit
  check "the close box ends the program with status 0" same "$exit_status" "0"
  check "the frozen game ran no tick past $freeze" same "$(last_tick frozen)" "$freeze"
else
  fail "the game starts with --replay and --freeze-after"
fi

echo "# scale"
if start_game scaled --scale 2 --replay "$demo" --freeze-after $freeze --trace; then
  check "--scale 2 doubles the client area" same "$(size_of)" "768x782"
  wait_tick $freeze
  halved_equal() {
    convert "$work/scaled2.png" -sample 50% "$work/scaled.png" && equal scaled reference client
  }
  check "--scale 2 shows each pixel as a 2 x 2 block" \
    shot_until $kShotSeconds scaled2 client halved_equal
  last_key ctrl+q
  wait_exit
  check "scaled window ends with status 0" same "$exit_status" "0"
else
  fail "the game starts with --scale 2"
fi

# --- 4. the command line and missing files ------------------------------------
echo "# command line"
check "--version prints \"Zelvora 1.0\"" same "$("$zelvora" --version)" "Zelvora 1.0"
"$zelvora" --bogus >/dev/null 2>&1
check "an unknown flag exits with status 2" same "$?" "2"
printf '0 right\nbanana\n' >"$work/bad.replay"
"$zelvora" --replay "$work/bad.replay" >/dev/null 2>"$work/bad.err"
check "a bad replay exits with status 2" same "$?" "2"
check "the message names the file and line" grep -q "bad.replay:2:" "$work/bad.err"
# run_to_sigterm NAME EXE: runs EXE windowless until its trace shows tick 2,
# then ends it with SIGTERM; the status goes to $exit_status.
run_to_sigterm() {
  start_headless "$1" "$2" --trace
  if wait_tick 2; then kill -TERM "$game_pid"; fi
  wait_exit
}
mkdir -p "$work/lonely/bin"
cp "$zelvora" "$work/lonely/bin/zelvora"
run_to_sigterm lonely "$work/lonely/bin/zelvora"
check "without assets the game runs on (and ends at SIGTERM with 0)" same "$exit_status" "0"
check "without assets it says once where it looked" \
  same "$(grep -c 'no asset directory' "$work/lonely.err")" "1"
check "... naming the installed place" grep -q "lonely/share/zelvora" "$work/lonely.err"

# --- 5. the installed program ------------------------------------------------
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
  run_to_sigterm installed "$prefix/bin/zelvora"
  check "the installed program runs (ends at SIGTERM with 0)" same "$exit_status" "0"
  check "... and finds its assets in share/zelvora" \
    same "$(grep -c 'no asset directory' "$work/installed.err")" "0"
else
  fail "cmake --install: $(tail -n 3 "$work/install.log")"
fi

echo "# $failures failure(s)"
((failures == 0))
