"""Reads back the program's icon files (.ico and PNG) for the tests, independently of the code that
writes them: only what the formats define, and only the forms our icons use. It decodes PNG itself
where the tests' harness uses Pillow (harness.frames): tools/make_icon.py writes the icons with
Pillow, and a reader sharing the writer's library would share its mistakes too."""

import struct
import zlib


def _paeth(left, up, corner):
    estimate = left + up - corner
    near_left, near_up, near_corner = (abs(estimate - left), abs(estimate - up),
                                       abs(estimate - corner))
    if near_left <= near_up and near_left <= near_corner:
        return left
    return up if near_up <= near_corner else corner


def _unfilter(kind, line, prior, bpp):
    """One row's bytes with the PNG filter of its kind undone, given the row above, undone."""
    out = bytearray(line)
    for i in range(len(out)):
        left = out[i - bpp] if i >= bpp else 0
        up = prior[i]
        corner = prior[i - bpp] if i >= bpp else 0
        if kind == 0:
            predicted = 0
        elif kind == 1:
            predicted = left
        elif kind == 2:
            predicted = up
        elif kind == 3:
            predicted = (left + up) // 2
        elif kind == 4:
            predicted = _paeth(left, up, corner)
        else:
            raise AssertionError(f"unknown PNG filter {kind}")
        out[i] = (out[i] + predicted) & 0xFF
    return bytes(out)


def read_png(data):
    """(width, height, RGBA rows) of an 8-bit RGBA PNG that is not interlaced."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        crc = struct.unpack_from(">I", data, position + 8 + length)[0]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, f"bad CRC in {kind}"
        chunks[kind] = chunks.get(kind, b"") + body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour, interlace) == (8, 6, 0), f"not 8-bit RGBA: {depth}, {colour}"
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 4 * width
    assert len(raw) == stride * height
    rows, prior = [], bytes(stride - 1)
    for y in range(height):
        prior = _unfilter(raw[y * stride], raw[y * stride + 1:(y + 1) * stride], prior, 4)
        rows.append(prior)
    return width, height, rows


def read_dib(data):
    """(width, height, bit count, RGBA rows top to bottom) of an icon DIB; no rows unless 32-bit."""
    size, width, height2, planes, bits = struct.unpack_from("<IiiHH", data)
    assert size == 40 and planes == 1
    height = height2 // 2  # colour rows, then the AND mask's
    if bits != 32:
        return width, height, bits, []
    rows = []
    for y in range(height):
        start = size + (height - 1 - y) * width * 4  # stored bottom-up
        bgra = data[start:start + width * 4]
        rows.append(bytes(bgra[i + k] for i in range(0, len(bgra), 4) for k in (2, 1, 0, 3)))
    return width, height, bits, rows


def read_ico(data):
    """[(size, bit count, 'png' or 'dib', image bytes)] of a .ico file."""
    reserved, kind, count = struct.unpack_from("<HHH", data)
    assert (reserved, kind) == (0, 1), "not an icon file"
    entries = []
    for i in range(count):
        entry = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        width, height, bits, length, offset = entry[0], entry[1], entry[5], entry[6], entry[7]
        assert width == height
        image = data[offset:offset + length]
        entries.append((width or 256, bits, "png" if image[:4] == b"\x89PNG" else "dib", image))
    return entries
