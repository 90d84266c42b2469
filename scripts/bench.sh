#!/usr/bin/env bash
# Builds the benchmarks (the bench preset: Release, on the in-memory window system) and runs every benchmark in its bench/ folder,
# five repetitions each, printing the aggregates (mean, median, stddev, cv) and each benchmark's
# summary of ratios and goals.
#   scripts/bench.sh                              all of them
#   scripts/bench.sh --benchmark_filter=Frame     extra flags go to every benchmark
#   BUILD_DIR=/tmp/x scripts/bench.sh             the preset's settings in another build folder
# Needs what `scripts/install-deps.sh perf` installs; without SDL2_gfx the rotozoom comparison is
# not built. Run it on a quiet machine: the figures are wall-clock times.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build/bench}"
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target benchmarks -j "$(nproc)"

flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)

status=0
found=0
for bench in "$build"/bench/*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  found=1
  echo
  echo "=== $(basename "$bench")"
  "$bench" "${flags[@]}" "$@" || status=1
done
[ $found -eq 1 ] || { echo "no benchmarks in $build/bench" >&2; exit 1; }
exit $status
