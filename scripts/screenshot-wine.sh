#!/usr/bin/env bash
# Takes docs/screenshot-wine.png: quorvel.exe under Wine on a private Xvfb, animating, caught
# showing spin frame 12 (the same picture every time), with the window frame Wine draws itself.
#   screenshot-wine.sh [output.png]
# Needs the windows build's quorvel.exe (or QUORVEL_EXE) and framematch from the headless build;
# builds either if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot-wine.png}"

[ -x build/headless/tools/framematch ] || {
  cmake --preset headless >/dev/null
  cmake --build --preset headless --target framematch >/dev/null
}
exe="${QUORVEL_EXE:-build/windows/quorvel.exe}"
[ -e "$exe" ] || {
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target quorvel >/dev/null
}

# A prefix of its own, thrown away afterwards, in which Wine draws the caption and frame itself
# (no window manager runs on Xvfb to draw them).
prefix="$(mktemp -d)"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
scripts/wine-run.sh --prefix "$prefix" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  >/dev/null
# That wineserver started without a display; a GUI program needs one that starts with it.
WINEPREFIX="$prefix" wineserver -w

QUORVEL_TOOLS_DIR=build/headless/tools python3 - "$prefix" "$out" "$exe" <<'EOF'
import subprocess, sys, time
sys.path.insert(0, "tests/x11")
from harness import Session, framematch

prefix, out, exe = sys.argv[1:4]
with Session("800x600x24") as s:
    app = s.launch(["scripts/wine-run.sh", "--prefix", prefix, exe])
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
EOF
