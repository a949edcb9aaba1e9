#!/usr/bin/env bash
# Every Wine prefix of the project is made here, and every Wine process runs in
# the one environment set here, so that a Windows program sees the same
# system on every machine: the Japanese ANSI code page (932) the game is
# written for, "ＭＳ ゴシック" drawn with IPA Gothic, UTC, no audio device,
# a home of its own and no display but one the caller made on purpose.
#
#   tools/ci/wine_prefix.sh PREFIX                   makes PREFIX ready
#   tools/ci/wine_prefix.sh PREFIX PROGRAM [ARG...]  then runs PROGRAM under wine
#
# Sourced (by scripts that run many Wine processes on their own display), it
# defines wine_environment PREFIX [--display] and wine_prefix_ready.
# The Windows build uses the second form as its cross-compiling emulator,
# so its tests and its asset generator run in <build>/wineprefix.

wine_prefix_script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")

# The locale Wine takes its code pages from. Made when missing, as root.
wine_locale_ready() {
  locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "wine_prefix.sh: the ja_JP.UTF-8 locale is missing; as root run:" >&2
    echo "  apt-get install locales && localedef -i ja_JP -f UTF-8 ja_JP.UTF-8" >&2
    return 2
  fi
  echo "wine_prefix.sh: generating the ja_JP.UTF-8 locale" >&2
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 || {
    echo "wine_prefix.sh: localedef could not make ja_JP.UTF-8 (is the locales package installed?)" >&2
    return 2
  }
}

# wine_environment PREFIX [--display]: exports the environment of every Wine
# process of the project. The display the caller has is kept only with
# --display (the end-to-end checks make their own Xvfb); without it Wine
# runs with no display at all.
wine_environment() {
  local prefix=$1
  mkdir -p "$prefix" || return 2
  prefix=$(cd "$prefix" && pwd)
  export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
  # No .NET or Gecko installers; no sound card, whatever the machine has.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="
  wine_locale_ready || return 2
  export LC_ALL=ja_JP.UTF-8 TZ=UTC
  unset LANGUAGE
  # Wine links the prefix's user folders to the home's, and fontconfig reads
  # faces and settings from it: a home of the prefix's own.
  export HOME=$prefix/home
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_CONFIG_DIRS XDG_DATA_DIRS
  unset FONTCONFIG_FILE FONTCONFIG_PATH
  mkdir -p "$HOME" || return 2
  if [[ ${2:-} != --display ]]; then unset DISPLAY WAYLAND_DISPLAY; fi
}

# The registry settings of every prefix, as regedit reads them (UTF-16LE
# with a byte-order mark). The game's face and its proportional sibling map
# to the IPA faces that fonts-ipafont-gothic installs; with no window
# manager (Xvfb), Wine draws captions, frames and close boxes itself, as
# Windows does.
wine_registry() {
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"ＭＳ ゴシック"="IPAGothic"' '"MS Gothic"="IPAGothic"' \
    '"ＭＳ Ｐゴシック"="IPAPGothic"' '"MS PGothic"="IPAPGothic"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' '"Managed"="N"' '' |
    iconv -f UTF-8 -t UTF-16LE | {
    printf '\xff\xfe'
    cat
  }
}

# wine_prefix_ready: makes $WINEPREFIX (wine_environment first) once, and
# again after this script changed. Callers that start together wait on a
# lock for the first to finish.
wine_prefix_ready() {
  local stamp=$WINEPREFIX/.zelvora-prefix
  [[ -f $stamp && $stamp -nt $wine_prefix_script ]] && return 0
  (
    flock 9 || exit 2
    [[ -f $stamp && $stamp -nt $wine_prefix_script ]] && exit 0
    echo "wine_prefix.sh: making the Wine prefix $WINEPREFIX" >&2
    wineboot --init >/dev/null 2>&1
    wineserver -w
    wine_registry >"$WINEPREFIX/zelvora.reg"
    # Drive Z: is the Unix root in a new prefix.
    wine regedit /S "Z:${WINEPREFIX//\//\\}\\zelvora.reg" >/dev/null 2>&1
    wineserver -w
    grep -q 'IPAGothic' "$WINEPREFIX/user.reg" || {
      echo "wine_prefix.sh: regedit did not take the font replacements into $WINEPREFIX" >&2
      exit 2
    }
    # Debian's Wine finds its Marlett (the caption buttons' glyphs) only in
    # the prefix's font folder; without it the buttons show as "0 1 r".
    if [[ -f /usr/share/wine/fonts/marlett.ttf ]]; then
      cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    touch "$stamp"
  ) 9>"$WINEPREFIX/.zelvora-prefix.lock"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  if [[ $# -lt 1 ]]; then
    echo "usage: $0 PREFIX [PROGRAM [ARG...]]" >&2
    exit 2
  fi
  wine_environment "$1" || exit 2
  shift
  wine_prefix_ready || exit 2
  [[ $# -eq 0 ]] && exit 0
  exec wine "$@"
fi
