#!/usr/bin/env bash
# Installs what the builds and tests need (Debian/Ubuntu), builds every preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

# Every preset tools/builds lists, in its order.
mapfile -t presets < <(awk '!/^#/ && NF && $1 != "-" {print $1}' tools/builds)
for preset in "${presets[@]}"; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)"
done
# The release's files from the trees just built, for the tests labelled release.
scripts/release.sh
status=0
# Two tests more than there are cores: the end-to-end tests wait on displays, browsers and Wine
# between their bursts of work, and the cores would stand idle then.
jobs=$(($(nproc) + 2))
for preset in "${presets[@]}"; do
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
