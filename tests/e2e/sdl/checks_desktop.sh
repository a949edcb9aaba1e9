#!/usr/bin/env bash
# The desktop side of the installed program, run by run_sdl.sh:
#   checks_desktop.sh <build-dir> <demo.replay> <work-dir>
#
# Installs the build into a prefix of its own and checks what a desktop and a
# software centre read there: the manual page, the AppStream metainfo and its
# screenshots, and the icons. No window is opened and nothing is timed: the
# screenshots are compared with the frames the installed zelvora-replay draws
# for the ticks their names give.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  fail "cmake --install: $(tail -n 3 "$work/install.log")"
  echo "# $failures failure(s)"
  exit 1
fi
share=$prefix/share

# --- the manual page ----------------------------------------------------------
echo "# manual page"
page=$share/man/man6/zelvora.6
check "installs share/man/man6/zelvora.6" test -s "$page"
if [[ -s $page ]]; then
  if command -v groff >/dev/null; then
    # -ww: every warning; -z: no output. Any message is a fault of the page.
    check "groff reads it without a warning" same "$(groff -man -Tutf8 -ww -z "$page" 2>&1)" ""
  fi
  if command -v mandoc >/dev/null; then
    check "mandoc -Tlint finds nothing" same "$(mandoc -Tlint -W warning "$page" 2>&1)" ""
  fi
  if command -v man >/dev/null; then
    MANWIDTH=200 man -l "$page" 2>/dev/null | col -b >"$work/man.txt"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "SEE ALSO"; do
      check "it has the section $section" grep -qx "$section" "$work/man.txt"
    done
    check "NAME says what zelvora is" grep -qE '^ +zelvora - .+' "$work/man.txt"
    check "SEE ALSO names zelvora-replay" \
      bash -c "sed -n '/^SEE ALSO/,\$p' '$work/man.txt' | grep -q zelvora-replay"
    for file in machine.state XDG_STATE_HOME XDG_CONFIG_HOME /zelvora/settings share/zelvora; do
      check "FILES names $file" \
        bash -c "sed -n '/^FILES/,/^[A-Z]/p' '$work/man.txt' | grep -qF -- '$file'"
    done
  fi
  # Every option `zelvora --help` lists is described under OPTIONS (as a tag
  # line of its own, in the roff source with \- for each dash).
  mapfile -t flags < <("$prefix/bin/zelvora" --help 2>&1 | grep -oE '^ +--[a-z][a-z-]*' | tr -d ' ')
  check "zelvora --help lists options" at_least "${#flags[@]}" 5
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed 's/\\-/-/g' >"$work/options.roff"
  for flag in "${flags[@]}"; do
    check "OPTIONS describes $flag" grep -qE "^\.(B|BI|BR) $flag( |\$)" "$work/options.roff"
  done
  sed -n '/^\.SH KEYS/,/^\.SH /p' "$page" >"$work/keys.roff"
  for key in Left Right P M H F11 Alt+Enter F1 Ctrl+Q; do
    check "KEYS describes $key" grep -qE "^\.(B|BR) (.*[ \"])?${key//+/\\+}([ \",]|\$)" "$work/keys.roff"
  done
fi

# --- the AppStream metainfo and its screenshots --------------------------------
echo "# metainfo"
metainfo=$share/metainfo/io.github.zelvora.Zelvora.metainfo.xml
check "installs the metainfo" test -s "$metainfo"
if [[ -s $metainfo ]]; then
  if command -v appstreamcli >/dev/null; then
    check "appstreamcli validate --no-net accepts it" quiet appstreamcli validate --no-net "$metainfo"
  fi
  # One line per screenshot image: URL WIDTH HEIGHT; then the rating.
  python3 - "$metainfo" >"$work/metainfo.txt" <<'EOF'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for image in root.iterfind("./screenshots/screenshot/image"):
    print("image", (image.text or "").strip(), image.get("width"), image.get("height"))
for rating in root.iterfind("./content_rating"):
    print("rating", rating.get("type"))
    for attribute in rating.iterfind("content_attribute"):
        print("attribute", attribute.get("id"), (attribute.text or "").strip())
EOF
  check "the content rating is OARS 1.1" grep -qx "rating oars-1.1" "$work/metainfo.txt"
  check "... with simulated gambling (credits, no money) rated mild" \
    grep -qx "attribute money-gambling mild" "$work/metainfo.txt"
  check "... and no money bought or spent" \
    same "$(grep -cE '^attribute money-(purchasing|advertising) (mild|moderate|intense)' "$work/metainfo.txt")" "0"
  # Web addresses only from the build's home page: none without one.
  homepage=$(sed -n 's/^ZELVORA_HOMEPAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
  homepage=${homepage%/}
  if [[ -z $homepage ]]; then
    check "without a home page it lists no screenshots" same "$(grep -c '^image ' "$work/metainfo.txt")" "0"
    check "... and names no web address" same "$(grep -c '://' "$metainfo")" "0"
  else
    check "it lists screenshots" at_least "$(grep -c '^image ' "$work/metainfo.txt")" 1
    check "... each under the home page $homepage" \
      same "$(grep '^image ' "$work/metainfo.txt" | grep -vc "^image $homepage/screenshots/")" "0"
  fi
  shots=$share/zelvora/screenshots
  # The screenshots the metainfo lists, or without a home page every one
  # installed, at the size of the window's view at twice the size.
  if [[ -n $homepage ]]; then
    grep '^image ' "$work/metainfo.txt" >"$work/shots.txt"
  else
    for shot in "$shots"/*.png; do
      [[ -e $shot ]] && echo "image $shot 768 782"
    done >"$work/shots.txt"
    check "installs screenshots all the same" at_least "$(grep -c . "$work/shots.txt")" 1
  fi
  while read -r _ url width height; do
    name=${url##*/}
    shot=$shots/$name
    check "$name is installed in share/zelvora/screenshots" test -s "$shot"
    [[ -s $shot ]] || continue
    check "$name is ${width} x ${height}" same "$(identify -format '%wx%h' "$shot")" "${width}x${height}"
    if [[ ! $name =~ ^demo-tick-([0-9]+)\.png$ ]]; then
      fail "$name names no tick of the demo"
      continue
    fi
    tick=${BASH_REMATCH[1]}
    # The window's view (its client area from the top-left corner of the
    # frame) at twice the size, nearest neighbour.
    frame=$work/frame-$tick.png
    if quiet "$prefix/bin/zelvora-replay" --replay "$demo" --ticks "$tick" --frame "$frame"; then
      convert "$frame" -crop 384x391+0+0 +repage -sample 200% "$work/want-$tick.png"
      check "$name is the demo's frame at tick $tick as the window shows it, 2x" \
        same "$(compare -metric AE "$work/want-$tick.png" "$shot" null: 2>&1)" "0"
    else
      fail "zelvora-replay draws tick $tick of the demo"
    fi
  done <"$work/shots.txt"
fi

# --- the icons ------------------------------------------------------------------
echo "# icons"
ico=$share/zelvora/icons/zelvora107.ico
icon() { echo "$share/icons/hicolor/${1}x${1}/apps/zelvora.png"; }
for n in 16 32 48 64 128 256; do
  check "installs the ${n} x ${n} icon, RGBA" same "$(identify -format '%wx%h %[channels]' "$(icon $n)" 2>&1)" "${n}x${n} srgba"
done
# 16 and 32 are the window icon's own images (colours and mask); the larger
# ones are the same picture: reduced to 32 x 32 they stay close to it. (A
# different picture, such as a coin on a square, is off by 0.4 and more.)
check "the 32 x 32 icon is the window icon's 32 x 32 image" \
  same "$(compare -metric AE "${ico}[0]" "$(icon 32)" null: 2>&1)" "0"
check "the 16 x 16 icon is the window icon's 16 x 16 image" \
  same "$(compare -metric AE "${ico}[1]" "$(icon 16)" null: 2>&1)" "0"
for n in 48 64 128 256; do
  convert "$(icon $n)" -filter box -resize 32x32 "$work/icon-$n-at-32.png"
  error=$(compare -metric RMSE "${ico}[0]" "$work/icon-$n-at-32.png" null: 2>&1 | sed -E 's/.*\((.*)\)/\1/')
  check "the ${n} x ${n} icon reduced to 32 x 32 is the window icon (RMSE $error < 0.12)" \
    python3 -c "import sys; sys.exit(0 if float('$error') < 0.12 else 1)"
done

echo "# $failures failure(s)"
((failures == 0))
