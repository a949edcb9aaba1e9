#!/usr/bin/env bash
# How many cabinets of 8 clients one core of this machine holds at 5 ticks a
# second: the server pinned to one core (taskset), N cabinets, 8 light load
# clients each (zelvora-cabinet-bot --light: keys and Tick messages, on other
# cores), for S seconds. Prints per N: the ticks that ended more than 20 ms
# after their time, the tick work's mean and maximum, the latest start, bytes
# per tick per client, the server's resident memory per cabinet (its whole
# RSS over N), and how long a late watcher takes from connecting to its
# first machine. The first 25 ticks (5 s, while the clients join) are left
# out of the tick figures.
#   bench/cabinet_server_load.sh [--seconds S] [--core C] [--skip-ticks K] <build-dir> N...
# A measurement, not a test. Talks only to 127.0.0.1.
set -euo pipefail
seconds=30
skip=25
core=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --skip-ticks) skip=$2; shift 2 ;;
    *) break ;;
  esac
done
build=${1:?usage: cabinet_server_load.sh [--seconds S] [--core C] <build-dir> N...}
shift
server=$build/server/zelvora-cabinet
bot=$build/server/zelvora-cabinet-bot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ticks=$((seconds * 5))
# A socket per client: more than the usual 1024 descriptors.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# The clients run on every other core.
others=$(seq 0 $(($(nproc) - 1)) | grep -vx "$core" | paste -sd, -)

rss_kb() { awk '/^VmRSS/{print $2}' "/proc/$1/status"; }

printf '%-9s %-12s %-14s %-13s %-13s %-16s %-12s %s\n' cabinets late_over_20 work_mean_ms \
  work_max_ms late_max_ms bytes/tick/cli rss_MB/cab join_ms
for n in "$@"; do
  state=$work/state-$n
  taskset -c "$core" "$server" --port 0 --state "$state" --cabinets "$n" --tick-ms 200 \
    --commit-ticks 25 --max-clients 100000 --figures-skip-ticks "$skip" >"$work/out-$n" 2>"$work/err-$n" &
  pid=$!
  for _ in $(seq 1 200); do grep -q '^listening' "$work/out-$n" && break; sleep 0.05; done
  port=$(awk '/^listening/{print $3}' "$work/out-$n")
  bots=()
  while read -r code; do
    taskset -c "$others" "$bot" --connect "127.0.0.1:$port" --cabinet "$code" --light --clients 8 --ticks "$ticks" \
      --key-percent 30 --timeout-ms $((seconds * 1000 + 60000)) >/dev/null 2>&1 &
    bots+=($!)
  done < <(awk '/^cabinet/{print $2}' "$work/out-$n")
  sleep $((seconds / 2))
  loaded=$(rss_kb "$pid")
  # A late joiner under the load: connect, snapshot, a machine to run.
  first=$(awk '/^cabinet/{print $2; exit}' "$work/out-$n")
  joined=$(taskset -c "$others" "$bot" --connect "127.0.0.1:$port" --cabinet "$first" --watch \
    --ticks 5 | awk -F'[= ]' '/^joined_ms/{print $2}')
  for b in "${bots[@]}"; do wait "$b" || true; done
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v n="$n" -v loaded="$loaded" -v joined="$joined" '
    /^figures/ {
      for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
      late += f["late_over_20ms"]; mean += f["work_mean_ms"]; cabs++
      if (f["work_max_ms"] > wmax) wmax = f["work_max_ms"]
      if (f["late_max_ms"] > lmax) lmax = f["late_max_ms"]
      bytes += f["bytes_per_client_tick"]
    }
    END {
      printf "%-9d %-12d %-14.3f %-13.3f %-13.3f %-16.1f %-12.2f %s\n", n, late, mean / cabs, wmax,
        lmax, bytes / cabs, loaded / 1024.0 / n, joined
    }' "$work/out-$n"
done
