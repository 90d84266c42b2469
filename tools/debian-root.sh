#!/usr/bin/env bash
# A fresh minimal Debian root to run things in, for scripts/test-in-chroot.sh and the release test
# that installs the .deb on another release. As root:
#   debian-root.sh make RELEASE DIR    a bare minbase root of RELEASE (a code name) in DIR, made by
#                                      mmdebstrap (installed first when missing)
#   debian-root.sh run DIR [--bind HOST:INSIDE]... [--env NAME=VALUE]... -- COMMAND...
#                                      COMMAND in the root with a clean environment (and these
#                                      variables), proc, sys, dev, dev/pts and a tmpfs dev/shm
#                                      mounted, HOST's folder at INSIDE; its status
#   debian-root.sh remove DIR          DIR deleted
# The mounts of a run live in a mount namespace of its own that ends with the run, so nothing of
# them is ever seen outside it, whatever way the run ends: DIR stays a plain tree that rm cannot
# follow into the machine's /dev or /proc. The run's processes live in a PID namespace of their own
# too, so none outlives it. Where this machine's / is no mount point of its own (a plain chroot, as
# in some containers), DIR is first made one: mounts in a namespace copied from there could
# otherwise not be made private, and would be seen outside it.
#
# The packages come from the Debian archive this machine's apt uses (QUORVEL_DEBIAN_MIRROR
# overrides it). QUORVEL_ROOT_CACHE (default /var/cache/quorvel-root) keeps the downloaded
# packages and each release's bare root between runs; it is a cache only: a root made from it is
# brought up to date with the archive, as one made afresh would be, and an empty or missing cache
# gives the same root.
set -euo pipefail

cache="${QUORVEL_ROOT_CACHE:-/var/cache/quorvel-root}"
self=$(realpath "$0")
repo=$(dirname "$(dirname "$self")")
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

die() {
  echo "debian-root.sh: $*" >&2
  exit 2
}

need_root() {
  [ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, chroot and mounts)"
}

# The archive of the suite without a suffix (not -security, -updates) among apt's sources.
mirror() {
  if [ -n "${QUORVEL_DEBIAN_MIRROR:-}" ]; then
    echo "$QUORVEL_DEBIAN_MIRROR"
    return
  fi
  local uri
  uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
    awk '$2 !~ /-/ { print $1; exit }')
  [ -n "$uri" ] || die "found no Debian archive in apt's sources; set QUORVEL_DEBIAN_MIRROR"
  echo "$uri"
}

# Whatever the root got from the machine, and what it needs to reach the archive.
prepare() {
  local root=$1
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # No package's maintainer script may start a service: there is no init in the root.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  # The root lives for one run and is deleted after it: dpkg need not sync every file it unpacks
  # to the disk, which is most of what hundreds of packages cost on a slow one.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/quorvel-unsafe-io"
  # Roots of one release share one cache of packages (apt_cache_of), whose lock apt does not wait
  # for: each apt of the root waits its turn there instead of failing on another root's.
  local tool
  for tool in apt apt-get; do
    printf '#!/bin/sh\nexec flock /var/cache/apt/archives/.turn /usr/bin/%s "$@"\n' "$tool" \
      >"$root/usr/local/bin/$tool"
    chmod 755 "$root/usr/local/bin/$tool"
  done
}

make_root() {
  local release=$1 root=$2
  need_root
  [ ! -e "$root" ] || [ -z "$(ls -A "$root")" ] || die "$root is not empty"
  mkdir -p "$root"
  local arch mine base
  arch=$(dpkg --print-architecture)
  mine="$cache/$release-$arch"
  base="$mine/base.tar"
  mkdir -p "$mine/apt/partial"
  (
    # One maker of a release's bare root at a time; the others wait for its tarball.
    flock 9
    if [ ! -s "$base" ]; then
      # A machine that has never made a root has no mmdebstrap yet.
      "$repo/scripts/install-deps.sh" roots >&2
      rm -f "$base.part"
      mmdebstrap --variant=minbase --mode=root --format=tar --architectures="$arch" \
        "$release" "$base.part" "$(mirror)" >"$mine/mmdebstrap.log" 2>&1 ||
        die "mmdebstrap of $release failed; its log: $mine/mmdebstrap.log"
      mv "$base.part" "$base"
    fi
  ) 9>"$mine/lock"
  tar -C "$root" --numeric-owner -xpf "$base"
  prepare "$root"
  # The cached root brought to the archive's today, as debootstrap would make it now.
  run_in "$root" -- sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get dist-upgrade -y -qq' >/dev/null
}

# The apt cache of the root's release, kept between runs (see the top).
apt_cache_of() {
  local root=$1 release arch
  release=$(. "$root/etc/os-release" && echo "${VERSION_CODENAME:-unknown}")
  arch=$(dpkg --print-architecture)
  mkdir -p "$cache/$release-$arch/apt/partial"
  echo "$cache/$release-$arch/apt"
}

run_in() {
  local root=$1
  shift
  need_root
  [ -d "$root/etc" ] || die "$root is no root made by debian-root.sh make"
  local opts=(--bind "$(apt_cache_of "$root"):/var/cache/apt/archives")
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case "$1" in
      --bind) [ $# -ge 2 ] && [[ "$2" == /*:/* ]] || die "run: want --bind HOST:INSIDE" ;;
      --env) [ $# -ge 2 ] && [[ "$2" == [A-Za-z_]*=* ]] || die "run: want --env NAME=VALUE" ;;
      *) die "run: unknown option $1" ;;
    esac
    opts+=("$1" "$2")
    shift 2
  done
  [ "${1:-}" = "--" ] && [ $# -ge 2 ] || die "run: no command"
  # The new namespace's copy of the mounts must be private, or the run's mounts would be seen
  # outside it. unshare makes / private, which only a mount point can be made: where / is none, the
  # root is made a mount point here (its copies, if any, go with it on remove), and made private
  # inside.
  local propagation=private
  if ! mountpoint -q /; then
    if ! mountpoint -q "$root"; then
      # Beside the root, so that removing the tree that holds it finds it.
      : >"$(bound_marker "$root")"
      mount --bind "$root" "$root" || die "cannot make $root a mount point"
    fi
    propagation=unchanged
    opts=(--private-root "${opts[@]}")
  fi
  unshare --mount --propagation unchanged true 2>/dev/null ||
    die "no mount namespace can be made here (an unprivileged container?): cannot enter $root"
  # --kill-child: if this unshare is killed, so is everything in the namespaces.
  exec unshare --mount --pid --fork --kill-child --propagation "$propagation" \
    "$self" _enter "$root" "${opts[@]}" "$@"
}

# A bind mount of a shared one joins its peers, wherever it is made: made private at once, what is
# mounted under it later stays in this namespace (where / was none, unshare could not make every
# mount private at the start).
bind() {
  mount --bind "$1" "$2"
  mount --make-private "$2"
}

# Inside the new namespaces: the mounts, then the command in the root.
enter() {
  local root=$1
  shift
  if [ "$1" = --private-root ]; then
    mount --make-rprivate "$root"
    shift
  fi
  # The root a mount point of its own, so that in it / is one too: a root made from inside this
  # one (the release test in a test-in-chroot.sh run) can then make its own mounts private.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  bind /dev "$root/dev"
  bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  local env=(HOME=/root USER=root LOGNAME=root SHELL=/bin/bash PATH="$path" LANG=C.UTF-8
    TERM="${TERM:-dumb}")
  while [ "$1" != "--" ]; do
    if [ "$1" = --bind ]; then
      local host=${2%%:*} inside=${2#*:}
      mkdir -p "$host" "$root$inside"
      bind "$host" "$root$inside"
    else
      env+=("$2")
    fi
    shift 2
  done
  shift
  exec chroot "$root" env -i "${env[@]}" "$@"
}

remove_root() {
  local root=$1
  need_root
  [ -e "$root" ] || return 0
  root=$(realpath "$root")
  [ "$root" != / ] || die "will not remove /"
  # The processes of a run that was just killed may take a moment to go; none may write in the
  # tree while it is deleted.
  local tries=50
  while [ -n "$(users_of "$root")" ]; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || die "processes still run in $root: $(users_of "$root")"
    sleep 0.2
  done
  # Roots that a run made mount points of their own, where / is none: unmounted here, each goes
  # from every namespace that saw it.
  local marker name bound
  while IFS= read -r marker; do
    [ -n "$marker" ] || continue
    name=$(basename "$marker" .bound)
    bound="$(dirname "$marker")/${name#.}"
    ! mountpoint -q "$bound" || umount "$bound" || die "cannot unmount $bound"
    rm -f "$marker"
  done < <(
    [ ! -e "$(bound_marker "$root")" ] || bound_marker "$root"
    find "$root" -maxdepth 4 -xdev -name '.*.bound' 2>/dev/null || true
  )
  # Mounts of a run stay in its own namespace; one seen here was made by something else.
  if findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1 || $0 == r' | grep -q .; then
    die "something is mounted under $root: $(findmnt -rn -o TARGET | grep -F "$root" | tr '\n' ' ')"
  fi
  rm -rf --one-file-system "$root"
}

# The file that says a run made ROOT a mount point of its own.
bound_marker() {
  echo "$(dirname "$1")/.$(basename "$1").bound"
}

# The processes whose root directory is in the tree.
users_of() {
  local link pids=()
  for link in /proc/[0-9]*/root; do
    case "$(readlink "$link" 2>/dev/null)" in
      "$1" | "$1"/*) pids+=("${link//[^0-9]/}") ;;
    esac
  done
  echo "${pids[*]}"
}

case "${1:-}" in
  make) [ $# -eq 3 ] || die "usage: make RELEASE DIR"; make_root "$2" "$3" ;;
  run) [ $# -ge 2 ] || die "usage: run DIR [--bind HOST:INSIDE]... [--env NAME=VALUE]... -- COMMAND..."; shift; run_in "$@" ;;
  remove) [ $# -eq 2 ] || die "usage: remove DIR"; remove_root "$2" ;;
  _enter) shift; enter "$@" ;;
  *) die "usage: make RELEASE DIR | run DIR [OPTION]... -- COMMAND... | remove DIR" ;;
esac
