#!/usr/bin/env bash
# Makes the files a release hands out, in build/release/:
#   quorvel_VERSION-1_amd64.deb         the Linux program (linux preset): installs on the Debian
#                                       release it is built on and the newer ones (see the end)
#   quorvel_VERSION-1_arm64.deb         the same for 64-bit Arm (linux-arm64 preset, cross-built)
#   quorvel-VERSION-windows-x86.zip     quorvel.exe with README.txt and LICENSE.txt (windows preset)
#   quorvel-VERSION-web.zip             the page: index.html and the files it loads (web preset)
#   SHA256SUMS                          their SHA-256 sums (sha256sum -c SHA256SUMS checks them)
# It installs what is missing, builds the four presets in their usual trees (build/linux,
# build/linux-arm64, build/windows, build/web: scripts/test.sh reuses them) and lets CPack pack them
# (cmake/QuorvelPackage.cmake, through tools/pack-release.sh); the packed binaries are
# stripped, the build's own are left as they are. The same commit gives the same bytes wherever
# and whenever it is run; scripts/check-reproducible.sh shows it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh release

out=build/release
rm -rf "$out" build/release.made-from
mkdir -p "$out"
for preset in linux linux-arm64 windows web; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  tools/pack-release.sh "$preset" "$out"
done
(cd "$out" && LC_ALL=C sha256sum -- * >SHA256SUMS)
# Which commit these files are of, beside them rather than among them: the reproducibility check
# may take them as its first release (scripts/check-reproducible.sh --this-tree).
if git rev-parse -q --verify HEAD >/dev/null 2>&1; then
  state=clean
  [ -z "$(git status --porcelain --untracked-files=no)" ] || state=changed
  echo "$(git rev-parse HEAD) $state" >build/release.made-from
fi
ls -l "$out"
cat "$out/SHA256SUMS"

# Each .deb asks for the libraries of the release it was built on (dpkg-shlibdeps), which the newer
# releases keep providing, renamed ones included; an older release lacks them. The release tests
# install it on each newer supported release (tests/release/deb_test.py).
mapfile -t supported < <(awk '!/^#/ && NF {print $1 " (" $2 ")"}' tools/debian-releases)
here=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
on=()
for release in "${supported[@]}"; do
  if [[ ${#on[@]} -gt 0 || "$release" == *"($here)" ]]; then on+=("$release"); fi
done
if [ ${#on[@]} -gt 0 ]; then
  echo "The .debs install on Debian ${on[*]/%/,}" | sed 's/,$//; s/,\([^,]*\)$/ and\1/'
else
  echo "The .debs are built on ${here:-an unknown release}, which is no supported Debian release:" \
    "they install where that release's libraries are"
fi
