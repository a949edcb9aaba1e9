# Shared by ./test and ./play: the Debian packages Zelvora builds and tests with,
# installed when missing (as root), or named for the user to install.

# What the game itself needs to build and run (./play); the cabinet server's
# medal store adds SQLite, libpq (its PostgreSQL backend) and libcrypto, the
# server itself Boost.Asio and Boost.Beast (header-only).
zelvora_build_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libsqlite3-dev libpq-dev libssl-dev libboost-dev
)
# What the browser program adds (./play --web): Emscripten, and node to run it.
zelvora_web_packages=(emscripten nodejs)
# What the tests, benchmarks, fuzzer and the Windows build add (./test);
# postgresql gives the server binaries the store's tests start a cluster with.
zelvora_test_packages=(
  git libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
  xvfb xauth xdotool x11-utils imagemagick python3 locales time
  desktop-file-utils appstream groff-base mandoc lintian
  chromium
  postgresql
)

# ensure_packages PKG...: installs the packages that are not installed yet.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Zelvora needs these Debian packages, which are not installed:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "== installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
