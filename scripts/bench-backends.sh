#!/usr/bin/env bash
# The real program code timed on the real window systems (the harnesses in bench/backend/):
#   whole_frame  render + hand the picture to Image1 + the repaint it causes, us per frame
#   pacing       median and 99th percentile frame period over 400 frames of a real run
#   engine_timing  (windows only) RenderFrame against the plain write and the memset, under Wine
#                and, beside it, natively from the bench preset's build (no display needed)
#   scripts/bench-backends.sh [linux] [windows]     default: both (windows only where it is built)
#   LINUX_BUILD=/tmp/a WINDOWS_BUILD=/tmp/b HEADLESS_BUILD=/tmp/c scripts/bench-backends.sh
#                                                   other build folders
# Qt runs on the offscreen platform and on a private Xvfb, the Win32 build under Wine on Xvfb.
# The presets build no benchmarks for these window systems; this turns them on in those builds
# (the next plain `cmake --preset` turns them off again).
# The frame periods go to <build>/pacing-<backend>.txt, which scripts/plot-pacing.sh draws.
# Needs what `scripts/install-deps.sh test` installs. Run it on a quiet machine: wall-clock times.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
linux="${LINUX_BUILD:-build/linux}"
windows="${WINDOWS_BUILD:-build/windows}"
headless="${HEADLESS_BUILD:-build/bench}"
[ $# -gt 0 ] || set -- linux windows
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp")

for preset in "$@"; do
  case "$preset" in
    linux)
      cmake --preset linux -B "$linux" -DQUORVEL_BENCH=ON >/dev/null
      cmake --build "$linux" --target whole_frame pacing bare_qt_window -j "$(nproc)" >/dev/null
      echo "=== Qt, offscreen platform: whole frame"
      QT_QPA_PLATFORM=offscreen "$linux/bench/backend/whole_frame"
      echo "=== Qt, Xvfb: whole frame"
      "${xvfb[@]}" "$linux/bench/backend/whole_frame"
      echo "=== Qt, offscreen platform: pacing"
      QT_QPA_PLATFORM=offscreen "$linux/bench/backend/pacing" "$linux/pacing-qt-offscreen.txt"
      echo "=== Qt, Xvfb: pacing"
      "${xvfb[@]}" "$linux/bench/backend/pacing" "$linux/pacing-qt-xvfb.txt"
      ;;
    windows)
      if ! command -v i686-w64-mingw32-g++ >/dev/null; then
        echo "=== Win32: skipped, no mingw-w64 i686 compiler"
        continue
      fi
      cmake --preset windows -B "$windows" -DQUORVEL_BENCH=ON >/dev/null
      cmake --build "$windows" --target whole_frame pacing engine_timing -j "$(nproc)" >/dev/null
      cmake --preset bench -B "$headless" >/dev/null
      cmake --build "$headless" --target engine_timing -j "$(nproc)" >/dev/null
      out="$(cd "$windows" && pwd)/pacing-win32-wine.txt"
      echo "=== engine, native (headless build)"
      "$headless/bench/engine_timing"
      echo "=== engine, 32-bit Windows build under Wine"
      "$root/scripts/wine-run.sh" "$windows/bench/engine_timing.exe"
      echo "=== Win32 under Wine, Xvfb: whole frame"
      "${xvfb[@]}" "$root/scripts/wine-run.sh" "$windows/bench/backend/whole_frame.exe"
      echo "=== Win32 under Wine, Xvfb: pacing"
      "${xvfb[@]}" "$root/scripts/wine-run.sh" "$windows/bench/backend/pacing.exe" "Z:$out"
      ;;
    *) echo "usage: $0 [linux] [windows]" >&2; exit 2 ;;
  esac
done
