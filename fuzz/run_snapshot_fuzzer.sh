#!/bin/sh
# Builds the snapshot reader fuzzer with clang (libFuzzer + ASan + UBSan) and
# runs it on the seed corpus for a bounded time.
#   fuzz/run_snapshot_fuzzer.sh [seconds]      (default 30)
# The binary and the grown corpus go to build/fuzz/, or to $FUZZ_OUT when set
# (the committed seeds in fuzz/corpus/snapshot/ are only read). Exits non-zero
# when the fuzzer finds a fault; the crashing input is left there as crash-*.
set -eu
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_OUT:-$root/build/fuzz}
mkdir -p "$out/snapshot-corpus"
cxx=${CXX_FUZZ:-clang++}
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/fuzz/snapshot_fuzzer.cpp" "$root/replay/snapshot.cpp" \
  "$root/files/read_file.cpp" "$root/files/file_stamp.cpp" "$root/files/file_sync.cpp" \
  "$root/machine/machine_state.cpp" "$root/machine/fast_engine_work.cpp" \
  "$root/machine/contact_table.cpp" -o "$out/snapshot_fuzzer"
cd "$out"
exec ./snapshot_fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 snapshot-corpus "$root/fuzz/corpus/snapshot"
