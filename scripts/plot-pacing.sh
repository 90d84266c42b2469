#!/usr/bin/env bash
# Draws the frame-period distribution of each backend's real run (what scripts/bench-backends.sh
# wrote) as one histogram, 0.1 ms bins, with the 25 ms floor and the goals marked.
#   scripts/plot-pacing.sh [out.png] [label=periods.txt ...]
# Defaults: docs/pacing.png from build/linux/pacing-qt-offscreen.txt, build/linux/pacing-qt-xvfb.txt
# and build/windows/pacing-win32-wine.txt, whichever exist. Needs gnuplot (install-deps.sh perf).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/pacing.png}"
[ $# -gt 0 ] && shift
if [ $# -eq 0 ]; then
  for pair in "Qt, offscreen=build/linux/pacing-qt-offscreen.txt" "Qt, Xvfb=build/linux/pacing-qt-xvfb.txt" \
              "Win32, Wine on Xvfb=build/windows/pacing-win32-wine.txt"; do
    [ -f "${pair#*=}" ] && set -- "$@" "$pair"
  done
fi
[ $# -gt 0 ] || { echo "no frame periods to plot: run scripts/bench-backends.sh first" >&2; exit 1; }
command -v gnuplot >/dev/null || { echo "gnuplot missing: scripts/install-deps.sh perf" >&2; exit 1; }

plots=()
for pair in "$@"; do
  label="${pair%%=*}" file="${pair#*=}"
  n=$(wc -l <"$file")
  plots+=("'$file' using (bin(\$1)):(100.0/$n) smooth frequency with steps lw 2 title '$label ($n frames)'")
done
joined=$(IFS=,; echo "${plots[*]}")
gnuplot <<GNUPLOT
set terminal png size 900,500
set output '$out'
set title 'Frame period of a real run, per backend (400 frames each)'
set xlabel 'frame period (ms)'
set ylabel 'share of frames (%), 0.1 ms bins'
set xrange [24.8:30]
set grid
set key top right
bin(x) = 0.1 * floor(x / 0.1) + 0.05
set arrow from 25,graph 0 to 25,graph 1 nohead dt 3 lc rgb 'gray40'
set arrow from 25.25,graph 0 to 25.25,graph 1 nohead dt 2 lc rgb 'dark-green'
set arrow from 27,graph 0 to 27,graph 1 nohead dt 2 lc rgb 'red'
set label '25 ms pause' at 25.02,graph 0.97 tc rgb 'gray40'
set label 'median goal 25.25' at 25.28,graph 0.90 tc rgb 'dark-green'
set label 'p99 goal 27' at 27.03,graph 0.97 tc rgb 'red'
plot $joined
GNUPLOT
echo "wrote $out"
