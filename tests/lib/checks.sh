# The pass/fail bookkeeping of the shell-script checks: source it, run
# `check WHAT CMD...` (or pass/fail by hand), and end with the count in
# $failures.
failures=0
pass() { echo "ok   - $1"; }
fail() {
  echo "FAIL - $1"
  failures=$((failures + 1))
}
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
