#!/usr/bin/env bash
# The zelvora program itself, windowless (SDL's dummy video and audio), on
# what it reads at start:
#   program_check.sh <zelvora> <assets-dir> <fixtures-dir> <work-dir>
# - a record made by a resumed game ('# state:' line) plays from its snapshot
#   to the resumed game's own trace, and one whose snapshot cannot be read is
#   refused before the window opens;
# - a machine resumed just before the last tick holds there, and the save it
#   makes on quit is one the next start resumes.
# What a run did is read from its trace and the files it left; every wait is
# bounded.
set -uo pipefail

zelvora=$1
assets=$2
fixtures=$3
work=$4
rm -rf "$work"
mkdir -p "$work/state/zelvora" "$work/config/zelvora"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config HOME=$work
export LC_ALL=C TZ=UTC
printf 'seen-how-to-play=1\n' >"$work/config/zelvora/settings"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../lib" && pwd)/checks.sh"
without_cues() { sed -E 's/ cues=[^ ]*//' "$1"; }

game_pid=""
trap '[[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null' EXIT
# run_until NAME TICK ARGS...: runs the game until its trace shows TICK (a
# pattern; at most 60 s), then SECONDS_AFTER more seconds, then ends it with
# SIGTERM, as a desktop session ends it; the status goes to $status.
seconds_after=0
run_until() {
  local name=$1 tick=$2
  shift 2
  "$zelvora" --assets "$assets" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  local n
  for ((n = 0; n < 1200; n++)); do
    grep -qE "^tick=$tick " "$work/$name.out" && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  sleep "$seconds_after"
  kill -TERM "$game_pid" 2>/dev/null
  for ((n = 0; n < 600; n++)); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$game_pid" 2>/dev/null
  wait "$game_pid"
  status=$?
  game_pid=""
}

# --- a record of a resumed game plays from the snapshot it names -------------
cp "$fixtures/resumed.replay" "$fixtures/resumed.replay.state" "$work/"
last=$(tail -n 1 "$fixtures/resumed.trace" | sed -E 's/^tick=([0-9]+) .*/\1/')
run_until replayed "$last" --replay "$work/resumed.replay" --trace --freeze-after "$last"
check "the record plays and ends at SIGTERM with 0" [ "$status" = 0 ]
check "it plays from its snapshot to the resumed game's trace (ticks 40 to $last)" \
  cmp -s <(without_cues "$work/replayed.out") <(without_cues "$fixtures/resumed.trace")
check "a test run keeps no machine" [ ! -e "$work/state/zelvora/machine.state" ]

# (A program that took them would run on: it is stopped after a while.)
timeout 30 "$zelvora" --replay "$fixtures/names_absent_state.replay" >/dev/null 2>"$work/absent.err"
check "a record whose snapshot is missing is refused with 2" [ $? = 2 ]
check "... naming the record and the snapshot" \
  grep -q "names_absent_state.replay starts from a snapshot .*absent.state: cannot open" \
  "$work/absent.err"
timeout 30 "$zelvora" --player --replay "$work/resumed.replay" >/dev/null 2>"$work/player.err"
check "--player with a record that starts from a snapshot is refused with 2" [ $? = 2 ]
check "... saying why" grep -q -- "--player cannot be used with .*resumed.replay" "$work/player.err"

# --- the last tick: the machine holds there, and its save resumes ------------
state=$work/state/zelvora/machine.state
cp "$fixtures/last_ticks.state" "$state"
seconds_after=1.5  # several ticks' time: a machine that went on would show it
run_until last 100000000 --player --trace
seconds_after=0
check "the machine resumed before the last tick ends at SIGTERM with 0" [ "$status" = 0 ]
check "it runs up to the last tick" grep -q '^tick=100000000 ' "$work/last.out"
check "... and no further" \
  [ "$(tail -n 1 "$work/last.out" | sed -E 's/^tick=([0-9]+) .*/\1/')" = 100000000 ]
run_until again '[0-9]+' --player --trace
check "the next start resumes the save made at the last tick" \
  [ "$(head -n 1 "$work/again.out" | sed -E 's/^tick=([0-9]+) .*/\1/')" = 100000000 ]
kept_whole() { [ ! -e "$state.bad" ] && [ ! -s "$work/again.err" ]; }
check "... without setting it aside" kept_whole

if ((failures > 0)); then
  echo "$failures check(s) failed; the programs' output is in $work"
  exit 1
fi
