#!/usr/bin/env bash
# The README's test command on a fresh machine of a Debian release: a new minbase root of RELEASE
# (a code name in tools/debian-releases; other names may work, unsupported) with git and a clean clone of the
# current commit, and scripts/test.sh run there as root with a clean environment. As root:
#   scripts/test-in-chroot.sh RELEASE
# Ends with the test command's status. The root is made and entered by tools/debian-root.sh (its
# mounts never outlive the run) and deleted however the run ends, Ctrl+C included.
# QUORVEL_ROOT_CACHE (default /var/cache/quorvel-root) keeps the downloaded packages and the bare
# root between runs, a cache only; QUORVEL_ROOT_WORK (default /var/tmp) is where the root is made.
# With QUORVEL_ROOT_WAIT=FILE the root is first set up by the clone's own scripts/install-deps.sh,
# as the test command would, and the test command then waits until FILE exists (CI sets roots up
# while it tests the machine itself).
set -euo pipefail

[ $# -eq 1 ] || {
  echo "usage: $0 RELEASE   (one of:" $(awk '!/^#/ {print $2}' "$(dirname "$0")/../tools/debian-releases")")" >&2
  exit 2
}
release=$1
[ "$(id -u)" -eq 0 ] || {
  echo "$0: needs root (mmdebstrap, chroot and mounts)" >&2
  exit 2
}
here=$(cd "$(dirname "$0")/.." && pwd)
tool="$here/tools/debian-root.sh"
commit=$(git -C "$here" rev-parse HEAD)
[ -z "$(git -C "$here" status --porcelain --untracked-files=no)" ] ||
  echo "test-in-chroot: changes not committed are not tested, only $commit" >&2

work=$(mktemp -d "${QUORVEL_ROOT_WORK:-/var/tmp}/quorvel-$release.XXXXXX")
child=""
finish() {
  local status=$?
  trap - EXIT INT TERM
  # The run's unshare holds back INT and TERM for its child; killed, it takes everything in its
  # namespaces with it.
  if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
    kill -KILL "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  "$tool" remove "$work" || status=1
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "test-in-chroot: a fresh Debian $release in $work"
"$tool" make "$release" "$work/root"
cache="${QUORVEL_ROOT_CACHE:-/var/cache/quorvel-root}"
# The root's tests (the release's among them) may make roots of their own: the same cache. Where
# fresh roots are required of them, they are in the root too.
opts=(--bind "$cache:/var/cache/quorvel-root")
[ -z "${QUORVEL_REQUIRE_ROOTS:-}" ] || opts+=(--env QUORVEL_REQUIRE_ROOTS=1)
"$tool" run "$work/root" "${opts[@]}" -- sh -c \
  'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends git' |
  tail -n 1
src="$work/root/root/quorvel"
git clone -q --no-checkout "$here" "$src"
git -C "$src" checkout -q --detach "$commit"
if [ -n "${QUORVEL_ROOT_WAIT:-}" ]; then
  echo "test-in-chroot: setting the root up: scripts/install-deps.sh test"
  "$tool" run "$work/root" "${opts[@]}" -- \
    sh -c 'cd /root/quorvel && exec scripts/install-deps.sh test' &
  child=$!
  wait "$child"
  child=""
  echo "test-in-chroot: set up; the test command waits for $QUORVEL_ROOT_WAIT"
  while [ ! -e "$QUORVEL_ROOT_WAIT" ]; do sleep 2; done
fi
echo "test-in-chroot: $(git -C "$src" log -1 --format='%h %s') in Debian $release: scripts/test.sh"
# In the background, so that a signal reaches the traps above at once.
"$tool" run "$work/root" "${opts[@]}" -- sh -c 'cd /root/quorvel && exec scripts/test.sh' &
child=$!
status=0
wait "$child" || status=$?
child=""
echo "test-in-chroot: scripts/test.sh in Debian $release ended with status $status"
exit "$status"
