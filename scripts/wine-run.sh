#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, made on first use.
#   wine-run.sh [--prefix DIR] program.exe [arguments...]
#   wine-run.sh [--prefix DIR] --hold | --release
# DIR defaults to $WINEPREFIX, else build/windows/wineprefix. The cross build passes its own
# build directory's prefix, so tests never touch ~/.wine and two build trees never share state.
#
# The prefix is created once (wineboot takes seconds) under a lock, so tests started in parallel
# by ctest -j wait for the first one instead of each initialising it. Console programs need no X
# display; a GUI program needs DISPLAY to point at a running X server (Xvfb will do).
set -euo pipefail

prefix="${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/windows/wineprefix}"
if [ "${1:-}" = "--prefix" ]; then
  prefix="$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--prefix DIR] program.exe [arguments...] | --hold | --release" >&2
  exit 2
fi
command -v wine >/dev/null || { echo "wine-run.sh: wine is not installed" >&2; exit 127; }

mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all

# The stamp is named after what the set-up below does, so a prefix an older set-up made (before
# the fonts, say) is set up again rather than failing tests that need what it lacks.
ready="$prefix/.quorvel-ready-fonts"
if [ ! -e "$ready" ]; then
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -e "$ready" ]; then
    # Debian's Wine looks for its own fonts (fonts-wine: Tahoma, and Marlett for the symbols of
    # the caption buttons it draws) under a data directory it spells with "..", which its file
    # name translation refuses, so it is told where they are.
    fonts=()
    [ -d /usr/share/wine/fonts ] &&
      fonts=(reg add 'HKCU\Software\Wine\Fonts' /v Path /d 'Z:\usr\share\wine\fonts' /f)
    # Mono and Gecko are not wanted; without the override wineboot asks to download them.
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >"$prefix.init.log" 2>&1 ||
      ! { [ ${#fonts[@]} -eq 0 ] || wine "${fonts[@]}" >>"$prefix.init.log" 2>&1; } ||
      ! wineserver --wait >>"$prefix.init.log" 2>&1; then
      echo "wine-run.sh: initialising $prefix failed, see $prefix.init.log" >&2
      exit 1
    fi
    touch "$ready"
  fi
  exec 9>&-
fi

# A wineserver ends a few seconds after its last program, and a program that connects just then
# fails with "recvmsg: Connection reset by peer". Tests run one after another with gaps of that
# size when the machine is busy, so ctest holds the server (and Wine's own services, started here
# with no test's output pipe to keep open) for the whole run, and releases it at the end.
case "$1" in
  --hold)
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
    exit 0
    ;;
  --release)
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    exit 0
    ;;
esac

# A GoogleTest program asked for its XML report (every test of the cross build is) is judged by
# tests/harness/wine_once_more.py, which tells Wine's own crash after a complete passing report
# from a failure of the program's, and runs only that crash once more, saying so.
for arg in "$@"; do
  case "$arg" in
    --gtest_output=xml:*)
      exec python3 "$(dirname "$0")/../tests/harness/wine_once_more.py" \
        "${arg#--gtest_output=xml:}" wine "$@"
      ;;
  esac
done

# msvcrt writes text-mode stdout with CR LF line ends; strip the CRs so output parsed on this side
# (gtest_discover_tests reads --gtest_list_tests) sees plain lines, each as soon as the program
# writes it (a listener's lines are read while it runs). pipefail keeps wine's status.
wine "$@" | stdbuf -oL tr -d '\r'
