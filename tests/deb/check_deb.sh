#!/usr/bin/env bash
# The Debian package of a build (the play build in ./test):
#   tests/deb/check_deb.sh <build-dir>
# Makes it with cpack -G DEB, has lintian find no error in it, checks its
# control fields and contents, unpacks it into a scratch root (dpkg -x) and
# runs the unpacked zelvora-replay there on every golden replay: the trace is
# the golden one and the frame the build's own, from the package's assets.
set -uo pipefail

if (($# != 1)); then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
replays=$source_dir/tests/replays
for tool in cpack lintian dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "check_deb.sh: $tool is missing (apt-get install cmake lintian dpkg-dev)" >&2
    exit 2
  fi
done
work="$(mktemp -d "${TMPDIR:-/tmp}/zelvora-deb.XXXXXX")"
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/lib/checks.sh"
quiet_version() { "$1" --version >/dev/null 2>&1; }
same() { [[ $1 == "$2" ]] || { echo "    got '$1', want '$2'" >&2; return 1; }; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/zelvora_${version}_${arch}.deb
rm -f "$deb"
echo "# cpack -G DEB"
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
  tail -n 20 "$work/cpack.log"
  fail "cpack -G DEB in $build"
  echo "# $failures failure(s)"
  exit 1
fi
check "makes $(basename "$deb")" test -s "$deb"
[[ -s $deb ]] || { echo "# $failures failure(s)"; exit 1; }

echo "# lintian"
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1
status=$?
sed 's/^/    /' "$work/lintian.txt"
check "lintian finds no error" same "$status" "0"

echo "# control"
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is zelvora" same "$(field Package)" "zelvora"
check "Version is $version" same "$(field Version)" "$version"
check "Architecture is $arch" same "$(field Architecture)" "$arch"
check "Section is games" same "$(field Section)" "games"
# dpkg-shlibdeps names the libraries' packages, with versions.
field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' >"$work/depends.txt"
for package in libc6 libstdc++6 libsdl2-2.0-0 libfreetype6 libfontconfig1; do
  check "Depends names $package" grep -qxF "$package" "$work/depends.txt"
done
homepage=$(sed -n 's/^ZELVORA_HOMEPAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
check "Homepage is the build's home page ('$homepage')" same "$(field Homepage)" "$homepage"

echo "# contents"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' >"$work/contents.txt"
for file in usr/games/zelvora usr/games/zelvora-replay \
  usr/share/zelvora/back.bmp usr/share/zelvora/coin.wav usr/share/zelvora/demo.replay \
  usr/share/zelvora/icons/zelvora107.ico usr/share/applications/zelvora.desktop \
  usr/share/icons/hicolor/32x32/apps/zelvora.png usr/share/icons/hicolor/256x256/apps/zelvora.png \
  usr/share/metainfo/io.github.zelvora.Zelvora.metainfo.xml usr/share/man/man6/zelvora.6.gz \
  usr/share/doc/zelvora/copyright usr/share/doc/zelvora/changelog.gz; do
  check "holds /$file" grep -qx "$file" "$work/contents.txt"
done
check "installs nothing outside /usr" same "$(grep -v '^usr/' "$work/contents.txt" | grep -vx '')" ""

echo "# unpacked into a scratch root"
root=$work/root
if dpkg -x "$deb" "$root"; then
  pass "dpkg -x"
  runner=$root/usr/games/zelvora-replay
  check "the game answers --version" quiet_version "$root/usr/games/zelvora"
  while read -r name ticks _; do
    [[ -z $name || $name == \#* ]] && continue
    "$runner" --replay "$replays/$name.replay" --ticks "$ticks" --trace \
      >"$work/$name.trace" 2>"$work/$name.err"
    check "the unpacked zelvora-replay plays $name.replay as its golden trace" \
      cmp -s "$work/$name.trace" "$replays/$name.trace"
    check "... and finds the package's assets" same "$(grep -c 'no asset directory' "$work/$name.err")" "0"
    check "... and draws the frame the build draws" \
      same "$("$runner" --replay "$replays/$name.replay" --ticks "$ticks" --frame-hash 2>&1)" \
      "$("$build/replay/zelvora-replay" --replay "$replays/$name.replay" --ticks "$ticks" --frame-hash 2>&1)"
  done <"$replays/golden.list"
else
  fail "dpkg -x"
fi

echo "# $failures failure(s)"
((failures == 0))
