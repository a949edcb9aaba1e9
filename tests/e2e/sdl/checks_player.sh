#!/usr/bin/env bash
# End-to-end checks of what the player's program keeps and shows beside the
# machine: the saved machine (resume after quit, --new, a bad file set
# aside), pause, mute, the how-to-play panel and the attract demo. Run by
# run_sdl.sh inside its Xvfb display:
#   checks_player.sh <build-dir> <demo.replay> <work-dir>
#
# The game runs with --player (a traced run keeps nothing otherwise), with its
# state and settings in folders of the work dir, never the user's. Nothing
# depends on the tick a key lands at: what a run did is read from its trace,
# from its record played back by zelvora-replay, and from the files it left.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
export SDL_AUDIODRIVER=dummy
state=$XDG_STATE_HOME/zelvora/machine.state
settings=$XDG_CONFIG_HOME/zelvora/settings
seen_panel() { mkdir -p "${settings%/*}" && printf 'seen-how-to-play=1\n' >"$settings"; }
first_tick() { grep -m 1 -E '^tick=' "$work/$1.out" | sed -E 's/^tick=([0-9]+) .*/\1/'; }
# The window's machine scale, from its width (the machine is 384 pixels wide).
scale_of() { local s; s=$(size_of); echo $((${s%x*} / 384)); }
# at NAME X Y: the colour of machine pixel (X, Y) in screenshot NAME.
at() { pixel "$1" $(($2 * scale + scale / 2)) $(($3 * scale + scale / 2)); }
# The gold frame of the panel and of the banners.
gold=E6B428
quit_game() {
  last_key ctrl+q
  wait_exit
}

# --- 1. the machine is saved at quit and resumed at the next start -----------
echo "# resume"
seen_panel
if start_game first --player --trace; then
  wait_tick 4
  key Right Left
  more_ticks 3
  quit_game
  check "the first run ends with status 0" same "$exit_status" "0"
  check "quitting saves the machine in \$XDG_STATE_HOME/zelvora" test -s "$state"
  saved_tick=$(last_tick first)
  cp "$state" "$work/first.state"
  if start_game second --player --trace --record "$work/second.replay"; then
    check "the resumed trace goes on from the saved tick" same "$(first_tick second)" "$saved_tick"
    more_ticks 3
    key Left
    more_ticks 2
    quit_game
    check "the resumed run ends with status 0" same "$exit_status" "0"
    check "a record of a resumed game keeps its start beside it" test -s "$work/second.replay.state"
    check "... and names it in a '# state:' line" grep -q '^# state: second.replay.state' \
      "$work/second.replay"
    last=$(last_tick second)
    "$replayer" --assets "$assets" --replay "$work/second.replay" --ticks "$last" --trace \
      >"$work/second-replayed.out" 2>"$work/second-replayed.err"
    check "zelvora-replay from the saved snapshot gives the resumed run's trace (ticks $saved_tick to $last)" \
      cmp -s <(grep '^tick=' "$work/second.out" | without_cues /dev/stdin) \
      <(without_cues "$work/second-replayed.out")
    # The game's own --replay plays the record from the snapshot it names too.
    start_headless second-sdl "$zelvora" --assets "$assets" --replay "$work/second.replay" \
      --trace --freeze-after "$last"
    if wait_tick "$last"; then kill -TERM "$game_pid"; fi
    wait_exit
    check "zelvora --replay plays the record from its snapshot to the resumed run's trace" \
      cmp -s <(grep '^tick=' "$work/second.out" | without_cues /dev/stdin) \
      <(grep '^tick=' "$work/second-sdl.out" | without_cues /dev/stdin)
    "$replayer" --assets "$assets" --state "$work/first.state" --ticks "$saved_tick" --trace \
      >"$work/first-state.out" 2>&1
    check "the resumed machine is the one saved at quit" \
      same "$(without_cues "$work/first-state.out" | head -n 1)" \
      "$(grep -m 1 '^tick=' "$work/second.out" | without_cues /dev/stdin)"
  else
    fail "the game starts again to resume"
  fi
else
  fail "the game starts with --player"
fi

# --- 2. --new starts from the set-up and the next save replaces the old one ---
echo "# --new"
old_tick=$(last_tick second)
if start_game fresh --player --new --trace; then
  check "--new starts from tick 0" same "$(first_tick fresh)" "0"
  check "--new: the first line is the set-up's" \
    same "$(grep -m 1 '^tick=' "$work/fresh.out" | without_cues /dev/stdin)" \
    "$("$replayer" --assets "$assets" --ticks 0 --trace | without_cues /dev/stdin)"
  wait_tick 1
  quit_game
  if start_game after-new --player --trace; then
    check "the save after --new replaced the old machine (tick $(first_tick after-new), was $old_tick)" \
      same "$(first_tick after-new)" "$(last_tick fresh)"
    quit_game
  else
    fail "the game starts after --new"
  fi
fi

# --- 3. a bad state file is kept aside and the game starts anew ---------------
echo "# bad state file"
printf 'not a machine at all\n' >"$state"
if start_game bad --player --trace; then
  check "with a bad state file the game starts from the set-up" same "$(first_tick bad)" "0"
  check "... says so in one line naming the file" \
    same "$(grep -c 'machine.state' "$work/bad.err")" "1"
  check "... and keeps the file aside as machine.state.bad" \
    same "$(cat "$state.bad" 2>/dev/null)" "not a machine at all"
  quit_game
  check "the next save is a good file again" test -s "$state"
fi

# --- 4. pause: no ticks, PAUSE shown, the game's keys do nothing --------------
echo "# pause"
rm -f "$state"
if start_game paused --player --trace --record "$work/paused.replay"; then
  scale=$(scale_of)
  wait_tick 3
  key p
  # The banner's frame runs across the machine at y = 150 (a 2-pixel pen on the edge).
  banner_shown() { [[ $(at pause 200 150) == "$gold" ]]; }
  check "P shows PAUSE over the machine" shot_until $kShotSeconds pause client banner_shown
  # The marks' gold frames end at x = 380, from y = 4, in the black corner.
  check "... and the paused mark in the top-right corner" same "$(at pause 379 10)" "$gold"
  p_tick=$(last_tick)
  key Right Left Right
  sleep 1.5
  check "no tick runs while paused (still at $p_tick after 1.5 s)" same "$(last_tick)" "$p_tick"
  key p
  check "P again lets the machine run on" wait_tick $((p_tick + 2))
  quit_game
  check "no arrow given while paused is recorded" same "$(arrows_in "$work/paused.replay")" "0"
  replay_record paused "$(last_tick paused)"
  check "the paused run plays back to the same trace" \
    cmp -s <(without_cues "$work/paused.out") <(without_cues "$work/paused-replayed.out")
fi

# --- 5. mute: the cues are issued, nothing sounds; remembered in settings -----
echo "# mute"
rm -f "$state"
printf 'seen-how-to-play=1\nmuted=1\n' >"$settings"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/muted.raw
if start_game muted --player --trace --record "$work/muted.replay"; then
  scale=$(scale_of)
  wait_tick 3
  key Right Left Right Left
  more_ticks 6
  mark_shown() { [[ $(at muted-mark 379 10) == "$gold" ]]; }
  check "muted: the muted mark shows in the top-right corner" \
    shot_until $kShotSeconds muted-mark client mark_shown
  quit_game
  replay_record muted "$(last_tick muted)"
  check "the muted run issued cues (zelvora-replay's trace names them)" \
    grep -qE 'cues=[a-z]' "$work/muted-replayed.out"
  check "muted: the disk audio output is silent" test -e "$work/muted.raw"
  check "muted: ... every byte of it" eval '! non_silent "$work/muted.raw"'
  check "the muted run plays back to the same trace" \
    cmp -s <(without_cues "$work/muted.out") <(without_cues "$work/muted-replayed.out")
fi
export SDL_DISKAUDIOFILE=$work/unmuted.raw
if start_game unmute --player --trace; then
  key m
  check "M unmutes: the settings say muted=0" until_true $kShotSeconds grep -qx 'muted=0' "$settings"
  key Right Left Right Left
  more_ticks 8
  scale=$(scale_of)
  mark_gone() { [[ $(at unmuted 379 10) == "000000" ]]; }
  check "unmuted: the muted mark is gone" shot_until $kShotSeconds unmuted client mark_gone
  # Waited for while the game runs: the disk driver writes the cues as they
  # play, however late the coins' ticks came.
  check "unmuted, the cues sound (disk audio is not silent)" \
    until_true $kShotSeconds non_silent "$work/unmuted.raw"
  quit_game
fi
export SDL_AUDIODRIVER=dummy
unset SDL_DISKAUDIOFILE

# --- 6. the how-to-play panel: at the first start once, and with H ------------
echo "# how to play"
rm -f "$settings" "$state"
if start_game panel --player --trace; then
  scale=$(scale_of)
  panel_shown() { [[ $(at panel 4 200) == "$gold" ]]; }
  check "the first start shows the how-to-play panel" shot_until $kShotSeconds panel client panel_shown
  sleep 1
  check "the panel holds the machine at tick 0" same "$(last_tick)" "0"
  key space
  check "any key closes it and the machine runs" wait_tick 2
  check "the panel is remembered as seen" grep -qx 'seen-how-to-play=1' "$settings"
  key h
  check "H shows it again" shot_until $kShotSeconds panel-h client eval '[[ $(at panel-h 4 200) == "$gold" ]]'
  key Escape
  more_ticks 1
  quit_game
fi
if start_game no-panel --player --trace; then
  check "the next start runs at once, without the panel" wait_tick 2
  quit_game
fi

# --- 7. attract: the demo loops until a key, then the player's machine ------
echo "# attract"
saved_tick=$(last_tick no-panel)
"$zelvora" --attract --player --trace >"$work/attract.out" 2>"$work/attract.err" &
game_pid=$! game=attract
demo_ticks() { grep -cE '^demo tick=' "$work/attract.out"; }
demo_running() { (($(demo_ticks) >= 3)); }
if until_true $kTickSeconds demo_running; then
  pass "--attract plays the demo (its trace lines say demo)"
  win=$(xdotool search --onlyvisible --name '^Zelvora$' | head -n 1)
  scale=$(scale_of)
  check "DEMO is shown over the machine" shot_until $kShotSeconds demo client \
    eval '[[ $(at demo 200 150) == "$gold" ]]'
  check "the demo is the bundled replay" \
    cmp -s <(grep -E '^demo tick=' "$work/attract.out" | head -n 3 | sed 's/^demo //' | without_cues /dev/stdin) \
    <("$replayer" --assets "$assets" --replay "$demo" --ticks 2 --trace | without_cues /dev/stdin)
  key Right
  check "a key leaves the demo for the player's saved machine (tick $saved_tick)" \
    until_true $kTickSeconds eval '[[ $(first_tick attract) == "$saved_tick" ]]'
  quit_game
  check "the player's machine is saved on quit after the demo" test -s "$state"
else
  fail "--attract plays the demo: $(head -n 3 "$work/attract.err")"
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
fi

# --- 8. a HOME that is not an absolute path keeps nothing, and says so -------
echo "# relative HOME"
mkdir -p "$work/started-here"
cd "$work/started-here" || exit 1
# Nothing can be read, so the how-to-play panel comes; quitting would save
# the window's scale and the machine.
if HOME=relative-home XDG_STATE_HOME='' XDG_CONFIG_HOME='' start_game relative-home --player --trace; then
  quit_game
  check "a relative HOME: the run ends with status 0" same "$exit_status" "0"
  check "... and the machine is not kept, saying why" \
    grep -q "HOME is not an absolute path ('relative-home'); the machine is not kept" \
    "$work/relative-home.err"
  check "... nor the settings" \
    grep -q "HOME is not an absolute path ('relative-home'); the settings are not kept" \
    "$work/relative-home.err"
  check "... nothing is written below the folder it was started in or the assets" \
    eval '[[ ! -e relative-home && ! -e $assets/relative-home ]]'
else
  fail "the game starts with a relative HOME"
fi
cd "$work" || exit 1

echo "# $failures failure(s)"
((failures == 0))
