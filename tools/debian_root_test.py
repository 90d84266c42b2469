"""tools/debian-root.sh where a fresh machine or a container would run it: a root of this machine's
release entered as a plain chroot (its / no mount point, its mounts shared as a host's are), with
no mmdebstrap installed and an empty cache. There the script must install what it uses, make and
enter a root of its own, and leave no mount behind, in the chroot or outside it."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import fresh_root

REPO = Path(__file__).resolve().parent.parent
TOOL = str(REPO / "tools" / "debian-root.sh")
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

# Inside the chroot: what CI's root step does first, then a look from inside the new root.
INSIDE = r"""
set -eu
cd /src
! command -v mmdebstrap >/dev/null || { echo "mmdebstrap is already installed"; exit 3; }
! mountpoint -q / || { echo "/ is a mount point"; exit 3; }
tools/debian-root.sh make "$1" /var/tmp/inner/root
tools/debian-root.sh run /var/tmp/inner/root -- sh -c \
  'mountpoint -q / && mountpoint -q /proc && . /etc/os-release && echo "inner root: $VERSION_CODENAME"'
tools/debian-root.sh remove /var/tmp/inner
[ ! -e /var/tmp/inner ] || { echo "the inner root is still there"; exit 3; }
echo "mounts left: $(findmnt -rn -o TARGET | grep -c /var/tmp/inner || true)"
"""

# Around it, in a mount namespace of the test's own whose mounts are shared, as a machine's are:
# a mount the inner run failed to keep to itself would be seen here.
AROUND = r"""
set -eu
outer=$1
shared=$5
mount --make-rprivate "$shared"
mount --make-rshared "$shared"
mount -t proc proc "$outer/proc"
mount --bind /dev "$outer/dev"
status=0
chroot "$outer" env -i PATH="$2" HOME=/root LANG=C.UTF-8 QUORVEL_ROOT_CACHE=/var/cache/empty \
  sh -c "$3" inside "$4" || status=$?
umount "$outer/dev" "$outer/proc" || status=$?
echo "seen outside: $(findmnt -rn -o TARGET | grep -F "$outer/" | tr '\n' ' ')"
exit $status
"""


def this_release() -> str:
    for line in Path("/etc/os-release").read_text().splitlines():
        if line.startswith("VERSION_CODENAME="):
            return line.split("=", 1)[1].strip('"')
    return ""


class PlainChroot(unittest.TestCase):
    def test_a_root_made_and_entered_with_nothing_installed_cached_or_mounted(self):
        fresh_root.require(self)
        release = this_release()
        if not release:
            self.skipTest("this machine names no Debian release")
        work = Path(tempfile.mkdtemp(prefix="quorvel-plain-chroot-", dir="/var/tmp"))
        self.addCleanup(subprocess.run, [TOOL, "remove", str(work)])
        outer = work / "root"
        made = subprocess.run([TOOL, "make", release, str(outer)], capture_output=True, text=True,
                              timeout=900)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        # The scripts CI's root step runs, as a clone has them.
        for name in ("tools/debian-root.sh", "tools/debian-releases", "scripts/install-deps.sh"):
            (outer / "src" / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(REPO / name, outer / "src" / name)
        # The namespace's mounts made private first, then shared among themselves: where this
        # machine is a plain chroot already (the other release's root in CI can be), only the
        # work folder can be, once it is a mount point of its own.
        propagation, shared = "private", "/"
        if subprocess.run(["mountpoint", "-q", "/"]).returncode != 0:
            subprocess.run(["mount", "--bind", str(work), str(work)], check=True)
            self.addCleanup(subprocess.run, ["umount", str(work)])
            propagation, shared = "unchanged", str(work)
        result = subprocess.run(
            ["unshare", "--mount", "--propagation", propagation, "sh", "-c", AROUND, "around",
             str(outer), PATH, INSIDE, release, shared],
            capture_output=True, text=True, timeout=900, stdin=subprocess.DEVNULL)
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        self.assertIn(f"inner root: {release}\n", result.stdout, out)
        self.assertIn("mounts left: 0\n", result.stdout, out)
        self.assertRegex(result.stdout, r"(?m)^seen outside: $", out)


if __name__ == "__main__":
    unittest.main()
