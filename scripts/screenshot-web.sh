#!/usr/bin/env bash
# Takes docs/screenshot-web.png and docs/screenshot-web-phone.png: the web page in headless
# Chromium, started with the keyboard (on the phone, with a tap) and caught animating spin frame 12
# (the same picture every time). The first is a desktop browser at a device-pixel ratio of 1, the
# second a phone's, 360 CSS pixels wide at a ratio of 2, touch input; each shows the page's form,
# its heading bar included, and the stop control and line of help below it.
#   screenshot-web.sh [output.png [phone.png]]
# Builds the page and the frame matcher in the web preset when either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot-web.png}"
phone="${2:-docs/screenshot-web-phone.png}"

if [ ! -f build/web/quorvel-sw.js ] || [ ! -x build/web/host-tools/tools/framematch ]; then
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$(nproc)" >/dev/null
fi

QUORVEL_TOOLS_DIR=build/web/host-tools/tools QUORVEL_PYTHON=/usr/bin/python3 scripts/python.sh - "$out" "$phone" <<'PY'
import subprocess, sys, time
from pathlib import Path
from harness.browser import Browser, FileServer
from harness.x11 import framematch

server = FileServer(Path("build/web"))
for out, scale, width, height, phone in ((sys.argv[1], 1, 420, 420, False), (sys.argv[2], 2, 360, 780, True)):
    with Browser(scale=scale, width=width, height=height, phone=phone) as b:
        b.open(server.url)
        x, y, w, h = b.client_rect()
        # The page from its top-left corner to the end of its line of help, and its padding.
        page = b.evaluate("(() => { const a = document.getElementById('quorvel-about').getBoundingClientRect();"
                          " const f = document.querySelector('.quorvel-form').getBoundingClientRect();"
                          " const pad = f.x; return [0, 0, Math.max(a.right, f.right) + pad, a.bottom + pad]; })()")
        if phone:
            page[2] = width
            b.tap(x + 299, y + 20)
        else:
            b.key("Space")  # START has the focus when the page shows
        deadline = time.monotonic() + 60
        while True:
            shot = b.screenshot(tuple(page))
            m = framematch(shot, (round(x * scale), round(y * scale)), 2 * scale, setting="spin")
            if m.shows(12, "spin"):
                break
            if time.monotonic() > deadline:
                sys.exit("never caught spin frame 12: " + m.line)
        png = ["-strip", "-define", "png:exclude-chunks=date,time"]
        subprocess.run(["convert", "ppm:-", *png, out], input=shot.ppm(), check=True)
        print(f"{out}: {shot.width}x{shot.height}, {m.line}")
server.close()
PY
