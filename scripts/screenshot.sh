#!/usr/bin/env bash
# Takes docs/screenshot-linux.png: the linux build's quorvel on a private Xvfb, started with the
# keyboard and caught animating spin frame 12 (the same picture every time). No window manager runs
# there, so the picture is the window's client area, without a frame.
#   screenshot.sh [output.png]
# Installs what the tests need, and builds the program and the frame matcher in the linux preset
# when either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
out="${1:-docs/screenshot-linux.png}"

if [ ! -x build/linux/quorvel ] || [ ! -x build/linux/tools/framematch ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target quorvel framematch -j "$(nproc)" >/dev/null
fi

QUORVEL_TOOLS_DIR=build/linux/tools scripts/python.sh -W ignore::ResourceWarning -m harness.screenshot linux "$out"
