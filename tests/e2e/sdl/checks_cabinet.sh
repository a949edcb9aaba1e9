#!/usr/bin/env bash
# End-to-end check of the Linux program at a shared cabinet (--join): a
# zelvora-cabinet on 127.0.0.1 with fast ticks and a state folder of its own,
# a bot seated at it, and the program joined as a station, then as a watcher.
# Run by run_sdl.sh inside its Xvfb display:
#   checks_cabinet.sh <build-dir> <demo.replay> <work-dir>
#
# Everything is decided from the traces the program and the bot write (the
# same lines): their tick lines are equal at every tick both ran, a drop of
# the program's own station's medals comes only after its keys (only its own
# coins take its medals), and the medals it left with are the ones it sits
# down with again. No check depends on the tick at which a key lands.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

server_exe=$build/server/zelvora-cabinet
bot_exe=$build/server/zelvora-cabinet-bot
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
export SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME/zelvora"
printf 'seen-how-to-play=1\n' >"$XDG_CONFIG_HOME/zelvora/settings"
gold=E6B428
status_fill=101438  # the status box's dark blue

server_pid="" bot_pid=""
stop_all() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null
  [[ -n $bot_pid ]] && kill "$bot_pid" 2>/dev/null
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
}
trap stop_all EXIT

# tick lines of a trace: "<tick> credits=... medals=... [hash=...]"
tick_lines() { grep -E '^[0-9]+ credits=' "$1" 2>/dev/null; }
last_cabinet_tick() { tick_lines "$1" | tail -n 1 | cut -d' ' -f1; }
# medals_of FILE STATION: "<tick> <medals>" for each tick the station is seated.
medals_of() {
  tick_lines "$1" | awk -v s="$2" '{split($3, m, /[=,]/); v = m[s + 2]; if (v != "-") print $1, v}'
}
# shared_ticks A B: "<ticks both have> <of them unequal> <of them with a hash>"
shared_ticks() {
  awk 'NR == FNR { if ($2 ~ /^credits=/) a[$1] = $0; next }
       $2 ~ /^credits=/ && ($1 in a) { n++; if (a[$1] != $0) bad++; if ($0 ~ / hash=/) h++ }
       END { print n + 0, bad + 0, h + 0 }' "$1" "$2"
}
# join_game NAME ARGS...: the program joined (ARGS after the address); its
# window is looked for once its trace has the welcome.
join_game() {
  local name=$1
  shift
  "$zelvora" --assets "$assets" --join "$address" --trace "$work/$name.trace" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  game=$name
  win=""
  joined() {
    if grep -q '^welcome ' "$work/$name.trace" 2>/dev/null; then
      win=$(xdotool search --onlyvisible --name '^Zelvora$' 2>/dev/null | head -n 1)
    fi
    [[ -n $win ]] || ! game_alive
  }
  until_true $kWindowSeconds joined
  [[ -n $win ]] && return 0
  echo "       no joined window: $(cat "$work/$name.err")" >&2
  return 1
}
# until_ticks FILE N: until FILE's trace has run N ticks past where it is now.
until_ticks() {
  local from
  from=$(last_cabinet_tick "$1")
  has_ticks() { (($(last_cabinet_tick "$1") >= $2)); }
  until_true $kTickSeconds has_ticks "$1" $((${from:-0} + $2))
}

echo "# a bad address"
"$zelvora" --join 127.0.0.1:8720/abc >"$work/bad.out" 2>"$work/bad.err"
check "a bad address is a usage error (status 2)" same "$?" "2"
check "... whose message names --join and the form it needs" \
  grep -q "^zelvora: --join needs a cabinet's address ws://HOST:PORT/CODE, not '127.0.0.1:8720/abc'" \
  "$work/bad.err"

echo "# the server and a bot"
mkdir -p "$work/server"
"$server_exe" --port 0 --tick-ms 20 --state "$work/server" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
listening() { grep -q '^cabinet ' "$work/server.out" || ! kill -0 "$server_pid" 2>/dev/null; }
until_true 30 listening
port=$(awk '/^listening /{print $3}' "$work/server.out")
code=$(awk '/^cabinet /{print $2; exit}' "$work/server.out")
if [[ -z $port || -z $code ]]; then
  fail "zelvora-cabinet starts and names its port and cabinet: $(cat "$work/server.err")"
  exit 1
fi
address=ws://127.0.0.1:$port/$code
# The bot plays a key at 20% of its ticks for as long as the checks need
# (killed at the end; bounded by its own timeout all the same).
"$bot_exe" --connect "127.0.0.1:$port" --cabinet "$code" --ticks 100000 --key-percent 20 \
  --timeout-ms 120000 --trace "$work/bot.trace" >"$work/bot.out" 2>"$work/bot.err" &
bot_pid=$!
bot_seated() { grep -q '^seated ' "$work/bot.trace" 2>/dev/null || ! kill -0 "$bot_pid" 2>/dev/null; }
until_true 30 bot_seated
check "the bot sits at the cabinet" grep -q '^seated station=0 ' "$work/bot.trace"

echo "# a station"
token_file=$XDG_STATE_HOME/zelvora/cabinet-tokens/127.0.0.1_$port
if join_game first; then
  seated() { grep -q '^seated ' "$work/first.trace"; }
  until_true $kTickSeconds seated
  station=$(sed -nE 's/^welcome station=([0-9]+) .*/\1/p' "$work/first.trace")
  check "the program is given a station of its own" test -n "$station"
  check "... and sits there with a new player's medals" \
    grep -qE "^seated station=$station medals=10 " "$work/first.trace"
  until_ticks "$work/first.trace" 15
  # Before any key its medals never went down: only its own coins take them.
  before=$(last_cabinet_tick "$work/first.trace")
  went_down() { medals_of "$1" "$station" | awk '$2 < last {d = 1} {last = $2} END {exit !d}'; }
  check "no medal of its station is taken before its keys" eval '! went_down "$work/first.trace"'
  shot joined
  key Left
  key Right
  key Left
  until_true $kTickSeconds went_down "$work/first.trace"
  check "its keys drop coins that take its own medals (the trace shows them go down)" \
    went_down "$work/first.trace"
  scale=$(($(size_of | cut -dx -f1) / 384))
  at() { pixel joined $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2)); }
  check "the window shows the station's box beside the machine (gold frame)" \
    same "$(at 4 100)" "$gold"
  check "... filled dark, on the shown copy (the game's frame is black there)" \
    same "$(at 86 118)" "$status_fill"
  until_ticks "$work/first.trace" 20
  last_key ctrl+q
  wait_exit
  check "quitting ends the program with status 0" same "$exit_status" "0"
  check "quitting gives the seat up first: the trace shows the leave" \
    grep -qE '^left medals=[0-9]+ tick=[0-9]+$' "$work/first.trace"
  read -r n bad hashes < <(shared_ticks "$work/bot.trace" "$work/first.trace")
  check "the program's tick lines equal the bot's at every tick both ran ($n ticks, $hashes hashes)" \
    eval '((n > 20 && bad == 0 && hashes >= 2))'
  check "the server saw no mismatch" eval '! grep -qi mismatch "$work/server.err"'
  check "the token is kept in the state folder" test -s "$token_file"
  check "... readable by the player alone (0600)" same "$(stat -c %a "$token_file")" "600"
  left_with=$(sed -nE 's/^left medals=([0-9]+) .*/\1/p' "$work/first.trace")
  player=$(sed -nE 's/^welcome station=[0-9]+ player=([0-9]+) .*/\1/p' "$work/first.trace")
else
  fail "the program joins the cabinet as a station"
fi

echo "# coming back with the token"
if [[ -n ${left_with:-} ]] && join_game second; then
  seated2() { grep -q '^seated ' "$work/second.trace"; }
  until_true $kTickSeconds seated2
  check "the same player comes back" \
    grep -qE "^welcome station=[0-9]+ player=$player " "$work/second.trace"
  check "... to the medals it left with ($left_with)" \
    grep -qE "^seated station=[0-9]+ medals=$left_with " "$work/second.trace"
  last_key ctrl+q
  wait_exit
  check "the second run ends with status 0" same "$exit_status" "0"
else
  fail "the program joins again with its token"
fi

echo "# a token the server does not know"
unknown=$(printf 'a%.0s' $(seq 64))
printf '%s\n' "$unknown" >"$token_file"
if join_game unknown; then
  seated3() { grep -q '^seated ' "$work/unknown.trace"; }
  until_true $kTickSeconds seated3
  check "it is said, naming the token's file" \
    grep -qF "has no player for the token kept in $token_file; joining as a new player" \
    "$work/unknown.err"
  check "... and the program sits down as a new player with a new player's medals" \
    grep -qE '^seated station=[0-9]+ medals=10 ' "$work/unknown.trace"
  check "... whose token replaces the one the server did not know" \
    eval '[[ -s $token_file && $(cat "$token_file") != "$unknown" ]]'
  check "... (0600)" same "$(stat -c %a "$token_file")" "600"
  last_key ctrl+q
  wait_exit
  check "... and ends with status 0" same "$exit_status" "0"
else
  fail "the program joins with a token the server does not know"
fi

echo "# a watcher"
if join_game watcher --watch; then
  until_ticks "$work/watcher.trace" 20
  shot watching
  last_key ctrl+q
  wait_exit
  check "a watcher gets no station" grep -qE '^welcome station=- ' "$work/watcher.trace"
  read -r n bad hashes < <(shared_ticks "$work/bot.trace" "$work/watcher.trace")
  check "... and runs the bot's ticks ($n ticks, $hashes hashes)" \
    eval '((n > 10 && bad == 0 && hashes >= 1))'
  check "... and writes no token" same "$(ls "${token_file%/*}" | wc -l)" "1"
else
  fail "the program joins the cabinet as a watcher"
fi

echo "# ./play --cabinet"
# On this build tree as it is: the game opens seated at the local cabinet;
# closing it stops the server.
mkdir -p "$work/play-home"
HOME=$work/play-home XDG_STATE_HOME=$work/play-state ZELVORA_PLAY_BUILD_DIR=$build \
  "$here/../../../play" --cabinet --port 0 >"$work/play.out" 2>"$work/play.err" &
game_pid=$!
play_port() { sed -nE 's/^play: the cabinet server listens on 0\.0\.0\.0:([0-9]+):.*/\1/p' "$work/play.out"; }
play_seated() {
  local p
  p=$(play_port)
  [[ -n $p && -s $work/play-state/zelvora/cabinet-tokens/127.0.0.1_$p ]] || ! game_alive
}
until_true $kWindowSeconds play_seated
win=$(xdotool search --onlyvisible --name '^Zelvora$' 2>/dev/null | head -n 1)
check "./play --cabinet opens the game at its cabinet (a station's token is kept)" \
  test -s "$work/play-state/zelvora/cabinet-tokens/127.0.0.1_$(play_port)"
check "... after printing the address to share" grep -qE '^  on Linux: +zelvora --join ws://' "$work/play.out"
check "... with the cabinet in the user's state folder" \
  test -s "$work/play-state/zelvora/cabinet/cabinets"
[[ -n $win ]] && last_key ctrl+q
wait_exit
check "closing the game ends ./play --cabinet (status 0)" same "$exit_status" "0"
p=$(play_port)
check "... and stops the server (its port refuses)" \
  eval '[[ -n $p ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null'

echo "# the server goes away"
if join_game lost; then
  until_ticks "$work/lost.trace" 5
  kill "$bot_pid" "$server_pid" 2>/dev/null
  wait "$bot_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  bot_pid="" server_pid=""
  said_lost() { grep -q 'the server closed the connection' "$work/lost.err" || ! game_alive; }
  until_true $kWindowSeconds said_lost
  check "a server that goes away is said, naming its address" \
    grep -q "^zelvora: the cabinet at 127.0.0.1:$port: the server closed the connection" "$work/lost.err"
  check "... and the game stays open on its last frame" game_alive
  last_key ctrl+q
  wait_exit
  check "... until it is closed (status 0)" same "$exit_status" "0"
else
  fail "the program joins the cabinet a last time"
fi
kill "$bot_pid" "$server_pid" 2>/dev/null
wait "$bot_pid" "$server_pid" 2>/dev/null
bot_pid="" server_pid=""

echo "# no server there"
"$zelvora" --assets "$assets" --join "$address" >"$work/gone.out" 2>"$work/gone.err" &
game_pid=$!
said() { grep -q 'cannot reach' "$work/gone.err" || ! game_alive; }
until_true $kWindowSeconds said
check "a server that is not there is said once, naming its address" \
  grep -q "^zelvora: the cabinet at 127.0.0.1:$port: cannot reach 127.0.0.1:$port: " "$work/gone.err"
check "... and the window stays open" game_alive
win=$(xdotool search --onlyvisible --name '^Zelvora$' 2>/dev/null | head -n 1)
[[ -n $win ]] && last_key ctrl+q
wait_exit
check "... until it is closed (status 0)" same "$exit_status" "0"

exit $((failures > 0))
