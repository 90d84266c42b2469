#!/usr/bin/env bash
# Packs one preset's built tree into its release file, the same bytes from the same commit
# whatever the folder, the clock, the time zone, the locale or the umask:
#   pack-release.sh PRESET OUT_DIR
# puts the .zip tools/builds names for PRESET, a preset of the kind windows or web, in OUT_DIR
# (quorvel-VERSION-windows-x86.zip, quorvel-VERSION-web.zip; the .debs are built from the source
# package by dpkg-buildpackage instead). scripts/release.sh builds the trees and
# calls it; the release tests call it again on the same trees, at another time, and want the same
# bytes.
#
# Every time stamped into the file is the commit's (SOURCE_DATE_EPOCH, from git): the entries of
# the .zips, and quorvel.exe's header, which the strip as it is packed writes anew. CPack takes the
# rest from the install rules, but it orders a .zip's entries as the folder lists them and writes
# the packer's uid and gid into them: strip-nondeterminism puts them in name order with uid and
# gid 0.
set -euo pipefail
cd "$(dirname "$0")/.."

# The presets whose kind is a .zip packed here, with the name each file has.
zips=$(awk '!/^#/ && NF && ($3 == "windows" || $3 == "web") {print $1, $5}' tools/builds)
file=$(awk -v preset="${1:-}" '$1 == preset {print $2}' <<<"$zips")
if [ $# -ne 2 ] || [ -z "$file" ]; then
  echo "usage: $0 PRESET OUT_DIR, PRESET one of $(awk '{print $1}' <<<"$zips" | paste -sd' ')" \
    "(tools/builds)" >&2
  exit 2
fi
preset=$1
out=$2

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
elif [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "pack-release: no commit to take the release's time from; set SOURCE_DATE_EPOCH" >&2
  exit 1
fi
# Zip entries hold local time (strip-nondeterminism writes its own in UTC too), and tools sort
# and word their output by the locale.
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
# The folders CPack's install makes get their modes from the umask (CMake's folder permissions
# are masked by it too).
umask 022

config="build/$preset/CPackConfig.cmake"
if [ ! -f "$config" ]; then
  echo "pack-release: $config is missing: configure and build the $preset preset first" >&2
  exit 1
fi
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-pack-$preset.XXXXXX")
trap 'rm -rf "$work"' EXIT
cpack --config "$config" -B "$work" >/dev/null
shopt -s nullglob
made=("$work"/*.zip)
if [ ${#made[@]} -ne 1 ]; then
  echo "pack-release: cpack for $preset made ${#made[@]} packages, want 1" >&2
  exit 1
fi
# The name is CPack's (the backend's CPACK_PACKAGE_FILE_NAME); the release's tests find the file
# by the table's.
if [[ "$(basename "${made[0]}")" != ${file//VERSION/*} ]]; then
  echo "pack-release: cpack for $preset made $(basename "${made[0]}"), but tools/builds names" \
    "$file" >&2
  exit 1
fi
strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" "${made[0]}" >/dev/null
cp "${made[0]}" "$out"/
