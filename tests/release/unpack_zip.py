#!/usr/bin/env python3
"""Unpacks one of the release's .zip files for the tests that run what it holds, after checking it.

    unpack_zip.py windows RELEASE_DIR BUILD_DIR OUT_DIR
    unpack_zip.py web RELEASE_DIR BUILD_DIR OUT_DIR

The .zip of the kind must be the only one in RELEASE_DIR, newer than the build's program in
BUILD_DIR, and hold exactly its files in one top folder:
  windows  quorvel.exe, stripped (no COFF symbol table, no debug sections), with README.txt and
           LICENSE.txt equal to those the build wrote (BUILD_DIR/package)
  web      the page's files (index.html, its style, script, manifest, icons and service worker,
           quorvel.js and quorvel.wasm), each equal to the build's own, with README.txt equal to
           the one the build wrote and LICENSE.txt to the tree's LICENSE
OUT_DIR then holds the files themselves. Exits 1 with the reason on any failure.
"""

import os
import shutil
import struct
import sys
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests"))
from harness.release import release_file, release_rows  # noqa: E402  (the harness is beside this folder)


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


def check_windows(files, build_dir):
    for name in ("README.txt", "LICENSE.txt"):
        if files[name] != Path(build_dir, "package", name).read_bytes():
            return f"{name} differs from the build's package/{name}"
    names, symbols = sections_and_symbols(files["quorvel.exe"])
    if symbols or any(n.startswith(".debug") for n in names):
        return f"quorvel.exe is not stripped: sections {names}, {symbols} symbols"
    print(f"quorvel.exe {len(files['quorvel.exe'])} bytes (the build's own "
          f"{os.path.getsize(os.path.join(build_dir, 'quorvel.exe'))}); sections {' '.join(names)}")
    return None


def check_web(files, build_dir):
    sources = {"README.txt": Path(build_dir, "package", "README.txt"),
               "LICENSE.txt": REPO / "LICENSE"}
    for name, data in files.items():
        if data != sources.get(name, Path(build_dir, name)).read_bytes():
            return f"{name} differs from the build's own"
    return None


# What each kind of .zip holds, and how its files are checked; its name and the build's program
# it must be newer than are its row's in tools/builds.
KINDS = {
    "windows": (("quorvel.exe", "README.txt", "LICENSE.txt"), check_windows),
    "web": (("index.html", "quorvel.css", "quorvel-page.js", "quorvel.js", "quorvel.wasm",
             "quorvel.webmanifest", "quorvel-32.png", "quorvel-256.png", "quorvel-sw.js",
             "README.txt", "LICENSE.txt"),
            check_web),
}


def main(kind, release_dir, build_dir, out_dir):
    wanted, check = KINDS[kind]
    [row] = release_rows(kind)
    built = os.path.join(build_dir, row.program)
    try:
        archive = str(release_file(kind, built, folder=release_dir))
    except AssertionError as error:
        return str(error)
    top = Path(archive).name[:-len(".zip")]
    with zipfile.ZipFile(archive) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        want = sorted(f"{top}/{n}" for n in wanted)
        if names != want:
            return f"{archive} holds {names}, want {want}"
        files = {n: z.read(f"{top}/{n}") for n in wanted}
    failure = check(files, build_dir)
    if failure:
        return f"{archive}: {failure}"
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as file:
            file.write(data)
    print(f"{archive}: {os.path.getsize(archive)} bytes")
    return None


if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in KINDS:
        sys.exit(__doc__)
    failure = main(*sys.argv[1:])
    if failure:
        print(f"unpack_zip: {failure}", file=sys.stderr)
        sys.exit(1)
