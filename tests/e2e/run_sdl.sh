#!/usr/bin/env bash
# End-to-end tests of the Linux program under Xvfb.
#   tests/e2e/run_sdl.sh <build-dir>
# Needs the build's shell/sdl/zelvora, replay/zelvora-replay and assets/, and the
# packages xvfb, xauth, xdotool, x11-utils, imagemagick and python3.
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
for tool in xvfb-run xdotool xwininfo import compare convert python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_sdl.sh: $tool is missing (apt-get install xvfb xauth xdotool x11-utils imagemagick)" >&2
    exit 2
  fi
done
for file in shell/sdl/zelvora replay/zelvora-replay assets; do
  if [[ ! -e $build/$file ]]; then
    echo "run_sdl.sh: $build/$file is missing; build first" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-e2e-sdl.XXXXXX")"
keep=${ZELVORA_E2E_KEEP:-0}
cleanup() { if [[ $keep == 0 ]]; then rm -rf "$work"; else echo "run_sdl.sh: kept $work"; fi; }
trap cleanup EXIT

# The checks take nothing from the session that runs them: a home and XDG
# folders of their own (settings, saved machines, fontconfig's user faces),
# UTC, one locale, and the faces of tools/fonts.conf. A check file may point
# the XDG folders elsewhere in its work folder.
export HOME=$work/home TZ=UTC LC_ALL=C.UTF-8 FONTCONFIG_FILE=$here/../../tools/fonts.conf
export XDG_CONFIG_HOME=$HOME/.config XDG_STATE_HOME=$HOME/.local/state
export XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
unset LANGUAGE XDG_RUNTIME_DIR
mkdir -p "$HOME"

# One X server for every check file (checks.sh, then each checks_*.sh, every
# one in a work folder of its own); no window manager, so the window is
# exactly its client area. At 1600 x 1200 the window starts at 2x (it fits
# in 80% of the screen) and 3x is the most that fits the screen.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
  status=0
  for file in "$1"/sdl/checks.sh "$1"/sdl/checks_*.sh; do
    [[ -f $file ]] || continue
    name=$(basename "$file" .sh)
    mkdir -p "$4/$name"
    echo "## $name"
    bash "$file" "$2" "$3" "$4/$name" || status=1
  done
  exit $status
' run_sdl "$here" "$build" "$here/../../replay/demo.replay" "$work"
