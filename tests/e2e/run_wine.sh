#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine and Xvfb.
#
#   tests/e2e/run_wine.sh <windows-build-dir> <linux-release-build-dir>
#
# Runs zelvora.exe, zelvora-test.exe and the test driver (all from the Windows
# build) in a Wine prefix inside the Windows build dir, made by
# tools/ci/wine_prefix.sh: a Japanese ANSI code page (932) and "ＭＳ ゴシック"
# mapped to IPAGothic; on a private Xvfb display. Checks: the resources as
# loaded from the program file; the window, its menu, the accelerators and
# the About box; keys (held ones too), mouse and exit codes; the About box's
# timer apart from the game's; the GDI object count over many About box
# openings; the machine area of frozen Win32 frames against
# the Linux frames of the same ticks, and the HUD against a fresh run; the zip;
# and the traces of zelvora-replay.exe against the Linux zelvora-replay for the
# golden replays. No check depends on the machine's speed or load: waits are
# for conditions, and a screenshot counts only once the test build's published
# paints say which tick's frame it shows.
# Screenshots land in <windows-build-dir>/e2e/shots. Exit status 0 when all pass.
set -u -o pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 <windows-build-dir> <linux-release-build-dir>" >&2
  exit 2
fi
WIN_BUILD=$(cd "$1" && pwd) || { echo "$0: no such directory: $1" >&2; exit 2; }
LINUX_BUILD=$(cd "$2" && pwd) || { echo "$0: no such directory: $2" >&2; exit 2; }
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

ZELVORA_EXE=$WIN_BUILD/shell/win32/zelvora.exe
TEST_EXE=$WIN_BUILD/shell/win32/zelvora-test.exe
DRIVER_EXE=$WIN_BUILD/e2e-win32/zelvora-e2e-driver.exe
REPLAY_EXE=$WIN_BUILD/replay/zelvora-replay.exe
LINUX_REPLAY=$LINUX_BUILD/replay/zelvora-replay
ASSETS=$WIN_BUILD/assets
for file in "$ZELVORA_EXE" "$TEST_EXE" "$DRIVER_EXE" "$REPLAY_EXE" "$LINUX_REPLAY"; do
  if [[ ! -x $file ]]; then
    echo "$0: missing $file (build the Windows and Linux release builds first)" >&2
    exit 2
  fi
done
if ! compgen -G "$ASSETS/*.bmp" >/dev/null; then
  echo "$0: no bitmaps in $ASSETS (build the zelvora_assets target)" >&2
  exit 2
fi

OUT=$WIN_BUILD/e2e
SHOTS=$OUT/shots
mkdir -p "$SHOTS"
rm -f "$SHOTS"/*.bmp "$SHOTS"/*.png
FAILED=0
pass() { echo "ok - $*"; }
fail() { echo "not ok - $*"; FAILED=$((FAILED + 1)); }

# --- Every Wine process in the environment of tools/ci/wine_prefix.sh (the
# Japanese code page 932, UTC, a home of the prefix's own), on the display
# made here.
source "$SOURCE_DIR/tools/ci/wine_prefix.sh"
wine_environment "$OUT/wineprefix" --display || exit 2

# --- A private X display.
DISPLAY_NUMBER=""
for n in $(seq 91 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then DISPLAY_NUMBER=$n; break; fi
done
[[ -n $DISPLAY_NUMBER ]] || { echo "$0: no free X display" >&2; exit 2; }
Xvfb ":$DISPLAY_NUMBER" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
cleanup() {
  wineserver -k >/dev/null 2>&1
  kill "$XVFB_PID" >/dev/null 2>&1
  wait "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

# Windows paths of Unix files. A prefix maps drive Z: to /, so the path is
# made here rather than by winepath, which can answer nothing while other Wine
# processes are starting.
win() {
  if [[ $(readlink "$WINEPREFIX/dosdevices/z:") == / ]]; then
    local path=${1//\//\\}
    printf 'Z:%s\n' "$path"
  else
    winepath -w "$1" 2>/dev/null
  fi
}

# --- The Wine prefix, made as every prefix of the project is.
wine_prefix_ready || { echo "$0: cannot make the Wine prefix $WINEPREFIX" >&2; exit 2; }

# Runs one group of driver checks; its "ok"/"not ok" lines are counted here.
run_driver() {
  local output status started=$SECONDS
  output=$(timeout 900 wine "$DRIVER_EXE" "$@" 2>/dev/null | tr -d '\r')
  status=$?
  echo "$output"
  local bad
  bad=$(grep -c '^not ok' <<<"$output")
  FAILED=$((FAILED + bad))
  if [[ $status -ne 0 && $bad -eq 0 ]]; then fail "driver $1 exited with status $status"; fi
  grep -q '^# [0-9]* failed' <<<"$output" || fail "driver $1 did not finish"
  echo "# driver $1 took $((SECONDS - started)) s"
}

# One wineserver for the whole run (Wine processes started together against a
# server that is still starting can stall); the first driver run starts it.
wineserver -p >/dev/null 2>&1 &
echo "# resources"
run_driver resources "$(win "$ZELVORA_EXE")"

# --- The same traces from zelvora-replay.exe under Wine as from the Linux
# build. They run in the background while the window checks go on.
traces_started=$SECONDS
shopt -s nullglob
REPLAYS=("$SOURCE_DIR"/tests/replays/*.replay)
if [[ ${#REPLAYS[@]} -eq 0 ]]; then
  REPLAYS=("$OUT/own.replay")
  printf '0 right\n0 left\n3 right\n7 left\n12 right\n20 left\n40 right\n' >"$OUT/own.replay"
fi
declare -A TRACE_TICKS
TRACE_PIDS=()
for replay in "${REPLAYS[@]}"; do
  name=$(basename "$replay" .replay)
  # The tick count of a golden replay is kept beside it in tests/replays/CMakeLists.txt.
  ticks=$(grep -o "\b$name:[0-9]*" "$SOURCE_DIR/tests/replays/CMakeLists.txt" 2>/dev/null | head -1 | cut -d: -f2)
  TRACE_TICKS[$name]=${ticks:-400}
  "$LINUX_REPLAY" --replay "$replay" --ticks "${TRACE_TICKS[$name]}" --trace \
    >"$OUT/$name.linux.trace" 2>&1 &
  TRACE_PIDS+=($!)
  (cd "$ASSETS" && timeout 900 wine "$REPLAY_EXE" --assets "$(win "$ASSETS")" \
    --replay "$(win "$replay")" --ticks "${TRACE_TICKS[$name]}" --trace 2>&1 |
    tr -d '\r' >"$OUT/$name.wine.trace") &
  TRACE_PIDS+=($!)
done

echo "# shell: window, menu, accelerators, About box, exit"
run_driver shell "$(win "$ZELVORA_EXE")" "$(win "$ASSETS")" "$(win "$SHOTS")"

echo "# play: keys, mouse, the About box over the running machine, GDI objects"
run_driver play "$(win "$TEST_EXE")" "$(win "$ASSETS")" "$(win "$SHOTS")"

# --- The Win32 frames against the Linux frames of the same ticks. The test
# build stops after the first tick, moves on to the second, whose frame's HUD
# shows other credits, and a fresh run that clears its whole buffer before
# every tick stops at the second: its frame must equal the first run's.
FRAME_REPLAY=$SOURCE_DIR/tests/replays/spend.replay
# Frame 51 shows 9 credits where frame 50 showed 10 (the key at tick 50).
FRAME_TICKS=(36 51)
if [[ ! -f $FRAME_REPLAY ]]; then
  FRAME_REPLAY=$OUT/frame.replay
  printf '0 right\n0 left\n3 right\n7 left\n12 right\n20 left\n' >"$FRAME_REPLAY"
  FRAME_TICKS=(12 21)
fi
echo "# frame: $(basename "$FRAME_REPLAY") frozen after ${FRAME_TICKS[0]}, then ${FRAME_TICKS[1]} ticks"
# Both programs draw the same bitmap files (the generator gives the same bits on both).
same_assets=1
for bmp in "$ASSETS"/*.bmp; do
  cmp -s "$bmp" "$LINUX_BUILD/assets/$(basename "$bmp")" || { same_assets=0; echo "# differs: $(basename "$bmp")"; }
done
[[ $same_assets -eq 1 ]] && pass "the Windows and Linux builds drew the same bitmap files" ||
  fail "the Windows and Linux bitmap files differ"
FRAME_ARGS=()
for ticks in "${FRAME_TICKS[@]}"; do
  "$LINUX_REPLAY" --assets "$LINUX_BUILD/assets" --replay "$FRAME_REPLAY" --ticks "$ticks" --trace \
    --frame "$SHOTS/linux-frame-$ticks.png" >"$OUT/frame-linux-$ticks.trace" 2>"$OUT/frame-linux.err" ||
    fail "linux zelvora-replay for the frame of tick $ticks: $(head -1 "$OUT/frame-linux.err")"
  last=$(tail -1 "$OUT/frame-linux-$ticks.trace")
  hash=$(sed -n 's/.* hash=\([0-9a-f]*\).*/\1/p' <<<"$last")
  credits=$(sed -n 's/.* credits=\([0-9-]*\) .*/\1/p' <<<"$last")
  FRAME_ARGS+=("$ticks" "${hash:-none}" "${credits:-0}")
done
# From the X side meanwhile: the window as X sees it (once X has it at its
# size), and a screenshot of the screen.
rm -f "$OUT/xwininfo.txt"
(
  for _ in $(seq 600); do
    if xwininfo -root -tree 2>/dev/null | grep '"Zelvora"' | grep -q ' 400x450+'; then
      xwininfo -root -tree >"$OUT/xwininfo.txt" 2>&1
      import -window root "$SHOTS/x-screen.png" 2>/dev/null
      exit 0
    fi
    sleep 0.1
  done
  xwininfo -root -tree >"$OUT/xwininfo.txt" 2>&1
) &
X_WATCH=$!
run_driver frame "$(win "$TEST_EXE")" "$(win "$ASSETS")" "$(win "$SHOTS")" \
  "$(win "$FRAME_REPLAY")" "${FRAME_ARGS[@]}"
wait "$X_WATCH"
if grep '"Zelvora"' "$OUT/xwininfo.txt" 2>/dev/null | grep -q ' 400x450+'; then
  pass "X shows a 400x450 window named \"Zelvora\" (xwininfo; screenshot x-screen.png)"
else
  fail "xwininfo shows no 400x450 window \"Zelvora\": $(grep '"Zelvora"' "$OUT/xwininfo.txt" 2>/dev/null)"
fi
for shot in "client-frozen:${FRAME_TICKS[0]}" "client-second:${FRAME_TICKS[1]}"; do
  name=${shot%%:*}
  ticks=${shot##*:}
  if [[ -f $SHOTS/$name.bmp && -f $SHOTS/linux-frame-$ticks.png ]]; then
    if python3 "$SOURCE_DIR/tests/e2e/compare_frames.py" "$SHOTS/$name.bmp" \
      "$SHOTS/linux-frame-$ticks.png" "$SHOTS/frame-diff-$ticks.png"; then
      pass "the machine area of the Win32 frame equals the Linux frame after $ticks ticks"
    else
      fail "the machine area of the Win32 frame differs from the Linux frame after $ticks ticks (see $SHOTS/frame-diff-$ticks.png)"
    fi
  else
    fail "no frames of tick $ticks to compare"
  fi
done

# --- The zip for Windows users: one folder, Zelvora-<version>-win64, with the
# programs, the read-me, the bitmaps and the waves side by side in it and
# nothing else; the program is started from that folder.
echo "# zip: cpack, unpack, start"
rm -rf "$OUT/unpacked" && mkdir -p "$OUT/unpacked"
(cd "$WIN_BUILD" && cpack -G ZIP) >"$OUT/cpack.log" 2>&1
ZIP=$(sed -n 's/.*package: \(.*\.zip\) generated.*/\1/p' "$OUT/cpack.log")
if [[ -f $ZIP ]] && (cd "$OUT/unpacked" && unzip -q "$ZIP"); then
  FOLDER_NAME=$(basename "$ZIP" .zip)
  FOLDER=$OUT/unpacked/$FOLDER_NAME
  top=$(cd "$OUT/unpacked" && ls -A | tr '\n' ' ')
  [[ $top == "$FOLDER_NAME " && -d $FOLDER ]] && pass "the zip unpacks into the one folder $FOLDER_NAME" ||
    fail "the zip unpacks into: $top(expected the folder $FOLDER_NAME alone)"
  expected=$( (printf '%s\n' zelvora.exe zelvora-replay.exe README-windows.txt
    cd "$ASSETS" && ls -1 -- *.bmp *.wav) | sort)
  found=$(cd "$FOLDER" 2>/dev/null && find . -mindepth 1 | sed 's|^\./||' | sort)
  if [[ -n $found && $found == "$expected" ]]; then
    pass "the folder holds the programs, the read-me and all $(grep -c '\.\(bmp\|wav\)$' <<<"$found") bitmap and wave files side by side, and nothing else"
  else
    fail "the folder's files differ from the programs, read-me, bitmaps and waves:"
    diff <(echo "$expected") <(echo "$found") | head -10
  fi
  dlls=$(x86_64-w64-mingw32-objdump -p "$FOLDER/zelvora.exe" | sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
  [[ $dlls == "GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL WINMM.DLL " ]] &&
    pass "zelvora.exe needs only system DLLs: $dlls" || fail "zelvora.exe imports: $dlls"
  if [[ -f $FOLDER/zelvora.exe ]]; then
    run_driver unpacked "$(win "$FOLDER/zelvora.exe")" "$(win "$FOLDER")" "$(win "$SHOTS")"
  else
    fail "no zelvora.exe in $FOLDER"
  fi
else
  fail "cpack made no zip in $WIN_BUILD (see $OUT/cpack.log):"
  tail -5 "$OUT/cpack.log"
fi

# --- The traces started at the beginning.
echo "# traces: zelvora-replay.exe under Wine against Linux"
wait "${TRACE_PIDS[@]}"
for replay in "${REPLAYS[@]}"; do
  name=$(basename "$replay" .replay)
  ticks=${TRACE_TICKS[$name]}
  lines=$(wc -l <"$OUT/$name.linux.trace")
  if [[ $lines -eq $((ticks + 1)) ]] && cmp -s "$OUT/$name.linux.trace" "$OUT/$name.wine.trace"; then
    pass "$name: $lines trace lines from zelvora-replay.exe under Wine equal the Linux ones"
  else
    fail "$name: traces differ ($lines Linux lines, $ticks ticks); first difference:"
    diff "$OUT/$name.linux.trace" "$OUT/$name.wine.trace" | head -4
  fi
done
echo "# traces took $((SECONDS - traces_started)) s"

# --- PNG copies of the screenshots, for people.
for bmp in "$SHOTS"/*.bmp; do convert "$bmp" "${bmp%.bmp}.png" 2>/dev/null; done

echo "# done: $FAILED failed"
[[ $FAILED -eq 0 ]]
