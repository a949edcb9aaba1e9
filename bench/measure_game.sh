#!/usr/bin/env bash
# How light the running game is: its CPU time and peak memory over a stretch of
# idle play and over the busy replay, in a real (virtual) X display.
#
#   bench/measure_game.sh [--seconds S] [--exe PATH] [--assets DIR] [--scale N] [--muted 0|1]
#                         <build-dir>
#
# For each run the game is started (without --trace); once its window is
# shown and a second has passed, the script reads utime + stime
# from /proc/PID/stat, waits S seconds (default 60), reads them again and the
# peak resident set (VmHWM) from /proc/PID/status, then ends the game. It
# prints, per run, the share of one core used and the peak RSS.
#
# Without DISPLAY it starts its own Xvfb (xvfb-run, 1280x1024x24). This is a
# measurement, not a test: the figures depend on the machine and its load.
# Runs: "idle" (no keys) and "busy" (tests/replays/busy.replay, which drops
# coins, showers and spins the reel through its first S seconds).
set -euo pipefail

seconds=60 exe="" assets="" scale="" muted=""
while (($# > 1)); do
  case $1 in
    --seconds) seconds=$2 ;;
    --exe) exe=$2 ;;
    --assets) assets=$2 ;;
    --scale) scale=$2 ;;
    --muted) muted=$2 ;;
    *) echo "measure_game.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
if (($# != 1)); then
  echo "usage: $0 [--seconds S] [--exe PATH] [--assets DIR] [--scale N] [--muted 0|1] <build-dir>" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
exe=${exe:-$build/shell/sdl/zelvora}
assets=${assets:-$build/assets}
busy="$here/../tests/replays/busy.replay"
[[ -x $exe ]] || { echo "measure_game.sh: $exe is missing; build first" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "measure_game.sh: xdotool is missing" >&2; exit 2; }

if [[ -z ${DISPLAY:-} ]]; then
  command -v xvfb-run >/dev/null || { echo "measure_game.sh: xvfb-run is missing" >&2; exit 2; }
  args=(--seconds "$seconds" --exe "$exe" --assets "$assets")
  [[ -n $scale ]] && args+=(--scale "$scale")
  [[ -n $muted ]] && args+=(--muted "$muted")
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "${args[@]}" "$build"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-measure.XXXXXX")"
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

# cpu_ticks PID: utime + stime in clock ticks (fields 14 and 15 of stat,
# counted after the command name, which may hold spaces).
cpu_ticks() { sed -E 's/^.*\) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
# wakeups PID: voluntary context switches of all its threads (how often it sleeps).
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ {n += $2} END {print n}'; }

# measure NAME ARGS...: one run of the game with ARGS.
measure() {
  local name=$1
  shift
  local extra=()
  [[ -n $scale ]] && extra=(--scale "$scale")
  # A machine from the set-up, with the first start's how-to-play panel
  # (which pauses the game) already seen.
  mkdir -p "$work/$name-config/zelvora"
  echo "seen-how-to-play=1" >"$work/$name-config/zelvora/settings"
  # --muted 1: the muted mark is on screen, composed over every frame.
  [[ -n $muted ]] && echo "muted=$muted" >>"$work/$name-config/zelvora/settings"
  XDG_STATE_HOME="$work/$name-state" XDG_CONFIG_HOME="$work/$name-config" \
    SDL_AUDIODRIVER=dummy "$exe" --assets "$assets" "${extra[@]}" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  # Measured from when the window is shown (no --trace: the trace's state
  # hash would cost more than the game), plus a second to settle.
  local waited=0
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null || ((waited > 600)); then
      echo "measure_game.sh: the game did not start: $(cat "$work/$name.err")" >&2
      exit 1
    fi
    sleep 0.05
    waited=$((waited + 1))
  done
  sleep 1
  local t0 c0 w0 t1 c1 w1 kb
  t0=$(date +%s.%N)
  c0=$(cpu_ticks "$pid")
  w0=$(wakeups "$pid")
  sleep "$seconds"
  c1=$(cpu_ticks "$pid")
  w1=$(wakeups "$pid")
  t1=$(date +%s.%N)
  kb=$(peak_kb "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  awk -v n="$name" -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v kb="$kb" \
    -v w="$((w1 - w0))" 'BEGIN {
      wall = t1 - t0
      printf "%-5s cpu %.2f%% of one core (%.2f s in %.1f s)  peak RSS %.1f MB  %.0f wake-ups/s\n",
        n, 100 * c / hz / wall, c / hz, wall, kb / 1024, w / wall
    }'
}

echo "# $exe, ${seconds} s per run, display $DISPLAY"
measure idle
measure busy --replay "$busy"
