"""Whether this machine can make the fresh Debian roots of tools/debian-root.sh, for the tests
that need one: root, and a mount namespace of their own. Where it cannot (a user's account, an
unprivileged container), such a test skips and says why; with QUORVEL_REQUIRE_ROOTS set (CI, which
runs as root on a real machine, sets it) it fails instead, so that CI never passes without them."""

import os
import subprocess
import unittest
from typing import Optional


def unavailable() -> Optional[str]:
    """Why no fresh root can be made here, or None."""
    if os.geteuid() != 0:
        return "a fresh root needs root (mounts and chroot)"
    probe = subprocess.run(["unshare", "--mount", "--propagation", "unchanged", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        return ("no mount namespace can be made here (an unprivileged container?): "
                + (probe.stderr.strip() or f"unshare ended with {probe.returncode}"))
    return None


def require(test: unittest.TestCase) -> None:
    """Skips test, or fails it where fresh roots are required, when no fresh root can be made."""
    reason = unavailable()
    if reason is None:
        return
    if os.environ.get("QUORVEL_REQUIRE_ROOTS"):
        test.fail(f"fresh roots are required here (QUORVEL_REQUIRE_ROOTS), but {reason}")
    test.skipTest(reason)
