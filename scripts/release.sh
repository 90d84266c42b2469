#!/usr/bin/env bash
# Makes the files a release hands out, in build/release/, those tools/builds names:
#   quorvel_VERSION.dsc, quorvel_VERSION.tar.xz
#                                       the Debian source package, from which any Debian-family
#                                       system builds the .deb (debian/, docs/release.md)
#   quorvel_VERSION_amd64.deb           the Linux program, built from that source package: installs
#                                       on the Debian release it is built on and the newer ones
#                                       (see the end)
#   quorvel_VERSION_arm64.deb           the same for 64-bit Arm, cross-built from it
#   quorvel_VERSION_armhf.deb           the same for 32-bit Arm (ARMv7 hard-float), cross-built from it
#   quorvel-VERSION-windows-x86.zip     quorvel.exe with README.txt and LICENSE.txt (windows preset)
#   quorvel-VERSION-web.zip             the page: index.html and the files it loads (web preset)
#   SHA256SUMS                          their SHA-256 sums (sha256sum -c SHA256SUMS checks them)
# It installs what is missing (the source package's build dependencies through apt-get build-dep),
# builds the windows and web presets in their usual trees (build/windows, build/web:
# scripts/test.sh reuses them) and lets CPack pack them (cmake/QuorvelPackage.cmake, through
# tools/pack-release.sh). The .debs are built by dpkg-buildpackage from the source package alone,
# each in a tree of its own under build/debian/ (kept, with the .changes files, for the release
# tests). The packed binaries are stripped, the build's own are left as they are. The same commit
# gives the same bytes wherever and whenever it is run; scripts/check-reproducible.sh shows it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh release

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
out=build/release
debs=build/debian
rm -rf "$out" "$debs" build/release.made-from
mkdir -p "$out" "$debs"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# What tools/builds asks for: the presets packed into a .zip, the architectures of the .debs.
native=$(dpkg --print-architecture)
zips=() arches=()
while read -r preset kind arch; do
  case "$kind" in
    windows | web) zips+=("$preset") ;;
    deb) [ "$arch" = native ] && arch=$native
      [[ " ${arches[*]} " == *" $arch "* ]] || arches+=("$arch") ;;
    source | -) ;;
    *) echo "release: tools/builds gives $preset the kind '$kind': none of deb, windows, web," \
      "source or -" >&2; exit 1 ;;
  esac
done < <(awk '!/^#/ && NF {print $1, $3, $4}' tools/builds)
for preset in "${zips[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  tools/pack-release.sh "$preset" "$out"
done

# The source package, of the files git tracks as they are in this checkout. Their modes are made
# those a checkout under umask 022 has, so that another umask gives the same tarball; dpkg-source
# takes every other time, owner and order from debian/changelog and its own rules.
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
tree="$debs/source/quorvel-$version"
mkdir -p "$tree"
git ls-files -z | xargs -0 cp --parents --no-dereference -t "$tree"
chmod -R u+rw,go-w,go+rX "$tree"
(cd "$debs/source" && dpkg-source --build "quorvel-$version" >/dev/null)
dsc="$debs/source/quorvel_$version.dsc"
# The source upload's .changes, which lintian judges with the .dsc (tests/release/deb_test.py).
(cd "$tree" && dpkg-genchanges -S -O"../quorvel_${version}_source.changes" 2>/dev/null)

# Each architecture's .deb, from the source package alone, as anyone would build it: its build
# dependencies installed for that architecture, the package built in a fresh unpacking. The
# program's unit tests run in the native build; a cross build's programs cannot run here.
# No -dbgsym package: the .deb alone is what a user installs, and the same source package
# rebuilt gives the same binary with the same build ID, debug information included.
for arch in "${arches[@]}"; do
  cross=()
  options="parallel=$jobs noautodbgsym"
  if [ "$arch" != "$native" ]; then
    cross=(-a "$arch" -Pcross,nocheck)
    options+=" nocheck"
  fi
  build="$debs/$arch"
  mkdir -p "$build"
  # It is signed by whoever publishes it, not here.
  dpkg-source --extract "$dsc" "$build/quorvel-$version" 2> >(grep -v 'extracting unsigned source' >&2) >/dev/null
  if ! (cd "$build/quorvel-$version" && dpkg-checkbuilddeps "${cross[@]}" 2>/dev/null); then
    essential=(build-essential)
    [ ${#cross[@]} -eq 0 ] || essential+=("crossbuild-essential-$arch")
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${essential[@]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -q "${cross[@]}" "./$dsc"
  fi
  echo "release: building quorvel $version for $arch from the source package"
  (cd "$build/quorvel-$version" &&
    DEB_BUILD_OPTIONS=$options dpkg-buildpackage -b -us -uc "${cross[@]}") >"$build/build.log" 2>&1 || {
    echo "release: dpkg-buildpackage for $arch failed; the end of $build/build.log:" >&2
    tail -n 40 "$build/build.log" >&2
    exit 1
  }
  cp "$build/quorvel_${version}_$arch.deb" "$out"/
done
cp "$dsc" "$debs/source/quorvel_$version.tar.xz" "$out"/

# The release is the files the table names, each once, and nothing else.
mapfile -t named < <(awk -v version="$version" -v native="$native" '!/^#/ && NF && $5 != "-" {
  file = $5; arch = ($4 == "native") ? native : $4
  gsub(/VERSION/, version, file); gsub(/ARCH/, arch, file); print file }' tools/builds | sort -u)
made=$(cd "$out" && ls -1 | LC_ALL=C sort)
if [ "$made" != "$(printf '%s\n' "${named[@]}" | LC_ALL=C sort)" ]; then
  echo "release: build/release holds other files than tools/builds names:" >&2
  diff <(printf '%s\n' "${named[@]}" | LC_ALL=C sort) <(echo "$made") >&2 || true
  exit 1
fi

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
  # Debian 13's armhf libraries took new names for a 64-bit time_t without providing the old ones.
  echo "(the armhf one on Debian ${on[0]} only: newer releases build it from the source package)"
else
  echo "The .debs are built on ${here:-an unknown release}, which is no supported Debian release:" \
    "they install where that release's libraries are"
fi
