#!/usr/bin/env bash
# Installs what the builds and tests need (Debian/Ubuntu), builds every preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

presets=(headless linux linux-arm64 windows web sanitize)
for preset in "${presets[@]}"; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)"
done
# The release's files from the trees just built, for the tests labelled release.
scripts/release.sh
status=0
for preset in "${presets[@]}"; do
  ctest --preset "$preset" -j "$(nproc)" || status=1
done
exit $status
