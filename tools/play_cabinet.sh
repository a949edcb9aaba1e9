#!/usr/bin/env bash
# ./play --cabinet [--port N] [--no-window]: a shared cabinet for friends on
# the local network. Builds the game (the play preset) and the browser page
# (the web preset), starts zelvora-cabinet on every address of this machine
# (--listen 0.0.0.0) with its cabinet and medals in the user's state folder
# (the same cabinet and medals come back the next time), serving the page on
# the same port, prints the address to share and opens the game seated at the
# cabinet. The server stops when the game ends.
#   --port N      the server's port (default 8720; 0: any free one)
#   --no-window   print the address, then stop the server (no game window)
# ZELVORA_PLAY_BUILD_DIR: a build tree to use as it is (no build; for tests),
# with the page from ZELVORA_PLAY_SITE when that is set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

port=8720
window=1
while (($#)); do
  case $1 in
    --port)
      [[ ${2:-} =~ ^[0-9]{1,5}$ ]] && ((10#${2} <= 65535)) ||
        { echo "play: --port needs a port from 0 (any free one) to 65535" >&2; exit 2; }
      port=$2
      shift 2
      ;;
    --no-window) window=0; shift ;;
    *) echo "play: --cabinet takes --port N and --no-window, not '$1'" >&2; exit 2 ;;
  esac
done
if ((window)) && [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open;" >&2
  echo "play: './play --cabinet --no-window' prints the address without one." >&2
  exit 1
fi

# The state folder, as the game finds it: XDG_STATE_HOME when it is an
# absolute path, else ~/.local/state.
if [[ ${XDG_STATE_HOME:-} == /* ]]; then
  state_home=$XDG_STATE_HOME
elif [[ ${HOME:-} == /* ]]; then
  state_home=$HOME/.local/state
else
  echo "play: neither XDG_STATE_HOME nor HOME is an absolute path: no place for the cabinet" >&2
  exit 1
fi
state=$state_home/zelvora/cabinet

log="$(mktemp "${TMPDIR:-/tmp}/zelvora-cabinet.XXXXXX")"
server_out="$(mktemp "${TMPDIR:-/tmp}/zelvora-cabinet-server.XXXXXX")"
server_pid=""
stop_server() {
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    # It commits every cabinet as it stops; a server that hangs is not waited
    # for past 10 s.
    for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$log" "$server_out"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

site=""
if [[ -n ${ZELVORA_PLAY_BUILD_DIR:-} ]]; then
  build=$ZELVORA_PLAY_BUILD_DIR
  site=${ZELVORA_PLAY_SITE:-}
else
  build=$root/build/play
  source "$root/tools/ci/packages.sh"
  # The page is half of the cabinet: friends without the Linux program join
  # from a browser, so its packages come too.
  ensure_packages "${zelvora_build_packages[@]}" "${zelvora_web_packages[@]}"
  source "$root/tools/ci/jobs.sh"
  jobs=$(zelvora_jobs)
  echo "play: building Zelvora and its cabinet server in $build ..." >&2
  if ! (cd "$root" && cmake --preset play && cmake --build --preset play -j"$jobs") >"$log" 2>&1; then
    cat "$log" >&2
    echo "play: the build failed (output above)." >&2
    exit 1
  fi
  # The page, for friends without the Linux program; without Emscripten they
  # join with the Linux program only.
  if command -v emcmake >/dev/null && command -v node >/dev/null; then
    echo "play: building the browser page in $root/build/web ..." >&2
    if (cd "$root" && cmake --preset web && cmake --build --preset web --target zelvora_site \
          -j"$jobs") >"$log" 2>&1; then
      site=$root/build/web/site
    else
      cat "$log" >&2
      echo "play: the page's build failed (output above); the cabinet runs without the page." >&2
    fi
  else
    echo "play: no Emscripten (sudo apt-get install ${zelvora_web_packages[*]}), so no page:" >&2
    echo "play: friends join with the Linux program." >&2
  fi
fi
server=$build/server/zelvora-cabinet
game=$build/shell/sdl/zelvora
for exe in "$server" "$game"; do
  [[ -x $exe ]] || { echo "play: $exe is missing" >&2; exit 1; }
done
web_args=()
if [[ -n $site ]]; then
  if "$server" --help | grep -q -- '--web DIR'; then
    web_args=(--web "$site")
  else
    echo "play: this zelvora-cabinet serves no page (no --web); friends join with the Linux program." >&2
    site=""
  fi
fi

mkdir -p "$state"
"$server" --listen 0.0.0.0 --port "$port" --cabinets 1 --state "$state" "${web_args[@]}" \
  >"$server_out" 2> >(sed 's/^/play: server: /' >&2) &
server_pid=$!
# The server prints "listening ADDR PORT" and then each cabinet's code.
started() { grep -q '^cabinet ' "$server_out" || ! kill -0 "$server_pid" 2>/dev/null; }
for _ in $(seq 300); do started && break; sleep 0.1; done
code=$(awk '/^cabinet /{print $2; exit}' "$server_out")
bound=$(awk '/^listening /{print $3; exit}' "$server_out")
if [[ -z $code || -z $bound ]]; then
  echo "play: the cabinet server did not start on port $port (is the port in use? try --port N)" >&2
  exit 1
fi

# This machine's address on the local network: the one its default route
# leaves from, else the first the host has, else only this machine.
lan=""
if command -v ip >/dev/null; then
  lan=$(ip -4 route get 192.0.2.1 2>/dev/null | awk '{for (i = 1; i < NF; i++) if ($i == "src") {print $(i + 1); exit}}')
fi
if [[ -z $lan ]] && command -v hostname >/dev/null; then
  lan=$(hostname -I 2>/dev/null | awk '{print $1}')
fi
lan=${lan:-127.0.0.1}

echo "play: the cabinet server listens on 0.0.0.0:$bound: every network of this machine, so"
echo "play: friends on the local network can join (keep the port closed to the internet)."
echo "play: its cabinet and the players' medals are kept in $state"
echo "play: share this with friends on the local network:"
if [[ -n $site ]]; then
  echo "  in a browser:  http://$lan:$bound/?cabinet=ws://$lan:$bound/$code"
fi
echo "  on Linux:      zelvora --join ws://$lan:$bound/$code"
if ((window == 0)); then exit 0; fi
echo "play: opening the game at the cabinet; the server stops when the game ends."
status=0
"$game" --join "ws://127.0.0.1:$bound/$code" || status=$?
exit $status
