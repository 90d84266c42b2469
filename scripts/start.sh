#!/usr/bin/env bash
# Starts Quorvel on this desktop: installs what is missing (Debian/Ubuntu), builds the linux preset's
# program and runs it on the display in DISPLAY or WAYLAND_DISPLAY.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

# Only the program: the tests need more packages (scripts/install-deps.sh test), and the preset turns
# them back on for the next plain `cmake --preset linux`.
cmake --preset linux -DQUORVEL_TESTS=OFF >/dev/null
cmake --build --preset linux --target quorvel -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
Quorvel is built (build/linux/quorvel) but needs a graphical display, and there is none here:
neither DISPLAY nor WAYLAND_DISPLAY is set. Run this from a desktop session, or on a virtual X
server (packages xvfb and xauth):
  xvfb-run -a scripts/start.sh
MSG
  exit 1
fi
exec build/linux/quorvel
