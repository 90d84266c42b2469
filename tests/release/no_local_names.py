#!/usr/bin/env python3
"""Checks that no file a release file holds names the machine that made it:

    no_local_names.py deb-ARCH|windows|web RELEASE_DIR BUILD_DIR

reads every file in the .deb (its control files too) or the .zip and looks in it for the source
and build folders, the home folder, the user name and the host name of this machine. Exits 1
naming what it found where.
"""

import getpass
import io
import os
import socket
import subprocess
import sys
import tarfile
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests"))
from harness.release import release_file  # noqa: E402  (the harness is beside this folder)


def local_names(build_dir):
    """What would tell this machine: folders as paths, names as words of 4 letters or more (a
    shorter one turns up in any binary by chance)."""
    names = {str(REPO): "the source folder", str(Path(build_dir).resolve()): "the build folder"}
    home = os.path.expanduser("~")
    if home not in ("", "/"):
        names[home.rstrip("/") + "/"] = "the home folder"
    for name, what in ((getpass.getuser(), "the user name"), (socket.gethostname(), "the host name"),
                       (socket.getfqdn(), "the host name")):
        if len(name) >= 4 and name not in ("root", "localhost"):
            names[name] = what
    return {key.encode(): what for key, what in names.items()}


def members(path):
    """(name, bytes) of every file the release file holds."""
    if path.suffix == ".zip":
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                if not info.is_dir():
                    yield info.filename, z.read(info)
        return
    for part in ("--fsys-tarfile", "--ctrl-tarfile"):
        tar = subprocess.run(["dpkg-deb", part, str(path)], capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tar)) as t:
            for info in t.getmembers():
                if info.isfile():
                    yield f"{part[2:6]}:{info.name}", t.extractfile(info).read()


def main(kind, release_dir, build_dir):
    try:
        found = release_file(kind, folder=release_dir)
    except AssertionError as error:
        return [str(error)]
    names = local_names(build_dir)
    failures, count = [], 0
    for member, data in members(found):
        count += 1
        failures += [f"{member} holds {what} ({name.decode()})" for name, what in names.items()
                     if name in data]
    if not failures:
        print(f"{found.name}: {count} files, none naming "
              f"{', '.join(sorted(set(names.values())))}")
    return failures


if __name__ == "__main__":
    if len(sys.argv) != 4 or not (sys.argv[1] in ("windows", "web") or sys.argv[1].startswith("deb-")):
        sys.exit(__doc__)
    problems = main(*sys.argv[1:])
    for problem in problems:
        print(f"no_local_names: {problem}", file=sys.stderr)
    sys.exit(1 if problems else 0)
