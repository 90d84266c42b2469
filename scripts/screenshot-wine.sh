#!/usr/bin/env bash
# Takes docs/screenshot-wine.png: quorvel.exe under Wine on a private Xvfb, animating, caught
# showing spin frame 12 (the same picture every time), with the window frame Wine draws itself.
#   screenshot-wine.sh [output.png]
# Installs what the tests need; needs the windows build's quorvel.exe (or QUORVEL_EXE) and its
# build-machine tools (framematch), and builds them if either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
out="${1:-docs/screenshot-wine.png}"
tools=build/windows/host-tools/tools
exe="${QUORVEL_EXE:-build/windows/quorvel.exe}"
if [ ! -e "$exe" ] || [ ! -x "$tools/framematch" ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target quorvel host_tools >/dev/null
fi

QUORVEL_TOOLS_DIR="$tools" scripts/python.sh -m harness.screenshot wine "$out" "$exe"
