#!/usr/bin/env bash
# The players' ./play --headless, run by run_sdl.sh:
#   checks_play.sh <build-dir> <demo.replay> <work-dir>
# ./play builds the play preset (build/play beside the sources) when it is
# not up to date, plays the demo without a window and writes the picture a
# player would see: the window's client area at 1x, the same pixels as the
# demo's last frame in the window, here taken from the given build's runner.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"

echo "# ./play --headless"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$root/play" --headless) >"$work/play.out" 2>"$work/play.err"
status=$?
check "./play --headless exits with 0" same "$status" "0"
[[ $status == 0 ]] || sed 's/^/    /' "$work/play.err" | tail -n 20
shot=$work/zelvora-demo.png
check "it writes zelvora-demo.png where it is run" test -s "$shot"
check "it prints the state line of tick 300" grep -q "^tick=300 " "$work/play.out"
if [[ -s $shot ]]; then
  check "the picture is the window's client area, 384 x 391" \
    same "$(identify -format '%wx%h' "$shot")" "384x391"
  if quiet "$replayer" --replay "$demo" --ticks 300 --frame "$work/frame.png"; then
    convert "$work/frame.png" -crop 384x391+0+0 +repage "$work/want.png"
    check "... with the demo's last frame as the window shows it" \
      same "$(compare -metric AE "$work/want.png" "$shot" null: 2>&1)" "0"
  else
    fail "zelvora-replay draws tick 300 of the demo"
  fi
fi

echo "# $failures failure(s)"
((failures == 0))
