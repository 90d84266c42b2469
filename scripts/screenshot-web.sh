#!/usr/bin/env bash
# Takes docs/screenshot-web.png: the web page in headless Chromium at a device-pixel ratio of 1,
# started with the keyboard and caught animating spin frame 12 (the same picture every time): the
# page's form, its heading bar included.
#   screenshot-web.sh [output.png]
# Builds the page and the frame matcher in the web preset when either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot-web.png}"

if [ ! -f build/web/quorvel.wasm ] || [ ! -x build/web/host-tools/tools/framematch ]; then
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$(nproc)" >/dev/null
fi

QUORVEL_TOOLS_DIR=build/web/host-tools/tools /usr/bin/python3 - "$out" <<'PY'
import subprocess, sys, time
from pathlib import Path
sys.path.insert(0, "tests/x11")
sys.path.insert(0, "tests/web")
from browser import Browser, FileServer
from harness import framematch

out = sys.argv[1]
server = FileServer(Path("build/web"))
with Browser(scale=1, width=420, height=340) as b:
    b.open(server.url)
    x, y, w, h = b.client_rect()
    form = b.evaluate("(() => { const r = document.querySelector('.quorvel-form').getBoundingClientRect();"
                      " return [r.x, r.y, r.width, r.height]; })()")
    b.key("Space")  # START has the focus when the page shows
    deadline = time.monotonic() + 60
    while True:
        shot = b.screenshot(tuple(form))
        m = framematch(shot, (round(x - form[0]), round(y - form[1])), setting="spin")
        if m.shows(12, "spin"):
            break
        if time.monotonic() > deadline:
            sys.exit("never caught spin frame 12: " + m.line)
    png = ["-strip", "-define", "png:exclude-chunks=date,time"]
    subprocess.run(["convert", "ppm:-", *png, out], input=shot.ppm(), check=True)
    print(f"{out}: {shot.width}x{shot.height}, {m.line}")
server.close()
PY
