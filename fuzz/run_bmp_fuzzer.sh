#!/bin/sh
# Builds the .bmp reader fuzzer with clang (libFuzzer + ASan + UBSan) and runs
# it on the seed corpus for a bounded time.
#   fuzz/run_bmp_fuzzer.sh [seconds]      (default 30)
# The binary and the grown corpus go to build/fuzz/, or to $FUZZ_OUT when set
# (the committed seeds in fuzz/corpus/bmp/ are only read). Exits non-zero when the fuzzer finds a
# fault; the crashing input is left in build/fuzz/ as crash-*.
set -eu
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_OUT:-$root/build/fuzz}
mkdir -p "$out/corpus"
cxx=${CXX_FUZZ:-clang++}
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/fuzz/bmp_fuzzer.cpp" "$root/graphics/bitmap_read.cpp" \
  "$root/graphics/bitmap_scale.cpp" "$root/files/read_file.cpp" "$root/files/file_stamp.cpp" \
  -o "$out/bmp_fuzzer"
cd "$out"
exec ./bmp_fuzzer -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 corpus "$root/fuzz/corpus/bmp"
