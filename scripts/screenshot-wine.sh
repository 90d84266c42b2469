#!/usr/bin/env bash
# Takes docs/screenshot-wine.png: quorvel.exe under Wine on a private Xvfb, animating, caught
# showing spin frame 12 (the same picture every time), with the window frame Wine draws itself.
#   screenshot-wine.sh [output.png]
# Needs the windows build's quorvel.exe (or QUORVEL_EXE) and its build-machine tools (framematch);
# builds them if either is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot-wine.png}"
tools=build/windows/host-tools/tools
exe="${QUORVEL_EXE:-build/windows/quorvel.exe}"
if [ ! -e "$exe" ] || [ ! -x "$tools/framematch" ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target quorvel host_tools >/dev/null
fi

QUORVEL_TOOLS_DIR="$tools" scripts/python.sh - "$out" "$exe" <<'EOF_PY'
import subprocess, sys, time
from harness.x11 import Session, framematch
from harness.wine_prefix import private_prefix

out, exe = sys.argv[1:3]
with Session("800x600x24") as s:
    # Wine draws the caption and frame itself in this prefix: no window manager runs on Xvfb.
    prefix = private_prefix(s)
    prefix.draw_own_frame()
    app = prefix.launch(s, exe)
    app.wait_window("Quorvel", timeout=60)
    app.key("space")  # START has the focus when the window shows
    # Frames come every 25 ms or so; screenshots are slower, so it takes a few rounds to catch
    # the wanted one.
    deadline = time.monotonic() + 60
    while True:
        shot = s.screenshot()
        m = framematch(shot, find=True, setting="spin")
        if m.ok and m.shows(12, "spin"):
            break
        if time.monotonic() > deadline:
            sys.exit("never caught frame 12: " + m.line)
    g = app.geometry()  # the whole window, frame included: Wine draws it inside its X window
    png = ["-strip", "-define", "png:exclude-chunks=date,time"]
    subprocess.run(["convert", "ppm:-", "-crop", f"{g.width}x{g.height}+{g.x}+{g.y}", "+repage", *png, out],
                   input=shot.ppm(), check=True)
    print(f"{out}: {g.width}x{g.height}, image area at {m.at[0] - g.x},{m.at[1] - g.y} in the window")
EOF_PY
