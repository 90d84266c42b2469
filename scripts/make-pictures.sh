#!/usr/bin/env bash
# Makes the picture that is drawn by the engine itself and kept in the tree:
#   docs/frames.gif            the first 64 frames of the plain (spin) motion at the window's 2x
#                              size, 40 ms each, looping
# (The program icon is drawn by the build itself: cmake/QuorvelIcon.cmake.)
# Builds framepic in the headless preset unless FRAMEPIC names one already built. The output
# carries no time stamps, so running it again changes nothing unless the engine does.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh pictures

framepic="${FRAMEPIC:-}"
if [ -z "$framepic" ]; then
  cmake --preset headless >/dev/null
  cmake --build --preset headless --target framepic >/dev/null
  framepic=build/headless/tools/framepic
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for counter in $(seq 0 63); do
  "$framepic" --block 2 --setting spin "$counter" "$work/frame$(printf %02d "$counter").ppm"
done
# -delay is in hundredths of a second.
convert -delay 4 -loop 0 "$work"/frame*.ppm -layers Optimize docs/frames.gif

ls -l docs/frames.gif
