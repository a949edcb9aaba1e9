#!/bin/bash
# Rewrites the golden traces (the replays golden.list names) from a build's
# zelvora-replay. Only for a change that is meant to change the game's
# behaviour: say why in the commit. With OUT_DIR the traces go there instead.
set -euo pipefail
build=${1:?usage: refresh_golden.sh BUILD_DIR [OUT_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here}
line=0
while read -r name ticks _ || [[ -n ${name:-} ]]; do
  line=$((line + 1))
  [[ -z ${name:-} || $name == \#* ]] && continue
  if [[ ! $name =~ ^[a-z0-9_-]+$ || ! ${ticks:-} =~ ^[0-9]+$ ]]; then
    echo "refresh_golden.sh: $here/golden.list:$line: not 'NAME TICKS [TICK...]'" >&2
    exit 1
  fi
  "$build/replay/zelvora-replay" --replay "$here/$name.replay" --ticks "$ticks" --trace >"$out/$name.trace"
  echo "wrote $out/$name.trace"
done <"$here/golden.list"
