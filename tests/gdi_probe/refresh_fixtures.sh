#!/bin/sh
# Rebuilds the GDI probe with MinGW, runs it under Wine and rewrites the Canvas
# fixtures in tests/canvas/fixtures/ with the pixels GDI gave.
# Usage: tests/gdi_probe/refresh_fixtures.sh [build dir]   (default build/gdi-probe)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/gdi-probe}
fixtures=$root/tests/canvas/fixtures
mkdir -p "$build" "$fixtures"
build=$(cd "$build" && pwd)

x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -static -static-libgcc \
  -static-libstdc++ -o "$build/gdi_probe.exe" "$here/gdi_probe.cpp" -lgdi32

# The probe runs in a prefix made and pinned as every prefix of the project is.
prefix=$build/wine

# The probe writes to a Unix path; Wine maps it through drive Z:.
cd "$build"
for group in game rect ellipse line slope grid clip; do
  "$root/tools/ci/wine_prefix.sh" "$prefix" "$build/gdi_probe.exe" "$group" "Z:$build/$group.txt"
  tr -d '\r' <"$build/$group.txt" >"$fixtures/$group.txt"
done
WINEPREFIX=$prefix wineserver -w
echo "fixtures written to $fixtures"
