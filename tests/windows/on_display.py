"""Runs a Windows test program under Wine on a private Xvfb, in a Wine prefix of its own; the
program's exit status is the test's.

    QUORVEL_WINEPREFIX=build/windows/wineprefix python3 tests/windows/on_display.py program.exe [args]
"""

import os
import subprocess
import sys
from pathlib import Path

from harness.x11 import Session
from harness.wine_prefix import BUILD_PREFIX, private_prefix


def main(argv) -> int:
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    # Wine says it cannot open a program that is not there, and then exits with status 0.
    if not Path(argv[0]).is_file():
        print(f"on_display.py: no program {argv[0]}", file=sys.stderr)
        return 2
    with Session() as session:
        prefix = private_prefix(session, Path(os.environ.get("QUORVEL_WINEPREFIX", BUILD_PREFIX)))
        return subprocess.run(prefix.argv(*argv), env=dict(session.env(), WINEPREFIX=str(prefix.path)),
                              stdin=subprocess.DEVNULL, timeout=120).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
