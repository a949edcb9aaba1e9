#!/usr/bin/env bash
# The commands the README gives a newcomer, and the job counts of the scripts:
#   check_commands.sh SOURCE_DIR BUILD_DIR WORK_DIR
# - no `cmake --build`, `make` or `ctest` in the README, the docs or a script
#   asks for -j without a number (Makefiles then start unlimited jobs), and
#   every `cmake --build` in the README builds in parallel;
# - every build/<preset>/ path the README names is one that ./play makes
#   (build/play) or that the same paragraph configures (--preset <preset>);
# - the README's runner examples run: each build/play/... line of its code
#   blocks, with BUILD_DIR standing in for build/play, exits with 0;
# - ZELVORA_JOBS sets the job count of ./test and ./play (the cores when
#   unset or empty); a value that is no count is refused with a message.
set -uo pipefail
source_dir=${1:?usage: check_commands.sh SOURCE_DIR BUILD_DIR WORK_DIR}
build=${2:?usage: check_commands.sh SOURCE_DIR BUILD_DIR WORK_DIR}
work=${3:?usage: check_commands.sh SOURCE_DIR BUILD_DIR WORK_DIR}
readme=$source_dir/README.md
failures=0
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "# job counts"
mapfile -t files < <(cd "$source_dir" && {
  ls README.md docs/*.md play test 2>/dev/null
  git ls-files '*.sh' 2>/dev/null || find . -name '*.sh' -not -path './build/*' | sed 's|^\./||'
} | sort -u)
bare=0
for file in "${files[@]}"; do
  # -j followed by neither a digit nor a quoted or expanded count.
  while IFS= read -r hit; do
    fail "$file:${hit%%:*}: -j without a number: ${hit#*:}"
    bare=1
  done < <(grep -nE '(cmake --build|make|ctest)\b.*[[:space:]]-j([[:space:]`)]|$)' "$source_dir/$file")
done
((bare == 0)) && echo "ok: no -j without a number in ${#files[@]} files"
while IFS= read -r hit; do
  fail "README.md:${hit%%:*}: cmake --build without -j: ${hit#*:}"
done < <(grep -n 'cmake --build' "$readme" | grep -v -- ' -j')

echo "# ZELVORA_JOBS"
# shellcheck source=../../tools/ci/jobs.sh
source "$source_dir/tools/ci/jobs.sh"
cores=$(nproc)
# value: the count it gives, or "refused"
for case in "unset:$cores" ":$cores" "1:1" "6:6" "4096:4096" "0:refused" "-2:refused" \
  "4097:refused" "12345:refused" "abc:refused" "4x:refused" " 4:refused" "08:refused"; do
  value=${case%:*}
  want=${case##*:}
  if [[ $value == unset ]]; then
    got=$(unset ZELVORA_JOBS; zelvora_jobs 2>"$work/jobs.err") || got=refused
  else
    got=$(ZELVORA_JOBS=$value zelvora_jobs 2>"$work/jobs.err") || got=refused
  fi
  if [[ $got != "$want" ]]; then
    fail "ZELVORA_JOBS='$value' gives '$got', not '$want'"
  elif [[ $want == refused ]] && ! grep -q "ZELVORA_JOBS='$value'" "$work/jobs.err"; then
    fail "ZELVORA_JOBS='$value' is refused without a message naming it"
  else
    echo "ok: ZELVORA_JOBS='$value' gives $want"
  fi
done
for script in test play tools/web/play_web.sh; do
  grep -q 'jobs=$(zelvora_jobs)' "$source_dir/$script" || fail "$script does not take its job count from zelvora_jobs"
done

echo "# build folders"
# Paragraphs (blank-line separated) of the README, one a line.
awk -v RS= '{ gsub(/\n/, " "); print NR ": " $0 }' "$readme" >"$work/paragraphs"
while IFS= read -r paragraph; do
  for preset in $(grep -oE '(^|[^[:alnum:]/._-])build/[a-z0-9-]+/' <<<"$paragraph" |
    sed -E 's|.*build/([a-z0-9-]+)/|\1|' | sort -u); do
    [[ $preset == play ]] && continue
    grep -q -- "--preset $preset" <<<"$paragraph" ||
      fail "README.md paragraph ${paragraph%%:*}: build/$preset/ is named, but neither ./play nor that paragraph makes it"
  done
done <"$work/paragraphs"

echo "# the runner examples"
mkdir -p "$work/build"
ln -s "$build" "$work/build/play"
ln -s "$source_dir/tests" "$work/tests"
ln -s "$source_dir/replay" "$work/replay"
mapfile -t examples < <(awk '/^```/ { inside = !inside; next } inside && /^build\/play\// { print }' "$readme")
((${#examples[@]} > 0)) || fail "the README's code blocks give no build/play/ command"
for example in "${examples[@]}"; do
  if (cd "$work" && bash -c "$example") >"$work/out.txt" 2>"$work/err.txt"; then
    echo "ok: $example"
  else
    fail "'$example' fails: $(tail -n 3 "$work/err.txt")"
  fi
done

echo "# $failures failure(s)"
((failures == 0))
