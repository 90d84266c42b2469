#!/usr/bin/env python3
"""Writes a 16 x 16 one-image .ico (32-bit BGRA, a black and white checkerboard) to argv[1]."""
import struct
import sys

SIZE = 16
pixels = b"".join(
    (b"\0\0\0\xff" if (x // 4 + y // 4) % 2 else b"\xff\xff\xff\xff")
    for y in range(SIZE) for x in range(SIZE))
mask = b"\0" * (4 * SIZE)  # AND mask, rows padded to 32 bits: all opaque
# Icon images are bottom-up DIBs whose header states twice the height (colour rows + mask rows).
image = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(pixels) + len(mask),
                    0, 0, 0, 0) + pixels + mask
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
with open(sys.argv[1], "wb") as out:
    out.write(header + entry + image)
