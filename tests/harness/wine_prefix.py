"""Windows programs under Wine on a harness Session, each in a Wine prefix of its own.

    from harness.x11 import Session
    from harness.wine_prefix import private_prefix

    with Session() as s:
        prefix = private_prefix(s, Path("build/windows/wineprefix"))
        app = prefix.launch(s, "build/windows/quorvel.exe")

The prefix is a hard-linked copy of the build's one (made ready once by scripts/wine-run.sh), so
each user gets its own wineserver: tests run in parallel, ending one's Wine never touches
another's, and nothing is ever written to the prefix the others copy. Leaving the session ends
the copy's wineserver and removes the copy.
"""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path
from typing import Dict

REPO = Path(__file__).resolve().parents[2]
WINE_RUN = REPO / "scripts" / "wine-run.sh"
# wine-run.sh's own default, where the windows build's tests keep their prefix.
BUILD_PREFIX = REPO / "build" / "windows" / "wineprefix"
# What wine-run.sh leaves in a prefix it has set up; named after its set-up, which it redoes when
# the name changes.
READY_STAMP = ".quorvel-ready-fonts"


class PrivatePrefix:
    """A copy of an initialised Wine prefix, beside it (hard links need the same file system)."""

    def __init__(self, base: Path):
        base = Path(base).resolve()
        if not (base / READY_STAMP).exists():
            # wine-run.sh initialises it, once, under its lock, before running anything in it.
            subprocess.run([str(WINE_RUN), "--prefix", str(base), "cmd", "/c", "exit"], check=True,
                           stdout=subprocess.DEVNULL, timeout=300)
        self._holder = Path(tempfile.mkdtemp(prefix="prefix-", dir=base.parent))
        self.path = self._holder / "prefix"
        if subprocess.run(["cp", "-al", str(base), str(self.path)], stderr=subprocess.DEVNULL).returncode:
            shutil.rmtree(self.path, ignore_errors=True)
            subprocess.run(["cp", "-a", str(base), str(self.path)], check=True)
        # The registry files are the ones Wine rewrites; give them inodes of their own so the base
        # is never written through a link.
        for reg in self.path.glob("*.reg"):
            data = reg.read_bytes()
            reg.unlink()
            reg.write_bytes(data)

    def env(self) -> Dict[str, str]:
        return dict(os.environ, WINEPREFIX=str(self.path))

    def argv(self, exe, *args) -> list:
        """The command line that runs a Windows program in this prefix."""
        return [str(WINE_RUN), "--prefix", str(self.path), str(exe), *map(str, args)]

    def launch(self, session, exe, *args):
        """Starts a GUI program on the session's display; returns the harness's Program."""
        return session.launch(self.argv(exe, *args))

    def run(self, *argv: str, timeout: float = 120) -> None:
        """Runs a console command (``reg add ...``) in the prefix and waits for its wineserver to
        end: a server started without a display would serve a GUI program started next."""
        subprocess.run(self.argv(*argv), check=True, stdout=subprocess.DEVNULL, timeout=timeout)
        subprocess.run(["wineserver", "-w"], env=self.env(), check=True, timeout=timeout)

    def draw_own_frame(self) -> None:
        """Has Wine draw the caption and frame itself, for a display with no window manager."""
        self.run("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f")

    def close(self) -> None:
        """Ends every Wine process of the prefix and removes it."""
        subprocess.run(["wineserver", "-k"], env=self.env(), capture_output=True, timeout=30)
        shutil.rmtree(self._holder, ignore_errors=True)


def private_prefix(session, base: Path = BUILD_PREFIX) -> PrivatePrefix:
    """A prefix of its own for programs on this session, gone when the session closes."""
    prefix = PrivatePrefix(base)
    session.add_cleanup(prefix.close)
    return prefix
