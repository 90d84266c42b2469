#!/usr/bin/env bash
# Checks that this commit's release can be made again, byte for byte, by anyone:
#   check-reproducible.sh [--this-tree] [WORK_DIR]
# clones the commit twice into WORK_DIR (a new folder under /tmp by default), in folders of
# different names and lengths, and runs scripts/release.sh in each, one after the other: the
# second a few minutes later by the clock, in another time zone, locale and umask, with its
# temporary files on another file system (/dev/shm) where there is one. It compares
# the files the two made; where they differ, diffoscope shows how, it keeps both trees and exits 1.
# A folder of its own choosing is removed once the two agree. Uncommitted
# changes are not part of it: it checks the commit.
# --this-tree takes the release scripts/release.sh last made in this checkout (build/release) as
# the first of the two, when it was made from this commit with nothing changed, and clones once:
# CI's test command has just made one.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

scripts/install-deps.sh test

this_tree=false
if [ "${1:-}" = --this-tree ]; then
  this_tree=true
  shift
fi
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible: uncommitted changes are left out; checking commit $commit" >&2
fi
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/quorvel-reproducible.XXXXXX")}
mkdir -p "$work"
first="$work/a"
second="$work/second-clone-in-a-longer-folder"
rm -rf "$first" "$second"

# One release from a fresh clone of the commit, in the environment given after the folder.
release() {
  local dir=$1
  shift
  git clone --quiet --no-checkout "$repo" "$dir"
  git -C "$dir" checkout --quiet --detach "$commit"
  local started=$SECONDS
  (cd "$dir" && env "$@" bash -c 'umask "$QUORVEL_UMASK" && exec scripts/release.sh') \
    >"$dir.log" 2>&1 || {
    echo "check-reproducible: scripts/release.sh failed in $dir; its output:" >&2
    tail -n 40 "$dir.log" >&2
    exit 1
  }
  echo "check-reproducible: released in $dir in $((SECONDS - started)) s ($(date -u +%H:%M:%S) UTC)"
}

# The second packs on another file system where there is one (tmpfs): CPack sizes folders by it.
other_tmp=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  other_tmp=/dev/shm
fi
if $this_tree; then
  made_from=$(cat build/release.made-from 2>/dev/null || true)
  if [ "$made_from" != "$commit clean" ]; then
    echo "check-reproducible: build/release is not this commit's release as committed" \
      "(${made_from:-no build/release.made-from}); run scripts/release.sh first" >&2
    exit 1
  fi
  # The comparison below reads the first release from "$first/build/release".
  mkdir -p "$first/build"
  cp -a build/release "$first/build/release"
  echo "check-reproducible: the first release is this tree's, made from $commit"
else
  release "$first" QUORVEL_UMASK=022 TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
fi
release "$second" QUORVEL_UMASK=077 TZ=Asia/Kathmandu LC_ALL=POSIX LANG= TMPDIR="$other_tmp"

status=0
names() { (cd "$1/build/release" && ls -1); }
if [ "$(names "$first")" != "$(names "$second")" ]; then
  echo "check-reproducible: the two releases hold different files:" >&2
  diff <(names "$first") <(names "$second") >&2 || true
  status=1
fi
for file in "$first"/build/release/*; do
  name=$(basename "$file")
  other="$second/build/release/$name"
  [ -f "$other" ] || continue
  if cmp -s "$file" "$other"; then
    echo "same: $name $(sha256sum "$file" | cut -d' ' -f1)"
  else
    echo "DIFFERENT: $name" >&2
    diffoscope --text - "$file" "$other" >&2 || true
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "check-reproducible: commit $commit gives the same release twice"
  # Two full build trees are kept only where they were asked for, or where they differ.
  [ $# -gt 0 ] || rm -rf "$work"
else
  echo "check-reproducible: commit $commit gives two different releases ($work)" >&2
fi
exit $status
