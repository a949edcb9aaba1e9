#!/usr/bin/env bash
# End-to-end check of the service medal in the zelvora window: a saved
# machine below the start amount whose refill clock is 3 ticks from a medal
# is resumed; the trace shows the refill 3 ticks on, the record keeps it as
# a 'refill:' line, the clock is saved again beside the machine, and
# zelvora-replay plays the record to the same trace. Run by run_sdl.sh
# inside its Xvfb display:
#   checks_refill.sh <build-dir> <demo.replay> <work-dir>
# What happened is read from the traces and the files, never from timing:
# the clock counts ticks, and no key is pressed.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
export SDL_AUDIODRIVER=dummy
state=$XDG_STATE_HOME/zelvora/machine.state
mkdir -p "$XDG_STATE_HOME/zelvora" "$XDG_CONFIG_HOME/zelvora"
printf 'seen-how-to-play=1\n' >"$XDG_CONFIG_HOME/zelvora/settings"

echo "# refill"
# Ten coins spent at once: the machine at tick 40 has 8 credits.
for n in 0 1 2 3 4 5 6 7 8 9; do echo "$n left"; done >"$work/spend.replay"
"$replayer" --assets "$assets" --replay "$work/spend.replay" --ticks 40 --save-state "$state" \
  >/dev/null 2>"$work/spend.err"
printf 'zelvora-refill 1 tick=40 left=3\n' >"$state.refill"
if start_game refill --player --trace --record "$work/refill.replay" --freeze-after 50; then
  wait_tick 50
  shot refill-countdown
  last_key ctrl+q
  wait_exit
  check "the run ends with status 0" same "$exit_status" "0"
  check "the resumed clock gives a medal 3 ticks on: tick 44's line shows it" \
    grep -qE '^tick=44 credits=9 .* refill=1 hash=[0-9a-f]{16}$' "$work/refill.out"
  check "... and no other line shows a refill" \
    same "$(grep -c 'refill=' "$work/refill.out")" "1"
  check "the record keeps the refill at its tick" grep -qx '43 refill:1' "$work/refill.replay"
  check "the clock is saved beside the machine, stamped with its tick" \
    grep -qx 'zelvora-refill 1 tick=50 left=143' "$state.refill"
  "$replayer" --assets "$assets" --replay "$work/refill.replay" --ticks 50 --trace \
    >"$work/refill-replayed.out" 2>"$work/refill-replayed.err"
  check "zelvora-replay plays the record, refill included, to the window's trace" \
    cmp -s <(grep '^tick=' "$work/refill.out" | without_cues /dev/stdin) \
    <(without_cues "$work/refill-replayed.out")
  # The game's own --replay plays the refill from the record (its clock gives
  # none of its own there) to the same trace.
  start_headless refill-sdl "$zelvora" --assets "$assets" --replay "$work/refill.replay" \
    --trace --freeze-after 50
  if wait_tick 50; then kill -TERM "$game_pid"; fi
  wait_exit
  check "zelvora --replay plays the record's refill to the window's trace" \
    cmp -s <(grep '^tick=' "$work/refill.out" | without_cues /dev/stdin) \
    <(grep '^tick=' "$work/refill-sdl.out" | without_cues /dev/stdin)
else
  fail "the game starts with a saved machine and its refill clock"
fi

echo "# out of medals"
# Every coin spent: after 19 ticks of a drop a tick the machine has none. The
# game resumes it and holds after tick 22 (--freeze-after), so the window
# shows one frame; the note is drawn over it, gold-framed, where the runner's
# frame has the machine.
for n in $(seq 0 18); do echo "$n left"; done >"$work/drain.replay"
"$replayer" --assets "$assets" --replay "$work/drain.replay" --ticks 19 --save-state "$state" \
  >/dev/null 2>"$work/drain.err"
rm -f "$state.refill"
if start_game empty --player --trace --freeze-after 22; then
  wait_tick 22
  check "the machine has no medals at tick 22" grep -qE '^tick=22 credits=0 ' "$work/empty.out"
  s=$(size_of)
  scale=$((${s%x*} / 384))
  shot empty
  last_key ctrl+q
  wait_exit
  "$replayer" --assets "$assets" --replay "$work/drain.replay" --ticks 22 \
    --frame "$work/empty-runner.png" >/dev/null 2>&1
  # at X Y: machine pixel (X, Y) of the window; runner X Y: of the runner's frame.
  at() { pixel empty $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2)); }
  runner() { convert "$work/empty-runner.png" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
  check "the note's gold frame is drawn over the machine" same "$(at 114 150)" "E6B428"
  check "... with its dark box inside" same "$(at 130 175)" "101438"
  check "... where the runner's frame has the machine" \
    test "$(runner 114 150)" != "E6B428"
else
  fail "the game starts with a machine out of medals"
fi

echo "# $failures failure(s)"
((failures == 0))
