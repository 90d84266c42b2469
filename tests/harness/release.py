"""The release's files as the release tests find them: in the folder ctest names, by the names
tools/builds gives them (tests/harness/builds.py): a .deb as deb-ARCH with its Debian
architecture, another file by its kind (windows, web, source)."""

import glob
import os
from pathlib import Path
from typing import List, Optional

from harness.builds import TABLE, Build, builds


def release_rows(name: str) -> List[Build]:
    """The rows of the release file(s) of that name: one, or the source package's two. Raises
    when no row gives it. Two presets may give the same .deb (native and cross for one
    architecture): the first row stands for both."""
    rows, patterns = [], set()
    for row in builds():
        if row.kind != "-" and row.name == name and row.pattern not in patterns:
            rows.append(row)
            patterns.add(row.pattern)
    if not rows:
        names = sorted({row.name for row in builds() if row.kind != "-"})
        raise ValueError(f"no release file {name!r} in {TABLE}: one of {', '.join(names)}")
    return rows


def release_folder() -> str:
    folder = os.environ.get("QUORVEL_RELEASE_DIR")
    if not folder:
        raise AssertionError("QUORVEL_RELEASE_DIR is not set (ctest sets it)")
    return folder


def find(row: Build, folder: str, built: Optional[str] = None) -> Path:
    """The one file of the release in folder that the row names; made after the build's program
    built, where given, since a release older than the build tests another program."""
    found = glob.glob(os.path.join(folder, row.pattern))
    if len(found) != 1:
        raise AssertionError(f"{len(found)} files {row.pattern} in {folder}: run scripts/release.sh")
    if built is not None and os.path.getmtime(found[0]) < os.path.getmtime(built):
        raise AssertionError(f"{found[0]} is older than {built}: run scripts/release.sh")
    return Path(found[0])


def release_files(name: str, folder: Optional[str] = None) -> List[Path]:
    """Every file of the release of that name (the source package's .dsc and tarball)."""
    return [find(row, folder or release_folder()) for row in release_rows(name)]


def release_file(name: str, built: Optional[str] = None, folder: Optional[str] = None) -> Path:
    """The one file of the release of that name (deb-ARCH, windows, web)."""
    rows = release_rows(name)
    if len(rows) != 1:
        raise ValueError(f"{len(rows)} release files {name!r} in {TABLE}: name one")
    return find(rows[0], folder or release_folder(), built)
