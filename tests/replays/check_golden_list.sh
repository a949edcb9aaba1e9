#!/bin/bash
# golden.list is the one list of the golden replays:
#   check_golden_list.sh BUILD_DIR WORK_DIR
# every NAME.replay kept here is listed, every listed replay has its trace, and
# refresh_golden.sh, writing into WORK_DIR, gives exactly the listed traces,
# each equal to the kept one.
set -uo pipefail
build=${1:?usage: check_golden_list.sh BUILD_DIR WORK_DIR}
work=${2:?usage: check_golden_list.sh BUILD_DIR WORK_DIR}
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mapfile -t listed < <(sed -e 's/#.*//' "$here/golden.list" | awk 'NF { print $1 }')
((${#listed[@]} > 0)) || fail "golden.list names no replay"
for replay in "$here"/*.replay; do
  name=$(basename "$replay" .replay)
  printf '%s\n' "${listed[@]}" | grep -qx -- "$name" || fail "$name.replay is not in golden.list"
done
for name in "${listed[@]}"; do
  [[ -f $here/$name.replay ]] || fail "golden.list names $name, but $name.replay is missing"
  [[ -f $here/$name.trace ]] || fail "golden.list names $name, but $name.trace is missing"
done

rm -rf "$work" && mkdir -p "$work"
if ! bash "$here/refresh_golden.sh" "$build" "$work" >"$work/refresh.log" 2>&1; then
  fail "refresh_golden.sh: $(tail -n 3 "$work/refresh.log")"
fi
written=$(cd "$work" && ls -- *.trace 2>/dev/null | sed 's/\.trace$//' | sort)
same_names=$(printf '%s\n' "${listed[@]}" | sort)
[[ $written == "$same_names" ]] ||
  fail "refresh_golden.sh wrote [$(echo $written)], golden.list names [$(echo $same_names)]"
for name in "${listed[@]}"; do
  [[ -f $work/$name.trace ]] || continue
  cmp -s "$work/$name.trace" "$here/$name.trace" ||
    fail "refresh_golden.sh writes a $name.trace that differs from the kept one"
done
((failures == 0)) && echo "golden.list: ${#listed[@]} replays, every one kept and refreshed alike"
((failures == 0))
