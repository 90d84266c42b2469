#!/usr/bin/env bash
# Takes docs/screenshot-linux.png: the linux build's quorvel on a private Xvfb, started with the
# keyboard and caught animating spin frame 12 (the same picture every time). No window manager runs
# there, so the picture is the window's client area, without a frame.
#   screenshot.sh [output.png]
# Builds the program and the frame matcher in the linux preset when either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot-linux.png}"

if [ ! -x build/linux/quorvel ] || [ ! -x build/linux/tools/framematch ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target quorvel framematch -j "$(nproc)" >/dev/null
fi

QUORVEL_TOOLS_DIR=build/linux/tools scripts/python.sh -W ignore::ResourceWarning - "$out" <<'PY'
import subprocess, sys, time
from harness.x11 import Session, framematch

out = sys.argv[1]
with Session("640x480x24") as s:
    app = s.launch(["build/linux/quorvel"])
    app.wait_window("Quorvel")
    app.key("space")  # START has the focus when the window shows
    # A frame lasts about 25 ms and a screenshot takes longer, so catching the wanted one takes a
    # few rounds of the animation.
    deadline = time.monotonic() + 60
    while True:
        g = app.geometry()
        shot = s.screenshot()
        m = framematch(shot, (g.x, g.y), setting="spin")
        if m.shows(12, "spin"):
            break
        if time.monotonic() > deadline:
            sys.exit("never caught spin frame 12: " + m.line)
    png = ["-strip", "-define", "png:exclude-chunks=date,time"]
    subprocess.run(["convert", "ppm:-", "-crop", f"{g.width}x{g.height}+{g.x}+{g.y}", "+repage", *png, out],
                   input=shot.ppm(), check=True)
    print(f"{out}: {g.width}x{g.height}, {m.line}")
PY
