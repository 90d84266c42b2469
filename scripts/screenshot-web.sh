#!/usr/bin/env bash
# Takes docs/screenshot-web.png and docs/screenshot-web-phone.png: the web page in headless
# Chromium, started with the keyboard (on the phone, with a tap) and caught animating spin frame 12
# (the same picture every time). The first is a desktop browser at a device-pixel ratio of 1, the
# second a phone's, 360 CSS pixels wide at a ratio of 2, touch input; each shows the page's form,
# its heading bar included, and the stop control and line of help below it.
#   screenshot-web.sh [output.png [phone.png]]
# Installs what the tests need, and builds the page and the frame matcher in the web preset when
# either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
out="${1:-docs/screenshot-web.png}"
phone="${2:-docs/screenshot-web-phone.png}"

if [ ! -f build/web/quorvel-sw.js ] || [ ! -x build/web/host-tools/tools/framematch ]; then
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$(nproc)" >/dev/null
fi

QUORVEL_TOOLS_DIR=build/web/host-tools/tools QUORVEL_PYTHON=/usr/bin/python3 scripts/python.sh \
  -m harness.screenshot web "$out" "$phone"
