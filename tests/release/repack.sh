#!/usr/bin/env bash
# Makes a release file again from what its build left, as scripts/release.sh did, but a day
# earlier by the clock, in another time zone, locale, umask and file system, and wants the very
# bytes of the release's file:
#   repack.sh windows|web|deb-ARCH RELEASE_DIR
# A .zip is packed again from its preset's tree (tools/pack-release.sh); a .deb is made again by
# dpkg-buildpackage in the tree scripts/release.sh built it in (build/debian/ARCH), its build kept
# (-nc): every debhelper step from the install on runs again. Where they differ it shows how,
# through diffoscope when there is one, and exits 1.
set -euo pipefail
kind=$1
release=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)

# The release file's row in tools/builds: its preset and its name, VERSION and ARCH in it.
case "$kind" in
  deb-*) arch=${kind#deb-}; want=deb ;;
  *) want=$kind ;;
esac
read -r preset file < <(awk -v want="$want" -v arch="${arch:-}" -v native="$(dpkg --print-architecture)" '
  !/^#/ && NF && $3 == want && (want != "deb" || $4 == arch || ($4 == "native" && native == arch)) {
    print $1, $5; exit
  }' "$repo/tools/builds") || true
if [ -z "${file:-}" ] || [ "$want" = source ]; then
  echo "usage: $0 windows|web|deb-ARCH RELEASE_DIR, a release file tools/builds names" \
    "($kind is none)" >&2
  exit 2
fi
pattern=${file//VERSION/*}
pattern=${pattern//ARCH/${arch:-}}
shopt -s nullglob
released=("$release"/$pattern)
if [ ${#released[@]} -ne 1 ]; then
  echo "repack: ${#released[@]} files $pattern in $release: run scripts/release.sh" >&2
  exit 1
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-repack.XXXXXX")
trap 'rm -rf "$out"' EXIT
# faketime's clock runs a day back for the programs packing; the files they make and read keep
# the real times (NO_FAKE_STAT), so no later build is fooled. Their temporary files go to another
# file system where there is one.
tmp=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  tmp=/dev/shm
fi
again="$out/$(basename "${released[0]}")"
if [ -n "${arch:-}" ]; then
  shopt -s nullglob
  trees=("$repo"/build/debian/"$arch"/quorvel-*/debian/control)
  if [ ${#trees[@]} -ne 1 ]; then
    echo "repack: no tree of scripts/release.sh's in build/debian/$arch: run scripts/release.sh" >&2
    exit 1
  fi
  tree=$(dirname "$(dirname "${trees[0]}")")
  cross=()
  options="noautodbgsym"
  if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    cross=(-a "$arch" -Pcross,nocheck)
    options+=" nocheck"
  fi
  (cd "$tree" && umask 077 && TMPDIR=$tmp TZ=Pacific/Kiritimati LC_ALL=POSIX NO_FAKE_STAT=1 \
    DEB_BUILD_OPTIONS=$options faketime -f -1d dpkg-buildpackage -b -nc -us -uc "${cross[@]}") \
    >"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    exit 1
  }
  cp "$tree/../$(basename "$again")" "$again"
else
  (umask 077 && TMPDIR=$tmp TZ=Pacific/Kiritimati LC_ALL=POSIX NO_FAKE_STAT=1 faketime -f -1d \
    "$repo/tools/pack-release.sh" "$preset" "$out") 2>&1
fi
if cmp -s "${released[0]}" "$again"; then
  echo "repack: $(basename "$again") made again is the same, $(stat -c %s "$again") bytes"
  exit 0
fi
echo "repack: $(basename "$again") made again differs from the release's (made before the" \
  "last commit? scripts/release.sh makes it again)" >&2
if command -v diffoscope >/dev/null; then
  diffoscope "${released[0]}" "$again" >&2 || true
else
  cmp "${released[0]}" "$again" >&2 || true
fi
exit 1
