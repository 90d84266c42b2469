"""The Windows program end to end: quorvel.exe under Wine on a private Xvfb, driven by real mouse
and keyboard input (XTEST), judged only by the frames it shows on the screen.

Every test has its own X server and its own Wine prefix (tests/harness/wine_prefix.py), so tests can
run in parallel and killing one's Wine never touches another's.

    QUORVEL_EXE=build/windows/quorvel.exe QUORVEL_TOOLS_DIR=build/windows/host-tools/tools \
    QUORVEL_WINEPREFIX=build/windows/wineprefix python3 -m unittest -v e2e_test

CTest registers one test for each case this module's ``load_tests`` gives (tests/harness/list_cases.py).
"""

import json
import os
import queue
import subprocess
import threading
import time
import unittest
from pathlib import Path

from harness.form_layout import BACKGROUND, CLIENT, IMAGE, START, STRETCH, ZOOMER, read
from harness.wine_prefix import private_prefix
from harness.frames import HANG_LIMIT, FrameMatch, Frames, framematch, until
from harness.x11 import Session
from icon_file import read_dib, read_ico

REPO = Path(__file__).resolve().parents[2]


START_BOUNDS = read().control("Button1")


class WindowsProgramTest(unittest.TestCase):
    # Whether Wine draws the window's frame itself, as it does with no window manager to leave it to.
    own_frame = False
    # The pixel density Wine reports to the program (its LogPixels setting).
    dpi = 96

    def setUp(self):
        for name in ("QUORVEL_EXE", "QUORVEL_WINEPREFIX"):
            if not os.environ.get(name):
                self.fail(f"{name} is not set (ctest --preset windows sets it)")
        self.exe = os.environ["QUORVEL_EXE"]
        self.session = Session()
        self.session.__enter__()
        self.addCleanup(self.session.close)
        self.prefix = private_prefix(self.session, Path(os.environ["QUORVEL_WINEPREFIX"]))
        if self.own_frame:
            self.prefix.draw_own_frame()
        if self.dpi != 96:
            # Wine 8 reads the DPI from here (as Windows keeps the user's scale), and from
            # HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts.
            self.prefix.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                            "/d", str(self.dpi), "/f")
        self.launch(self.exe)

    def launch(self, exe) -> None:
        self.app = self.prefix.launch(self.session, exe)
        self.app.wait_window("Quorvel", timeout=60)

    # --- what the screen shows ---------------------------------------------------------------

    def frames(self, block: int = 2) -> Frames:
        return Frames(lambda: self.app.frame(block=block))

    def click(self, point) -> None:
        self.app.click(*point)

    def start(self) -> None:
        self.click(START)
        self.frames().wait_setting("spin")

    # --- the tests ----------------------------------------------------------------------------

    def test_window_shows_the_program_icon_in_colour(self):
        # Wine hands the window class's big and small icons to X as _NET_WM_ICON (width, height,
        # then ARGB pixels), so this is what Windows picked from MAINICON for the class.
        if not os.environ.get("QUORVEL_ICON"):
            self.fail("QUORVEL_ICON is not set (ctest --preset windows sets it)")
        out = self.session.run(["xprop", "-id", str(self.app.window), "-notype",
                                "-f", "_NET_WM_ICON", "32c", "=$0+\n", "_NET_WM_ICON"]).stdout
        self.assertIn("=", out, f"the window has no icon: {out}")
        values = [int(v) for v in out.split("=", 1)[1].split(",")]
        shown = {}
        while len(values) >= 2:
            width, height = values[:2]
            shown[width] = values[2:2 + width * height]
            values = values[2 + width * height:]
        with open(os.environ["QUORVEL_ICON"], "rb") as file:
            ours = {size: read_dib(image)[-1] for size, _, kind, image in read_ico(file.read())
                    if kind == "dib"}
        for size in (32, 16):  # SM_CXICON and SM_CXSMICON at 96 dpi
            with self.subTest(size=size):
                self.assertIn(size, shown, f"no {size} px icon: {sorted(shown)}")
                want = [row[i + 3] << 24 | row[i] << 16 | row[i + 1] << 8 | row[i + 2]
                        for row in ours[size] for i in range(0, len(row), 4)]
                self.assertEqual(shown[size], want, f"the {size} px icon is not ours")
        # Grey edges: Windows loaded the colour image, not a 1-bit one.
        self.assertGreater(len({v & 0xFFFFFF for v in shown[32]}), 2)

    def test_x_server_killed_during_a_run(self):
        self.start()
        self.session.kill_server()
        self.assertEqual(self.app.wait_exit(20), 1, self.app.output())
        out = self.app.output()
        self.assertRegex(out, r"X connection to \S+ broken")
        self.assertNotRegex(out, r"(?i)unhandled|debugger|page fault|backtrace")

    def test_reader_hears_the_picture_renamed_once_as_a_run_starts_and_once_as_it_stops(self):
        # Heard as a reader hears it: an out-of-context WinEvent hook in a process of its own
        # (tests/windows/msaa_tree.cpp). A rename with each picture would be heard 40 times a second.
        tree = os.environ.get("QUORVEL_MSAA_TREE")
        if not tree:
            self.fail("QUORVEL_MSAA_TREE is not set (ctest --preset windows sets it)")
        listener = subprocess.Popen(self.prefix.argv(tree, "--events", "90"), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, text=True,
                                    env=dict(self.session.env(), WINEPREFIX=str(self.prefix.path)))
        self.addCleanup(listener.wait, 30)
        self.addCleanup(listener.kill)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(line.strip()) for line in listener.stdout], daemon=True).start()
        heard = []

        def hear(count):
            while not lines.empty():
                line = lines.get()
                heard.append(line if line == "ready" else tuple(json.loads(line)))
            return len(heard) >= count

        until(lambda: hear(1) or listener.poll() is not None, "the listener to set its hook")
        self.assertEqual(heard, ["ready"])
        self.start()
        until(lambda: hear(2), "a rename once the picture animates")
        self.frames().wait_setting("spin", frames=8)
        self.app.key("Escape")
        self.frames().assert_still()
        until(lambda: hear(3), "a rename once it stops")
        hear(0)
        # OBJID_CLIENT (-4) of the form, the picture its first child.
        self.assertEqual(heard[1:], [("namechange", -4, 1, "Checkerboard, animating"),
                                     ("namechange", -4, 1, "Checkerboard, not animating")])


class OwnFrameTest(WindowsProgramTest):
    """With the frame Wine draws itself, which has working caption buttons."""

    own_frame = True

    def test_maximize_keeps_every_control_in_place(self):
        client = CLIENT
        self.app.key("space")
        found = Frames(lambda: framematch(self.session.screenshot(), find=True))
        found.wait_setting("spin")
        self.app.key("Escape")
        found.assert_still()
        before, origin = self.client(client)
        face = before.pixel(*BACKGROUND)
        # A double click on the caption maximises, as the maximise button does.
        self.session.run(["xdotool", "mousemove", "--window", str(self.app.window), "100", "8",
                          "click", "--repeat", "2", "--delay", "80", "1"])
        deadline = time.monotonic() + HANG_LIMIT
        while self.app.geometry().width <= client[0] + 10:
            self.assertLess(time.monotonic(), deadline, "the window was not maximised")
            time.sleep(0.1)
        # The picture at the client's top-left (found there by framematch), the controls' column
        # exactly as before once repainted, and the rest of the screen below and right of the
        # designed area the form's background.
        column = lambda shot: shot.crop(IMAGE.width, 0, client[0] - IMAGE.width, client[1])  # noqa: E731
        deadline = time.monotonic() + HANG_LIMIT
        while column(after := self.client(client)[0]) != column(before) and time.monotonic() < deadline:
            time.sleep(0.1)
        at = self.found.at
        self.assertEqual(column(after), column(before))
        shot = self.session.screenshot()
        for x, y, w, h in ((at[0] + client[0], at[1], shot.width - at[0] - client[0], shot.height - at[1]),
                           (at[0], at[1] + client[1], client[0], shot.height - at[1] - client[1])):
            area = shot.crop(x, y, w, h).pixels
            self.assertEqual({area[i:i + 3] for i in range(0, len(area), 3)}, {bytes(face)}, (x, y, w, h))
        # It animates there, and goes back to its size.
        self.app.key("space")
        self.wait_found(accept=lambda m: m.ok and m.at == at and m.line != self.found.line)
        self.app.key("Escape")
        self.session.run(["xdotool", "mousemove", "--window", str(self.app.window), "100", "8",
                          "click", "--repeat", "2", "--delay", "80", "1"])
        deadline = time.monotonic() + HANG_LIMIT
        while self.app.geometry().width > client[0] + 10:
            self.assertLess(time.monotonic(), deadline, "the window was not restored")
            time.sleep(0.1)

    def wait_found(self, accept=lambda m: m.ok, timeout=HANG_LIMIT) -> FrameMatch:
        """A frame anywhere on the screen (the frame Wine draws moves the client area)."""
        deadline = time.monotonic() + timeout
        while not accept(m := framematch(self.session.screenshot(), find=True)):
            self.assertLess(time.monotonic(), deadline, f"no wanted frame on the screen: {m.line}")
            time.sleep(0.05)
        self.found = m
        return m

    def client(self, size):
        """The client area, found where the picture is: at its top-left corner."""
        m = self.wait_found()
        shot = self.session.screenshot()
        return shot.crop(m.at[0], m.at[1], *size), m.at


def scaled(length: int, dpi: int) -> int:
    """A length of the layout at dpi, rounded to the nearest pixel, halves away from zero."""
    return (2 * length * dpi + 96) // 192


class ScaledTest(WindowsProgramTest):
    """At another pixel density everything is in proportion: the client area, the controls where
    the mouse finds them, the caption's letters, and the picture in exact blocks."""

    def check_in_proportion(self):
        dpi = self.dpi
        at = lambda point: (scaled(point[0], dpi), scaled(point[1], dpi))  # noqa: E731
        g = self.app.geometry()
        self.assertEqual((g.width, g.height), at(CLIENT))
        # START's caption: the rows of its middle third that hold dark pixels, away from the
        # button's edges and the focus rectangle inside them, span a third of its height at
        # any DPI (with a font left at its 96 dpi size they would span a sixth at 192).
        self.frames().assert_still(shown=False)
        shot = self.app.screenshot()
        button = START_BOUNDS
        left, top = scaled(button.left, dpi), scaled(button.top, dpi)
        width, height = scaled(button.width, dpi), scaled(button.height, dpi)
        inset = scaled(6, dpi)
        rows = [y for y in range(top + inset, top + height - inset)
                if any(sum(shot.pixel(x, y)) < 200 for x in range(left + width // 3, left + 2 * width // 3))]
        self.assertTrue(rows, "no caption on START")
        self.assertLess(abs((rows[-1] - rows[0] + 1) / height - 0.32), 0.05, (rows, height))
        # Each frame pixel a plain block of 2 * dpi / 96 screen pixels, found at the client's
        # top-left corner; the boxes where the mouse finds them at this size.
        block = 2 * dpi // 96
        frames = self.frames(block)
        self.app.click(*at(START))
        spin = frames.wait_setting("spin")
        self.app.click(*at(ZOOMER))
        frames.wait_setting("zoomer")
        self.app.click(*at(ZOOMER))
        self.app.click(*at(STRETCH))
        frames.wait_setting("stretch")
        self.app.key("Escape")
        still = frames.assert_still()
        self.assertNotEqual(still.line, spin.line)


class At144DpiTest(ScaledTest):
    dpi = 144

    def test_at_144_dpi_in_exact_3x3_blocks(self):
        self.check_in_proportion()


class At192DpiTest(ScaledTest):
    dpi = 192

    def test_at_192_dpi_in_exact_4x4_blocks(self):
        self.check_in_proportion()


class At96DpiTest(ScaledTest):
    def test_at_96_dpi_as_designed(self):
        self.check_in_proportion()


CASES = (WindowsProgramTest, OwnFrameTest, At96DpiTest, At144DpiTest, At192DpiTest)


def own_tests(case):
    return [n for n in unittest.TestLoader().getTestCaseNames(case) if n in vars(case)]


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    for case in CASES:
        suite.addTests(case(name) for name in own_tests(case))
    return suite


if __name__ == "__main__":
    unittest.main()
