#!/usr/bin/env bash
# Packs a preset's built tree again, as scripts/release.sh did, but a day earlier by the clock, in
# another time zone, locale, umask and file system, and wants the very bytes of the release's
# file:
#   repack.sh linux|linux-arm64|windows|web RELEASE_DIR
# Where they differ it shows how, through diffoscope when there is one, and exits 1.
set -euo pipefail
preset=$1
release=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)

case "$preset" in
  linux) pattern="quorvel_*_$(dpkg --print-architecture).deb" ;;
  linux-arm64) pattern='quorvel_*_arm64.deb' ;;
  windows) pattern='quorvel-*-windows-x86.zip' ;;
  web) pattern='quorvel-*-web.zip' ;;
  *) echo "usage: $0 linux|linux-arm64|windows|web RELEASE_DIR" >&2; exit 2 ;;
esac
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
(umask 077 && TMPDIR=$tmp TZ=Pacific/Kiritimati LC_ALL=POSIX NO_FAKE_STAT=1 faketime -f -1d \
  "$repo/tools/pack-release.sh" "$preset" "$out") 2>&1
again="$out/$(basename "${released[0]}")"
if cmp -s "${released[0]}" "$again"; then
  echo "repack: $(basename "$again") packed again is the same, $(stat -c %s "$again") bytes"
  exit 0
fi
echo "repack: $(basename "$again") packed again differs from the release's (made before the" \
  "last commit? scripts/release.sh makes it again)" >&2
if command -v diffoscope >/dev/null; then
  diffoscope "${released[0]}" "$again" >&2 || true
else
  cmp "${released[0]}" "$again" >&2 || true
fi
exit 1
