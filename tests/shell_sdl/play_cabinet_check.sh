#!/usr/bin/env bash
# ./play --cabinet without a window, on a build tree as it is: it starts the
# cabinet server on 0.0.0.0 with its state in the state folder, prints the
# address to share (the page's too when the server serves one), stops the
# server when it ends, and the same cabinet comes back at the next start.
#   play_cabinet_check.sh <source dir> <build dir> <work dir>
set -uo pipefail
source "$1/tests/lib/checks.sh"
same_status() { [[ $1 == "$2" ]] || { echo "       status $1, want $2" >&2; return 1; }; }
play=$1/play
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/home" "$work/site"
export HOME=$work/home XDG_STATE_HOME=$work/state ZELVORA_PLAY_BUILD_DIR=$build LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
echo '<!doctype html><title>Zelvora</title>' >"$work/site/index.html"
export ZELVORA_PLAY_SITE=$work/site
serves_page=0
"$build/server/zelvora-cabinet" --help | grep -q -- '--web DIR' && serves_page=1

run() { timeout 60 "$play" --cabinet --port 0 --no-window >"$work/$1.out" 2>"$work/$1.err"; }
run first
check "./play --cabinet --no-window ends with status 0" same_status $? 0
check "it says the server listens beyond this machine (0.0.0.0)" \
  grep -qE '^play: the cabinet server listens on 0\.0\.0\.0:[0-9]+' "$work/first.out"
check "it keeps the cabinet in the state folder" test -s "$XDG_STATE_HOME/zelvora/cabinet/cabinets"
line=$(grep -E '^  on Linux: +zelvora --join ws://' "$work/first.out")
check "it prints the Linux program's line to share" \
  eval '[[ $line =~ zelvora\ --join\ ws://[0-9.]+:([0-9]+)/([0-9a-f]{32})$ ]]'
port=${BASH_REMATCH[1]:-0}
code=${BASH_REMATCH[2]:-}
if ((serves_page)); then
  check "... and the page's address, on the same port" \
    grep -qE "^  in a browser: +http://[0-9.]+:$port/\?cabinet=ws://[0-9.]+:$port/$code\$" "$work/first.out"
else
  check "... and says that this server serves no page" grep -q 'serves no page' "$work/first.err"
fi
refused() { ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
check "the server is stopped when it ends (its port refuses)" refused
run second
check "the next start comes back to the same cabinet" grep -q "/$code\$" "$work/second.out"
timeout 10 "$play" --cabinet --bogus >"$work/bad.out" 2>"$work/bad.err"
check "a flag it does not know is a usage error" same_status $? 2
check "... naming it" grep -q "not '--bogus'" "$work/bad.err"
exit $((failures > 0))
