#!/usr/bin/env python3
"""Writes to argv[1] an icon made the way the program's is (tools/make_icon.py), of a plain
128 x 128 checkerboard of 16-pixel squares instead of an animation frame."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import make_icon  # noqa: E402
from PIL import Image  # noqa: E402

SIZE = 128
board = Image.new("RGBA", (SIZE, SIZE), (255, 255, 255, 255))
for y in range(SIZE):
    for x in range(SIZE):
        if (x // 16 + y // 16) % 2:
            board.putpixel((x, y), (0, 0, 0, 255))
with open(sys.argv[1], "wb") as out:
    out.write(make_icon.ico(board))
