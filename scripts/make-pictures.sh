#!/usr/bin/env bash
# Makes the pictures that are drawn by the engine itself and kept in the tree:
#   docs/frames.gif            the first 64 frames of the plain (spin) motion at the window's 2x
#                              size, 40 ms each, looping
#   app/resources/quorvel.ico  the program icon: one frame at 16, 32, 48 and 256 pixels
#   app/resources/quorvel.png  the same frame at 256 x 256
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

# Spin frame 4: a few large, tilted squares, still a checkerboard when shrunk to 16 pixels.
icon_frame=4

for counter in $(seq 0 63); do
  "$framepic" --block 2 --setting spin "$counter" "$work/frame$(printf %02d "$counter").ppm"
done
# -delay is in hundredths of a second.
convert -delay 4 -loop 0 "$work"/frame*.ppm -layers Optimize docs/frames.gif

# No time or date chunks, so the files are the same from run to run.
png=(-strip -define png:exclude-chunks=date,time)
"$framepic" --block 1 --setting spin "$icon_frame" "$work/icon.ppm"
convert "$work/icon.ppm" -sample 256x256 "${png[@]}" app/resources/quorvel.png
# -sample keeps every pixel pure black or white (no smoothing) at every size.
for size in 16 32 48 256; do
  convert "$work/icon.ppm" -sample "${size}x${size}" "${png[@]}" "$work/icon-$size.png"
done
convert "$work"/icon-16.png "$work"/icon-32.png "$work"/icon-48.png "$work"/icon-256.png "${png[@]}" \
  app/resources/quorvel.ico

ls -l docs/frames.gif app/resources/quorvel.ico app/resources/quorvel.png
