#!/usr/bin/env python3
"""Makes the program icon from one animation frame, with nothing but Python's standard library.

    make_icon.py FRAME.ppm [--ico FILE] [--png SIZE FILE]...

FRAME.ppm is a binary PPM of one frame at one pixel per frame pixel (framepic --block 1), 128 x 128.
--ico writes a Windows icon with 32-bit BGRA images at 16, 24, 32 and 48 px and a 256 px PNG, the
sizes Windows picks from; --png writes one RGBA PNG of the given size (any number of times: the
sizes of a Linux desktop's icon theme). Sizes at or above the frame's repeat its pixels, so the
board stays crisp; smaller ones average the frame pixels each icon pixel covers, so its edges are
smooth grey instead of ragged. The output depends on the input only (no time stamps).
"""

import argparse
import struct
import sys
import zlib

ICO_SIZES = (16, 24, 32, 48, 256)
# Windows reads 256 px icon images stored as PNG; the small ones as DIBs, which every version reads.
ICO_PNG_FROM = 256


def read_ppm(data):
    """(width, height, rows of RGB bytes) of a binary PPM with maxval 255."""
    fields = []
    position = 0
    while len(fields) < 4:
        while position < len(data) and data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        start = position
        while position < len(data) and not data[position:position + 1].isspace():
            position += 1
        if start == position:
            raise ValueError("truncated PPM header")
        fields.append(data[start:position])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not a binary PPM with maxval 255")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:]
    if len(pixels) != width * height * 3:
        raise ValueError(f"PPM holds {len(pixels)} pixel bytes, want {width * height * 3}")
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def _coverage(source, size):
    """For each of size cells: [(source index, weight)] over a source line of the given length."""
    cells = []
    for cell in range(size):
        start, end = cell * source, (cell + 1) * source  # in units of 1/size source pixels
        parts = []
        for index in range(start // size, (end + size - 1) // size):
            overlap = min(end, (index + 1) * size) - max(start, index * size)
            if overlap > 0:
                parts.append((index, overlap))
        cells.append(parts)
    return cells


def resample(frame, size):
    """The frame as size x size RGBA rows."""
    width, height, rows = frame
    columns, lines = _coverage(width, size), _coverage(height, size)
    area = width * height  # the weights of one cell add up to this
    out = []
    for line in lines:
        row = bytearray()
        for column in columns:
            total = [0, 0, 0]
            for y, wy in line:
                source = rows[y]
                for x, wx in column:
                    for channel in range(3):
                        total[channel] += source[3 * x + channel] * wx * wy
            row += bytes((t + area // 2) // area for t in total) + b"\xff"
        out.append(bytes(row))
    return out


def png(rgba_rows):
    """An 8-bit RGBA PNG of the rows (no ancillary chunks)."""
    size_x, size_y = len(rgba_rows[0]) // 4, len(rgba_rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size_x, size_y, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rgba_rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(rgba_rows):
    """An icon image as Windows stores it: a 32-bit bottom-up BGRA DIB, then its AND mask."""
    size = len(rgba_rows)
    pixels = b"".join(bytes(row[i + k] for i in range(0, len(row), 4) for k in (2, 1, 0, 3))
                      for row in reversed(rgba_rows))
    mask = bytes(((size + 31) // 32) * 4 * size)  # every pixel opaque; alpha says so too
    # The header's height counts the colour rows and the mask rows.
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def ico(frame):
    images = []
    for size in ICO_SIZES:
        rows = resample(frame, size)
        images.append((size, png(rows) if size >= ICO_PNG_FROM else dib(rows)))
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
        with open(args.frame, "rb") as file:
            frame = read_ppm(file.read())
        outputs = [(args.ico, ico(frame))] if args.ico else []
        for size, path in args.png:
            if not size.isdigit() or not 1 <= int(size) <= 1024:
                parser.error(f"--png size {size!r} is not 1..1024")
            outputs.append((path, png(resample(frame, int(size)))))
        for path, data in outputs:
            with open(path, "wb") as file:
                file.write(data)
    except (OSError, ValueError) as error:
        print(f"make_icon: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
