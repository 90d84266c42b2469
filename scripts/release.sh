#!/usr/bin/env bash
# Makes the files a release hands out, in build/release/:
#   quorvel_VERSION-1_amd64.deb         the Linux program for Debian 12 / Ubuntu (linux preset)
#   quorvel-VERSION-windows-x86.zip     quorvel.exe with README.txt and LICENSE.txt (windows preset)
#   quorvel-VERSION-web.zip             the page: index.html and the files it loads (web preset)
#   SHA256SUMS                          their SHA-256 sums (sha256sum -c SHA256SUMS checks them)
# It installs what is missing, builds the three presets in their usual trees (build/linux,
# build/windows, build/web: scripts/test.sh reuses them) and lets CPack pack them
# (cmake/QuorvelPackage.cmake, through scripts/pack-release.sh); the packed binaries are
# stripped, the build's own are left as they are. The same commit gives the same bytes wherever
# and whenever it is run; scripts/check-reproducible.sh shows it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh release

out=build/release
rm -rf "$out"
mkdir -p "$out"
for preset in linux windows web; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  scripts/pack-release.sh "$preset" "$out"
done
(cd "$out" && LC_ALL=C sha256sum -- * >SHA256SUMS)
ls -l "$out"
cat "$out/SHA256SUMS"
