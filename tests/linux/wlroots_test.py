"""The Linux program natively on Wayland under the wlroots desktops: sway (tiling), labwc and
Wayfire, each headless on the software renderer as a user of its own (tests/harness/wlroots.py).
Keys come through wtype's virtual keyboard, pictures through grim; nothing of X is there.

    python3 tests/linux/wlroots_test.py [-v] [Sway|Labwc|Wayfire]

A compositor this machine lacks, or one that cannot run without a GPU, skips its cases with the
reason. QUORVEL_PROGRAM names the program (default build/linux/quorvel); QUORVEL_EMULATOR, a
command put in front of it (as "qemu-aarch64 -L /" for an arm64 build).
"""

import os
import shlex
import time
import unittest

from harness.form_layout import CLIENT
from harness.wlroots import Compositor, available
from harness.x11 import REPO, HarnessError, framematch

PROGRAM = os.environ.get("QUORVEL_PROGRAM", str(REPO / "build" / "linux" / "quorvel"))
EMULATOR = shlex.split(os.environ.get("QUORVEL_EMULATOR", ""))
# A frame the compositor draws around the client area, or Qt's own: a few pixels at most.
MOST_FRAME = 8


class WlrootsDesktop:
    """The cases, run under the compositor of ``name`` (a unittest.TestCase mixin)."""

    name = ""

    def setUp(self):
        why = available(self.name)
        if why:
            self.skipTest(why)
        self.compositor = Compositor(self.name)
        self.addCleanup(self.compositor.close)
        try:
            self.compositor.start()
        except HarnessError as e:
            if "DRM" in str(e):
                self.skipTest(f"{self.name} here asks for a DRM device, and there is none (no GPU)")
            raise
        self.app = self.compositor.launch([*EMULATOR, PROGRAM])

    def shot(self):
        self.assertTrue(self.app.running(), "quorvel ended: " + self.app.output())
        return self.compositor.screenshot()

    def started(self):
        """Space on START (it has the focus at first), then where the first exact frame shows: the
        client area's top-left, since the picture fills it from there."""
        # The window must be mapped and focused before the key, or the key goes nowhere.
        self.wait_for(lambda: self.shows_window(self.shot()), "the window to show")
        self.compositor.key("space")
        return self.wait_for(lambda: framematch(self.shot(), find=True), "an exact frame after START",
                             lambda m: m.ok and m.setting == "spin")

    @staticmethod
    def shows_window(shot):
        """Something other than the empty output's colour: xdg-shell maps a window only with its
        first picture, so it has painted."""
        empty = shot.pixel(0, 0)
        return any(shot.pixel(x, y) != empty for x in range(0, shot.width, 16) for y in range(0, shot.height, 16))

    def wait_for(self, get, what, good=bool, timeout=30.0):
        deadline = time.monotonic() + timeout
        while True:
            value = get()
            if good(value):
                return value
            if time.monotonic() > deadline:
                self.fail(f"{what}: not after {timeout} s (last: {value}); {self.name} log:\n"
                          + self.compositor.log()[-1500:] + "\nprogram:\n" + self.app.output()[-1500:])
            time.sleep(0.1)

    def test_window_shows_at_its_size(self):
        first = self.started()
        x, y = first.at
        shot = self.shot()
        # The form's face colour fills the client area's bottom right and ends within a frame's
        # few pixels beyond it: the window is neither cut nor stretched.
        face = shot.pixel(x + CLIENT[0] - 2, y + CLIENT[1] - 2)
        self.assertNotIn(face, ((0, 0, 0), (255, 255, 255)))
        right = next((i for i in range(x + CLIENT[0], shot.width) if shot.pixel(i, y + 200) != face), shot.width)
        below = next((j for j in range(y + CLIENT[1], shot.height) if shot.pixel(x + 300, j) != face), shot.height)
        self.assertLessEqual(right - (x + CLIENT[0]), MOST_FRAME, "the window is wider than its client area")
        self.assertLessEqual(below - (y + CLIENT[1]), MOST_FRAME, "the window is taller than its client area")
        if self.name == "sway":
            # A tiling desktop: the window must float, not fill a tile, and sit where it shows.
            window = self.compositor.wait_window("Quorvel")
            self.assertTrue(window.floating, window)
            self.assertEqual((window.client.x, window.client.y, window.client.width, window.client.height),
                             (x, y, *CLIENT))

    def test_frames_are_exact_after_start_and_escape_stops_them(self):
        first = self.started()
        seen = {first.counter}
        # Every picture from then on is an exact frame of the spin, at the same place.
        for _ in range(8):
            m = framematch(self.shot(), first.at)
            self.assertTrue(m.ok and "spin" in {m.setting, *(s for _, s in m.also)}, m.line)
            seen.add(m.counter)
        self.assertGreater(len(seen), 1, "the picture did not move")
        self.compositor.key("Escape")
        # Stopped: an exact frame that no longer changes.
        time.sleep(0.5)
        before = self.shot()
        self.assertTrue(framematch(before, first.at).ok)
        time.sleep(0.5)
        self.assertEqual(before, self.shot(), "the picture still changes after Esc")


class Sway(WlrootsDesktop, unittest.TestCase):
    name = "sway"


class Labwc(WlrootsDesktop, unittest.TestCase):
    name = "labwc"


class Wayfire(WlrootsDesktop, unittest.TestCase):
    name = "wayfire"


if __name__ == "__main__":
    unittest.main()
