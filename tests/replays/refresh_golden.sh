#!/bin/bash
# Rewrites the golden traces from a build's zelvora-replay. Only for a change
# that is meant to change the game's behaviour: say why in the commit.
set -euo pipefail
build=${1:?usage: refresh_golden.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
for entry in idle:400 spend:400 busy:3000; do
  name=${entry%%:*}
  ticks=${entry##*:}
  "$build/replay/zelvora-replay" --replay "$here/$name.replay" --ticks "$ticks" --trace >"$here/$name.trace"
  echo "wrote $here/$name.trace"
done
