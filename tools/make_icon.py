#!/usr/bin/env python3
"""Makes the program icon from one animation frame, with Pillow.

    make_icon.py FRAME.ppm [--ico FILE] [--png SIZE FILE]...

FRAME.ppm is a binary PPM of one frame at one pixel per frame pixel (framepic --block 1), 128 x 128.
--ico writes a Windows icon with 32-bit BGRA images at 16, 24, 32 and 48 px and a 256 px PNG, the
sizes Windows picks from; --png writes one RGBA PNG of the given size (any number of times: the
sizes of a Linux desktop's icon theme). Sizes at or above the frame's repeat its pixels, so the
board stays crisp; smaller ones average the frame pixels each icon pixel covers, so its edges are
smooth grey instead of ragged. The output depends on the input only (no time stamps).
"""

import argparse
import io
import math
import struct
import sys

from PIL import Image

ICO_SIZES = (16, 24, 32, 48, 256)
# Windows reads 256 px icon images stored as PNG; the small ones as DIBs, which every version reads.
# Pillow's icon writer stores every image one way or the other, so the icon file is put together
# here from images Pillow makes.
ICO_PNG_FROM = 256
# The frame is repeated up to a common multiple of its size and the icon's, which the icon's size
# then divides: every icon pixel the exact average of the area it covers. This bounds that size.
MAX_COMMON_SIZE = 4096


def read_frame(path):
    """The frame as an RGBA image."""
    with Image.open(path) as image:
        if image.format != "PPM" or image.mode != "RGB":
            raise ValueError(f"{path} is not a binary PPM with maxval 255")
        return image.convert("RGBA")


def scaled(frame, size):
    """The frame at size x size, each pixel the average of the frame pixels it covers, by area."""
    common = math.lcm(frame.width, size)
    if common > MAX_COMMON_SIZE:
        raise ValueError(f"{size} px cannot be scaled to exactly from {frame.width} px")
    return frame.resize((common, common), Image.Resampling.NEAREST).reduce(common // size)


def png(image):
    """An 8-bit RGBA PNG of the image, with no chunk but the image's own."""
    out = io.BytesIO()
    image.save(out, "PNG", compress_level=9)
    return out.getvalue()


def dib(image):
    """An icon image as Windows stores it: a 32-bit bottom-up BGRA DIB, then its AND mask."""
    size = image.height
    pixels = image.tobytes("raw", "BGRA", 0, -1)
    mask = bytes(((size + 31) // 32) * 4 * size)  # every pixel opaque; alpha says so too
    # The header's height counts the colour rows and the mask rows.
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def ico(frame):
    images = []
    for size in ICO_SIZES:
        image = scaled(frame, size)
        images.append((size, png(image) if size >= ICO_PNG_FROM else dib(image)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        # A width or height of 256 is written as 0.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(image for _, image in images)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("frame", help="binary PPM of one frame at one pixel per frame pixel")
    parser.add_argument("--ico", help="Windows icon to write")
    parser.add_argument("--png", nargs=2, action="append", default=[], metavar=("SIZE", "FILE"),
                        help="PNG of SIZE x SIZE pixels to write")
    args = parser.parse_args(argv)
    try:
        frame = read_frame(args.frame)
        outputs = [(args.ico, ico(frame))] if args.ico else []
        for size, path in args.png:
            if not size.isdigit() or not 1 <= int(size) <= 1024:
                parser.error(f"--png size {size!r} is not 1..1024")
            outputs.append((path, png(scaled(frame, int(size)))))
        for path, data in outputs:
            with open(path, "wb") as file:
                file.write(data)
    except (OSError, ValueError) as error:
        print(f"make_icon: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
