"""The release's files as the release tests find them: in the folder ctest names, one a kind."""

import glob
import os
from pathlib import Path
from typing import Optional


def release_file(pattern: str, built: Optional[str] = None) -> Path:
    """The one file of the release matching pattern; made after the build's program built, where
    given, since a release older than the build tests another program."""
    folder = os.environ.get("QUORVEL_RELEASE_DIR")
    if not folder:
        raise AssertionError("QUORVEL_RELEASE_DIR is not set (ctest sets it)")
    found = glob.glob(os.path.join(folder, pattern))
    if len(found) != 1:
        raise AssertionError(f"{len(found)} files {pattern} in {folder}: run scripts/release.sh")
    if built is not None and os.path.getmtime(found[0]) < os.path.getmtime(built):
        raise AssertionError(f"{found[0]} is older than {built}: run scripts/release.sh")
    return Path(found[0])
