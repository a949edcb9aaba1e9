#!/usr/bin/env bash
# End-to-end checks of the stats panel and the stats file, run by run_sdl.sh
# inside its Xvfb display:
#   checks_stats.sh <build-dir> <demo.replay> <work-dir>
#
# S shows the panel over the machine, which runs on behind it; the game's
# frame is never drawn on (a screenshot taken after the panel closes on a
# paused machine equals zelvora-replay's frame of its tick, where the panel
# lay); the stats are written beside the saved machine, and a bad stats file
# is set aside with a message; payouts show their marks in the player's
# window. Nothing depends on the tick a key lands at.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
export SDL_AUDIODRIVER=dummy
state_dir=$XDG_STATE_HOME/zelvora
stats=$state_dir/play.stats
mkdir -p "$XDG_CONFIG_HOME/zelvora"
printf 'seen-how-to-play=1\n' >"$XDG_CONFIG_HOME/zelvora/settings"
scale_of() { local s; s=$(size_of); echo $((${s%x*} / 384)); }
at() { pixel "$1" $(($2 * scale + scale / 2)) $(($3 * scale + scale / 2)); }
gold=E6B428

echo "# the stats panel"
manifest=$work/stats.manifest
: >"$manifest"
if start_game stats --scale 1 --player --trace --record "$work/stats.replay"; then
  scale=$(scale_of)
  wait_tick 2
  key Right Left
  key s
  panel_shown() { [[ $(at "$1" 4 200) == "$gold" ]]; }
  check "S shows the stats panel" shot_until $kShotSeconds open client panel_shown open
  opened_at=$(last_tick)
  check "the machine runs on behind it" wait_tick $((opened_at + 3))
  key p
  banner_shown() { [[ $(at paused 208 150) == "$gold" ]] || [[ $(at paused 209 151) == "$gold" ]]; }
  check "P pauses with the panel open" shot_until $kShotSeconds paused client panel_shown paused
  key s
  closed() { ! panel_shown closed; }
  # The paused machine's frame shows again, the PAUSE banner over it and the
  # paused mark in the top-right corner: the rows between the two are the
  # game's frame, where the panel lay.
  check "S closes it" shot_until $kShotSeconds closed 384x120+0+24 closed
  key p
  more_ticks 1
  last_key ctrl+q
  wait_exit
  check "the run ends with status 0" same "$exit_status" "0"
  check "quitting writes the stats beside the saved machine" test -s "$stats"
  check "... a file of 2072 bytes" same "$(stat -c %s "$stats" 2>/dev/null)" "2072"
  ticks=$(last_tick)
  replay_record stats "$ticks"
  check "zelvora-replay plays the record back to the same trace ($ticks ticks)" \
    cmp -s <(grep '^tick=' "$work/stats.out") "$work/stats-replayed.out"
  matches=$work/stats.matches
  python3 "$here/shots.py" match "$work/stats-frames" "$manifest" >"$matches"
  check "the game's frame under the closed panel equals zelvora-replay's frame of its tick" \
    shots_match closed
else
  fail "the game starts and shows a window"
fi
manifest=""

echo "# a bad stats file"
printf 'not stats at all\n' >"$stats"
# A stats write cut short by a process that is gone left its temporary file.
sleep 0 &
gone_pid=$!
wait "$gone_pid"
printf 'half a stats file' >"$stats.tmp$gone_pid"
if start_game bad --player --trace; then
  wait_tick 1
  last_key ctrl+q
  wait_exit
  check "a bad stats file is set aside as play.stats.bad" \
    same "$(cat "$stats.bad" 2>/dev/null)" "not stats at all"
  check "... with a message naming it" grep -q "play.stats: not a stats file; kept it as .*play.stats.bad" \
    "$work/bad.err"
  check "... and new stats are written in its place" same "$(stat -c %s "$stats" 2>/dev/null)" "2072"
  check "the temporary file of a gone process's stats write is removed" \
    test ! -e "$stats.tmp$gone_pid"
fi

echo "# payout marks"
# The marks' gold (#FFDC40) is in no frame of the machine: in the tray it is
# a mark. A new machine pays out in its first ticks.
gold_in_tray() {
  convert "$work/$1.png" -crop 384x48+0+343 +repage -fill black +opaque "#FFDC40" \
    -fill white -opaque "#FFDC40" -format "%[fx:round(mean*w*h)]" info:
}
if start_game marks --scale 1 --player --new --trace; then
  marks_shown() { (($(gold_in_tray marks) > 10)); }
  check "a payout shows its mark in the tray in the player's window" \
    shot_until $kShotSeconds marks client marks_shown
  last_key ctrl+q
  wait_exit
fi

echo "# $failures failure(s)"
((failures == 0))
