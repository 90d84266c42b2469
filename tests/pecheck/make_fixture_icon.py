#!/usr/bin/env python3
"""Writes to argv[1] an icon made the way the program's is (tools/make_icon.py), of a plain
128 x 128 checkerboard of 16-pixel squares instead of an animation frame."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import make_icon  # noqa: E402

SIZE = 128
rows = [b"".join(b"\0\0\0" if (x // 16 + y // 16) % 2 else b"\xff\xff\xff" for x in range(SIZE))
        for y in range(SIZE)]
with open(sys.argv[1], "wb") as out:
    out.write(make_icon.ico((SIZE, SIZE, rows)))
