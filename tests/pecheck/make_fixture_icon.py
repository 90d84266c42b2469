#!/usr/bin/env python3
"""Writes to argv[1] an icon made the way the program's is (tools/make_icon.py), of a plain
128 x 128 checkerboard of 16-pixel squares instead of an animation frame."""
import sys

import make_icon
from PIL import Image

SIZE = 128
board = Image.new("RGBA", (SIZE, SIZE), (255, 255, 255, 255))
for y in range(SIZE):
    for x in range(SIZE):
        if (x // 16 + y // 16) % 2:
            board.putpixel((x, y), (0, 0, 0, 255))
with open(sys.argv[1], "wb") as out:
    out.write(make_icon.ico(board))
