"""tools/make_icon.py against the frame it was given, read back by tools/icon_file.py and judged by
tools/framematch and by counting the frame's pixels.

    FRAMEPIC=build/headless/tools/framepic FRAMEMATCH=build/headless/tools/framematch \
    python3 -m unittest -v make_icon_test

with a python3 that has Pillow (Debian's /usr/bin/python3 with python3-pil), which make_icon.py
runs on; the reading back needs none.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from icon_file import read_dib, read_ico, read_png

HERE = Path(__file__).resolve().parent
FRAME = ("spin", 4)


class MakeIcon(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name in ("FRAMEPIC", "FRAMEMATCH"):
            if not os.environ.get(name):
                raise RuntimeError(f"{name} is not set (ctest sets it)")
        cls.work = Path(tempfile.mkdtemp(prefix="make-icon-"))
        frame = cls.work / "frame.ppm"
        subprocess.run([os.environ["FRAMEPIC"], "--block", "1", "--setting", FRAME[0],
                        str(FRAME[1]), str(frame)], check=True)
        subprocess.run([sys.executable, str(HERE / "make_icon.py"), str(frame),
                        "--ico", str(cls.work / "q.ico"), "--png", "16", str(cls.work / "q16.png"),
                        "--png", "256", str(cls.work / "q256.png")], check=True)
        data = frame.read_bytes()
        pixels = data[len(b"P6\n128 128\n255\n"):]
        assert data.startswith(b"P6\n128 128\n255\n") and len(pixels) == 128 * 128 * 3
        cls.white = [[pixels[3 * (128 * y + x)] == 255 for x in range(128)] for y in range(128)]
        cls.ico = read_ico((cls.work / "q.ico").read_bytes())

    @classmethod
    def tearDownClass(cls):
        for path in cls.work.iterdir():
            path.unlink()
        cls.work.rmdir()

    def test_ico_offers_every_windows_size_in_32_bit_colour(self):
        self.assertEqual([(size, bits, kind) for size, bits, kind, _ in self.ico],
                         [(16, 32, "dib"), (24, 32, "dib"), (32, 32, "dib"), (48, 32, "dib"),
                          (256, 32, "png")])
        for size, _, kind, image in self.ico:
            decoded = read_png(image) if kind == "png" else read_dib(image)
            self.assertEqual(decoded[:2], (size, size))
            if kind == "dib":
                self.assertEqual(decoded[2], 32, f"{size} px image is not 32-bit")
                # The AND mask follows the colour rows: all zero, every pixel shown.
                mask = image[40 + size * size * 4:]
                self.assertEqual(mask, bytes(((size + 31) // 32) * 4 * size))
            alphas = {row[i] for row in decoded[-1] for i in range(3, len(row), 4)}
            self.assertEqual(alphas, {255}, f"{size} px image is not opaque")

    def test_large_image_is_the_frame_in_crisp_2x2_blocks(self):
        png = self.ico[-1][3]
        self.assertEqual(png, (self.work / "q256.png").read_bytes())
        width, height, rows = read_png(png)
        rgb = b"".join(bytes(row[i + k] for i in range(0, len(row), 4) for k in range(3))
                       for row in rows)
        found = subprocess.run([os.environ["FRAMEMATCH"], "--block", "2", "--setting", "any"],
                               input=b"P6\n%d %d\n255\n" % (width, height) + rgb,
                               capture_output=True, check=True).stdout.decode()
        self.assertTrue(found.startswith(f"frame {FRAME[1]} {FRAME[0]}"), found)

    def test_small_images_are_the_share_of_white_in_each_block(self):
        # Where the size divides the frame, each icon pixel covers a plain block of frame pixels.
        small = {size: read_dib(image)[-1] for size, _, kind, image in self.ico if kind == "dib"}
        small["png 16"] = read_png((self.work / "q16.png").read_bytes())[-1]
        for name, rows in small.items():
            size = len(rows)
            block = 128 // size
            if block * size != 128:
                continue
            with self.subTest(image=name):
                for y in range(size):
                    for x in range(size):
                        whites = sum(self.white[block * y + j][block * x + i]
                                     for j in range(block) for i in range(block))
                        grey = round(255 * whites / (block * block))
                        self.assertEqual(tuple(rows[y][4 * x:4 * x + 4]), (grey, grey, grey, 255),
                                         f"pixel ({x}, {y})")

    def test_uneven_size_is_the_share_of_white_it_covers(self):
        # 24 does not divide 128: an icon pixel covers some frame pixels only in part, and each
        # counts by the area it has inside.
        rows = read_dib(self.ico[1][3])[-1]

        def overlap(cell, pixel):
            return max(0.0, min((cell + 1) / 24, (pixel + 1) / 128) - max(cell / 24, pixel / 128))

        for y in range(24):
            for x in range(24):
                columns = range(128 * x // 24, min(128, 128 * (x + 1) // 24 + 1))
                lines = range(128 * y // 24, min(128, 128 * (y + 1) // 24 + 1))
                share = sum(overlap(x, i) * overlap(y, j) * self.white[j][i]
                            for j in lines for i in columns) * 24 * 24
                self.assertLessEqual(abs(rows[y][4 * x] - 255 * share), 0.5 + 1e-6,
                                     f"pixel ({x}, {y})")

    def test_files_hold_the_pictures_alone_and_come_out_the_same_every_time(self):
        # The release is rebuilt byte for byte: no time stamp, no other chunk, in any PNG.
        pngs = [image for _, _, kind, image in self.ico if kind == "png"]
        pngs += [(self.work / name).read_bytes() for name in ("q16.png", "q256.png")]
        for png in pngs:
            kinds, position = [], 8
            while position < len(png):
                length, kind = struct.unpack_from(">I4s", png, position)
                kinds.append(kind)
                position += 12 + length
            self.assertEqual([k for k in kinds if k != b"IDAT"], [b"IHDR", b"IEND"])
        again = self.work / "again.ico"
        subprocess.run([sys.executable, str(HERE / "make_icon.py"), str(self.work / "frame.ppm"),
                        "--ico", str(again)], check=True)
        self.assertEqual(again.read_bytes(), (self.work / "q.ico").read_bytes())


if __name__ == "__main__":
    unittest.main()
