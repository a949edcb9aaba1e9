#!/usr/bin/env bash
# ./play --web [PORT]: builds the browser program (the web preset) and serves
# it on 127.0.0.1, printing the address to open.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tools/ci/packages.sh"
ensure_packages "${zelvora_build_packages[@]}" "${zelvora_web_packages[@]}"
source "$root/tools/ci/jobs.sh"
jobs=$(zelvora_jobs)

log="$(mktemp "${TMPDIR:-/tmp}/zelvora-web.XXXXXX")"
trap 'rm -f "$log"' EXIT
echo "play: building the browser program in $root/build/web ..." >&2
if ! (cd "$root" && cmake --preset web && cmake --build --preset web --target zelvora_site \
      -j"$jobs") >"$log" 2>&1; then
  cat "$log" >&2
  echo "play: the web build failed (output above)." >&2
  exit 1
fi
exec node "$root/tools/web/serve.mjs" "$root/build/web/site" "${1:-8000}"
