"""What is each wlroots compositor's own with the Linux program natively on Wayland, headless on
the software renderer as a user of its own (tests/harness/wlroots.py). What the program does runs
under each of them in the behaviour suite (the qt_wayland.* drivers); here is what the
compositor does with its window.

    python3 tests/linux/wlroots_test.py [-v] [Sway]

A compositor this machine lacks, or one that cannot run without a GPU, skips its cases with the
reason. QUORVEL_PROGRAM names the program (default build/linux/quorvel).
"""

import os
import unittest

from harness.form_layout import CLIENT
from harness.frames import Frames, framematch
from harness.wlroots import CannotRun, Compositor
from harness.x11 import REPO

PROGRAM = os.environ.get("QUORVEL_PROGRAM", str(REPO / "build" / "linux" / "quorvel"))


class Sway(unittest.TestCase):
    def setUp(self):
        self.compositor = Compositor("sway")
        self.addCleanup(self.compositor.close)
        try:
            self.compositor.start()
        except CannotRun as e:
            self.skipTest(str(e))
        self.app = self.compositor.launch([PROGRAM])

    def test_fixed_window_floats_where_its_picture_shows(self):
        # A tiling desktop would stretch the window over a tile: a window of fixed size must
        # float instead, at its size, its client area where its picture is.
        self.compositor.wait_window("Quorvel")
        self.compositor.key("space")  # START has the focus
        first = Frames(lambda: framematch(self.compositor.screenshot(), find=True)).wait_setting("spin")
        window = self.compositor.wait_window("Quorvel")
        self.assertTrue(window.floating, window)
        self.assertEqual((window.client.x, window.client.y, window.client.width, window.client.height),
                         (*first.at, *CLIENT))
        self.assertTrue(self.app.running(), self.app.output())


if __name__ == "__main__":
    unittest.main()
