#!/usr/bin/env python3
"""Unpacks the release's Windows .zip for the tests that run its exe, after checking what it holds.

    unpack_zip.py RELEASE_DIR BUILT_EXE OUT_DIR

The .zip must be the only one in RELEASE_DIR and newer than BUILT_EXE (the build's own program),
hold exactly quorvel.exe, README.txt and LICENSE.txt in one top folder, the last two equal to the
tree's README.md and LICENSE, and the exe stripped: no COFF symbol table and no debug sections.
OUT_DIR/quorvel.exe is then the zip's exe. Exits 1 with the reason on any failure.
"""

import glob
import os
import shutil
import struct
import sys
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


def sections_and_symbols(data):
    """Section names and the COFF symbol count of a PE file."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    header = struct.unpack_from("<HHIIIHH", data, pe + 4)
    count, symbol_table, symbols, optional_size = header[1], header[3], header[4], header[5]
    table = pe + 24 + optional_size
    strings = symbol_table + 18 * symbols
    names = []
    for i in range(count):
        name = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("latin-1")
        if name.startswith("/"):
            # A name of more than 8 characters (.eh_frame, .debug_info...) is kept in the
            # string table after the symbols; the header holds its offset there.
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("latin-1")
        names.append(name)
    return names, symbols


def main(release_dir, built_exe, out_dir):
    found = glob.glob(os.path.join(release_dir, "quorvel-*-windows-x86.zip"))
    if len(found) != 1:
        return f"{len(found)} Windows .zip files in {release_dir}: run scripts/release.sh"
    archive = found[0]
    if os.path.getmtime(archive) < os.path.getmtime(built_exe):
        return f"{archive} is older than {built_exe}: run scripts/release.sh"
    top = Path(archive).name[:-len(".zip")]
    with zipfile.ZipFile(archive) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        want = sorted(f"{top}/{n}" for n in ("quorvel.exe", "README.txt", "LICENSE.txt"))
        if names != want:
            return f"{archive} holds {names}, want {want}"
        for name, source in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
            if z.read(f"{top}/{name}") != (REPO / source).read_bytes():
                return f"{name} in {archive} differs from {source}"
        exe = z.read(f"{top}/quorvel.exe")
    names, symbols = sections_and_symbols(exe)
    if symbols or any(n.startswith(".debug") for n in names):
        return f"quorvel.exe in {archive} is not stripped: sections {names}, {symbols} symbols"
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    with open(os.path.join(out_dir, "quorvel.exe"), "wb") as file:
        file.write(exe)
    print(f"{archive}: {os.path.getsize(archive)} bytes; quorvel.exe {len(exe)} bytes "
          f"(the build's own {os.path.getsize(built_exe)}); sections {' '.join(names)}")
    return None


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    failure = main(*sys.argv[1:])
    if failure:
        print(f"unpack_zip: {failure}", file=sys.stderr)
        sys.exit(1)
