#!/bin/bash
# The AppStream metainfo from its template, with and without a home page:
#   check_metainfo.sh SOURCE_DIR WORK_DIR [APPSTREAMCLI]
# Without one it names no web address (no url, no screenshot); with one its
# url and screenshots lie under it; either way appstreamcli validate --no-net
# (when given) accepts it. A home page that is no plain web address is
# refused and nothing is written.
set -uo pipefail
source_dir=${1:?usage: check_metainfo.sh SOURCE_DIR WORK_DIR [APPSTREAMCLI]}
work=${2:?usage: check_metainfo.sh SOURCE_DIR WORK_DIR [APPSTREAMCLI]}
appstreamcli=${3:-}
template=$source_dir/shell/sdl/io.github.zelvora.Zelvora.metainfo.xml.in
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() {  # description command...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
rm -rf "$work" && mkdir -p "$work"

# write NAME HOMEPAGE: the metainfo for that home page in $work/NAME.xml.
write() {
  cmake -DTEMPLATE="$template" -DOUTPUT="$work/$1.xml" "-DHOMEPAGE=$2" \
    -P "$source_dir/cmake/metainfo.cmake" >"$work/$1.log" 2>&1
}
# The url elements and screenshot images, one "url TYPE ADDRESS" or
# "image ADDRESS" a line.
addresses() {
  python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for url in root.iter("url"):
    print("url", url.get("type"), (url.text or "").strip())
for image in root.iterfind("./screenshots/screenshot/image"):
    print("image", (image.text or "").strip())
for _ in root.iter("screenshots"):
    print("screenshots")
PY
}
validates() {
  [[ -z $appstreamcli ]] || "$appstreamcli" validate --no-net "$1" >"$1.validate" 2>&1
}

echo "# without a home page"
if write none ""; then
  check "it names no url and no screenshot" test -z "$(addresses "$work/none.xml")"
  check "no web address at all" bash -c "! grep -q '://' '$work/none.xml'"
  check "appstreamcli validate --no-net accepts it" validates "$work/none.xml"
else
  fail "an empty home page is taken: $(tail -n 3 "$work/none.log")"
fi

echo "# with a home page"
home=https://example.org/zelvora
for given in "$home" "$home/"; do
  if write home "$given"; then
    addresses "$work/home.xml" >"$work/home.txt"
    check "'$given': the homepage url is $home" grep -qx "url homepage $home" "$work/home.txt"
    for tick in 31 140; do
      check "'$given': the screenshot of tick $tick is under it" \
        grep -qx "image $home/screenshots/demo-tick-$tick.png" "$work/home.txt"
    done
    check "'$given': every address is under it" \
      test -z "$(grep -E '^(url|image) ' "$work/home.txt" | grep -v " $home/\?[^ ]*$")"
    check "'$given': appstreamcli validate --no-net accepts it" validates "$work/home.xml"
  else
    fail "the home page '$given' is taken: $(tail -n 3 "$work/home.log")"
  fi
done

echo "# a home page that is no plain web address"
for bad in 'example.org' 'ftp://example.org' 'javascript:alert(1)' \
  'https://example.org/"><url>x</url>' 'https://example.org/a&b' 'https://example.org/a b' \
  'https://example.org/?page=' 'https://example.org/#top'; do
  rm -f "$work/bad.xml"
  if write bad "$bad"; then
    fail "'$bad' is taken"
  else
    check "'$bad' is refused, naming ZELVORA_HOMEPAGE" grep -q "ZELVORA_HOMEPAGE" "$work/bad.log"
    check "... and nothing is written" test ! -e "$work/bad.xml"
  fi
done

echo "# $failures failure(s)"
((failures == 0))
