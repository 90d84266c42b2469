"""The web page end to end: the built index.html, quorvel.js and quorvel.wasm in headless Chromium.

Each test serves the build folder on its own port and starts its own browser (browser.py). What
the canvas shows on screen is read back with framematch, which names the frame and its switch
setting, so the check boxes' states are checked through the motion they select, as well as
through the boxes the page shows.

    python3 tests/web/e2e_test.py [-v] [Page.test_laid_out_with_real_controls ...]

QUORVEL_WEB_DIR names the build folder (default build/web); QUORVEL_TOOLS_DIR says where
framematch is; QUORVEL_CHROMIUM names the browser (CTest sets all three).
"""

import collections
import os
import signal
import sys
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "x11"))
sys.path.insert(0, str(HERE))
from browser import Browser, FileServer  # noqa: E402
import form_layout  # noqa: E402
from form_layout import CLIENT, IMAGE, START, STRETCH, ZOOMER  # noqa: E402
from harness import REPO, FrameMatch, framematch  # noqa: E402

WEB_DIR = Path(os.environ.get("QUORVEL_WEB_DIR", REPO / "build" / "web"))
os.environ.setdefault("QUORVEL_TOOLS_DIR", str(WEB_DIR / "host-tools" / "tools"))

# Places in the client area, in CSS pixels, from the window's layout (tests/x11/form_layout.py):
# the middle of START, a point on each box's mark, the image area, and each control's bounds.
Control = collections.namedtuple("Control", "name caption left top width height")
LAYOUT = [Control(name, caption, *(getattr(form_layout.read().control(name), k) for k in ("left", "top", "width", "height")))
          for name, caption in (("Image1", ""), ("Button1", "START"), ("Zoom1", "Zoomer"), ("Stretch1", "Stretch"))]

FOCUSED = "document.activeElement.textContent || document.activeElement.parentElement.textContent"
CHECKED = "['Zoom1', 'Stretch1'].map(n => document.querySelector(`[data-control=${n}] input`).checked)"
CLICK_START = "document.querySelector('[data-control=Button1]').click()"


def settings(match: FrameMatch) -> set:
    """Every switch setting the picture on screen can be a frame of."""
    return {match.setting, *(s for _, s in match.also)} if match.ok else set()


class PageTest(unittest.TestCase):
    scale = 1

    def setUp(self):
        self.server = FileServer(WEB_DIR)
        self.addCleanup(self.server.close)
        self.browser = Browser(scale=self.scale)
        self.addCleanup(self.browser.close)
        self.browser.start()
        self.browser.open(self.server.url)
        self.client = self.browser.client_rect()

    def frame(self) -> FrameMatch:
        x, y = self.client[0] + IMAGE.left, self.client[1] + IMAGE.top
        shot = self.browser.screenshot((x, y, IMAGE.width, IMAGE.height))
        self.assertEqual((shot.width, shot.height), (IMAGE.width * self.scale, IMAGE.height * self.scale))
        return framematch(shot, (0, 0), 2 * self.scale)

    def wait_frame(self, accept, timeout=5.0, what="a frame") -> FrameMatch:
        deadline = time.monotonic() + timeout
        while True:
            m = self.frame()
            if accept(m):
                return m
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting for {what}; last: {m.line}")
            time.sleep(0.02)

    def wait_setting(self, setting: str) -> FrameMatch:
        """Waits for a frame only `setting` draws, then checks that the next frames are of it too."""
        first = self.wait_frame(lambda m: settings(m) == {setting}, what=f"a {setting} frame")
        seen = {first.counter}
        for _ in range(4):
            time.sleep(0.06)
            m = self.frame()
            self.assertIn(setting, settings(m), f"expected {setting} frames, got: {m.line}")
            seen.add(m.counter)
        self.assertGreater(len(seen), 1, f"the {setting} picture did not change")
        return first

    def assert_still(self, shown=True) -> FrameMatch:
        """The animation has stopped: no frame reaches the canvas for 300 ms (within 5 s, for a
        loaded machine), and a frame shows unless none was ever shown."""
        deadline = time.monotonic() + 5
        painted = self.browser.paints()
        while True:
            time.sleep(0.3)
            now = self.browser.paints()
            if now == painted:
                break
            if time.monotonic() > deadline:
                self.fail("the page still paints frames")
            painted = now
        m = self.frame()
        self.assertEqual(m.ok, shown, m.line)
        time.sleep(0.1)
        self.assertEqual(self.frame().line, m.line)
        self.assertEqual(self.browser.paints(), painted, "the page painted again")
        return m

    def assert_focus(self, name: str):
        """The focus reaches the named control (focus moves from the message queue, soon after)."""
        self.browser.wait_for(f"({FOCUSED}) === {name!r}", 2, f"the focus on {name}")

    def click(self, point):
        self.browser.click(*point)

    def running(self) -> bool:
        painted = self.browser.paints()
        time.sleep(0.2)
        return self.browser.paints() > painted


class Page(PageTest):
    def test_laid_out_with_real_controls(self):
        b = self.browser
        self.assertEqual(b.evaluate("document.title"), "Quorvel")
        self.assertEqual(b.evaluate("document.querySelector('.quorvel-caption').textContent"), "Quorvel")
        self.assertEqual(tuple(self.client[2:]), CLIENT)
        # Each control a real one (a button, a box in its label) with its caption, named by its
        # name in the layout, at its layout place.
        rects = b.evaluate("""(() => { const c = document.querySelector('.quorvel-client').getBoundingClientRect();
            const out = {};
            for (const e of document.querySelectorAll('[data-control]')) {
              const r = e.getBoundingClientRect();
              const real = e.matches('button') || !!e.matches('label') && !!e.querySelector('input[type=checkbox]');
              out[e.dataset.control] = [real, e.textContent, r.x - c.x, r.y - c.y, r.width, r.height];
            }
            return out; })()""")
        real = {"Image1": False}
        self.assertEqual({k: tuple(v) for k, v in rects.items()},
                         {r.name: (real.get(r.name, True), r.caption, r.left, r.top, r.width, r.height)
                          for r in LAYOUT})
        self.assert_focus("START")
        # What assistive technology is told: a button and two unchecked boxes, by their captions.
        nodes = b.call("Accessibility.getFullAXTree")["nodes"]
        named = {}
        for n in nodes:
            role, name = n.get("role", {}).get("value"), n.get("name", {}).get("value")
            if role in ("button", "checkbox") and name:
                props = {p["name"]: p["value"].get("value") for p in n.get("properties", [])}
                named[name] = (role, props.get("checked"), props.get("focused", False))
        self.assertEqual(named, {"START": ("button", None, True), "Zoomer": ("checkbox", "false", False),
                                 "Stretch": ("checkbox", "false", False)})
        # Before START the image area is empty, in the form's background colour, the system's
        # button face.
        x, y = self.client[:2]
        shot = b.screenshot((x + IMAGE.left, y + IMAGE.top, IMAGE.width, IMAGE.height))
        face = b.evaluate("getComputedStyle(document.querySelector('.quorvel-client')).backgroundColor")
        expected = b.evaluate("(() => { const e = document.createElement('div'); e.style.background = 'ButtonFace';"
                              " document.body.append(e); const c = getComputedStyle(e).backgroundColor; e.remove();"
                              " return c; })()")
        self.assertEqual(face, expected)
        self.assertEqual(len({shot.pixels[i:i + 3] for i in range(0, len(shot.pixels), 3)}), 1)
        self.assertFalse(self.frame().ok)
        # Nothing but the three files, all from the page's own server.
        loaded = b.evaluate("[location.href, ...performance.getEntriesByType('resource').map(e => e.name)]")
        self.assertEqual(sorted(u.replace(self.server.url, "") for u in loaded), ["", "quorvel.js", "quorvel.wasm"])


class Frames(PageTest):
    def test_start_shows_exact_spin_frames_that_change(self):
        self.click(START)
        self.wait_setting("spin")


class FramesAtRatio2(Frames):
    scale = 2


class Keys(PageTest):
    def test_escape_stops_whatever_has_the_focus(self):
        b = self.browser
        places = [
            ("START", lambda: None),
            ("Zoomer", lambda: b.key("Tab")),
            ("the form's background", lambda: self.click((300, 200))),
            ("the heading bar, after a click beside the form", lambda: (b.click(500, 100), b.click(100, -10))),
        ]
        for focus, put_focus in places:
            with self.subTest(focus):
                self.click(START) if focus != "Zoomer" else b.key("Space")
                self.wait_setting("spin")
                put_focus()
                if focus in ("START", "Zoomer"):
                    self.assert_focus(focus)
                b.key("Escape")
                self.assert_still()
                if focus == "Zoomer":
                    b.key("Tab", shift=True)
        # Esc while idle changes nothing; START runs again.
        b.key("Escape")
        self.assert_still()
        self.click(START)
        self.wait_setting("spin")

    def test_tab_space_and_other_keys(self):
        b = self.browser
        # Tab walks START, Zoomer, Stretch and round; Shift+Tab walks back.
        self.assert_focus("START")
        for backwards, then in ((False, "Zoomer"), (False, "Stretch"), (False, "START"), (True, "Stretch")):
            b.key("Tab", shift=backwards)
            self.assert_focus(then)
        # Space presses the focused control: Stretch checks, START starts.
        b.key("Space")
        b.key("Tab")
        b.key("Space")
        self.wait_setting("stretch")
        self.assertEqual(b.evaluate(CHECKED), [False, True])
        # Other keys, Enter included, do not stop the run; Esc does.
        for key in ("a", "Enter", "q"):
            b.key(key)
        self.assertTrue(self.running())
        b.key("Escape")
        self.assert_still()


class Boxes(PageTest):
    def test_boxes_switch_the_motion(self):
        self.click(START)
        self.wait_setting("spin")
        # Each click, then the motion the two boxes select and the boxes' states. Checking one box
        # while the other is checked leaves both unchecked.
        steps = [
            (ZOOMER, "zoomer", [True, False]),
            (ZOOMER, "spin", [False, False]),
            (STRETCH, "stretch", [False, True]),
            (ZOOMER, "spin", [False, False]),  # Zoomer while Stretch is on: both off
            (ZOOMER, "zoomer", [True, False]),
            (STRETCH, "spin", [False, False]),  # Stretch while Zoomer is on: both off
            (STRETCH, "stretch", [False, True]),
        ]
        for i, (point, setting, checked) in enumerate(steps):
            with self.subTest(step=i, setting=setting):
                self.click(point)
                self.wait_setting(setting)
                self.assertEqual(self.browser.evaluate(CHECKED), checked)
        # The box's own toggle does not change it: right after the click has been dispatched
        # Stretch still shows checked, until the layer, from the queue, unchecks it.
        b = self.browser
        self.assertTrue(b.evaluate("(() => { const box = document.querySelector('[data-control=Stretch1] input');"
                                   " box.click(); return box.checked; })()"))
        b.wait_for(f"JSON.stringify({CHECKED}) === '[false,false]'", 2, "the layer to uncheck Stretch")
        self.wait_setting("spin")
        b.key("Escape")
        self.assert_still()


class Nesting(PageTest):
    def test_start_twice_then_one_escape_ends_both(self):
        self.click(START)
        self.wait_setting("spin")
        # START again while the first run is far from wrapping round to frame 0, so that the
        # first frames seen next can only be the inner run's, not the outer one's after a turn.
        self.wait_frame(lambda m: m.ok and 16 <= m.counter < 32, what="a frame of the second quarter")
        self.click(START)
        seen = []

        def restarted(m):
            if m.ok:
                seen.append(m.counter)
            return m.ok and m.counter < 8

        self.wait_frame(restarted, what="the inner run's first frames")
        self.assertLess(max(seen), 56, f"the first run went round instead of a new one starting: {seen}")
        self.browser.key("Escape")
        self.assert_still()
        self.click(START)
        self.wait_setting("spin")

    def test_deep_nesting_unwinds_on_one_escape(self):
        """Runs nested as deep as START can nest them all end on one Esc, and the deepest chain
        takes less than half of Asyncify's save area and of the C++ stack."""
        b = self.browser
        measured = {}
        clicked = 0
        for total in (5, 20, 60):
            # Clicks queued at once: each is taken by the run the one before it started.
            b.evaluate(f"for (let i = 0; i < {total - clicked}; ++i) " + CLICK_START)
            clicked = total
            b.wait_for("Module.quorvelPage.queue.length === 0", 30, "the clicks to be taken")
            time.sleep(0.3)
            measured[total] = (b.evaluate("Module.quorvelPage.deepestSave"), b.evaluate("Module.quorvelPage.deepestStack"))
        save, stack = ((measured[20][i] - measured[5][i]) / 15 for i in (0, 1))
        print(f"\nper nested run: {save:.0f} bytes of Asyncify's save area, {stack:.0f} bytes of C++ stack; "
              f"after 60 STARTs: {measured[60][0]} and {measured[60][1]} bytes", file=sys.stderr)
        self.assertGreater(save, 0)
        for what, deepest, size in (("save area", measured[60][0], "QUORVEL_WEB_ASYNCIFY_STACK"),
                                    ("C++ stack", measured[60][1], "QUORVEL_WEB_STACK")):
            if size in os.environ:
                self.assertLess(deepest, int(os.environ[size]) / 2, what)
        b.key("Escape")
        self.assert_still()
        self.click(START)
        self.wait_setting("spin")


class Failure(PageTest):
    def test_error_dialog_then_start_works(self):
        b = self.browser
        # (bitmap operation that fails, counted from START; runs already going when it starts)
        cases = [(1, 0), (3, 0), (9, 0), (1, 2), (9, 2)]
        shown_before = False
        for nth, outer in cases:
            with self.subTest(nth=nth, outer=outer):
                for _ in range(outer):
                    self.click(START)
                    self.wait_frame(lambda m: m.ok and m.counter >= 2, what="frames of an outer run")
                # Armed and clicked in one go: the next thing the program does is take the click.
                b.evaluate(f"Module._quorvel_fail_bitmap({nth}); " + CLICK_START)
                b.wait_for("!!document.querySelector('dialog.quorvel-error[open]')", 5, "the error dialog")
                self.assertEqual(b.evaluate("document.querySelector('dialog h2').textContent"), "Quorvel")
                self.assertEqual(b.evaluate("document.querySelector('dialog p').textContent"), "Out of system resources")
                # Modal: the form hears nothing while it is open. Enter dismisses it.
                painted = b.paints()
                self.click(START)
                time.sleep(0.2)
                if not outer:
                    self.assertEqual(b.paints(), painted)
                b.key("Enter")
                b.wait_for("!document.querySelector('dialog.quorvel-error')", 5, "the dialog to close")
                if outer:
                    # The outer runs go on after the failed one, until Esc.
                    self.assertTrue(self.running())
                    b.key("Escape")
                self.assert_still(shown=bool(outer or nth > 5 or shown_before))
                shown_before = True
                self.click(START)
                self.wait_setting("spin")
                b.key("Escape")
                self.assert_still()


if __name__ == "__main__":
    # A test stopped from outside (CTest's timeout) still ends its browser, on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    unittest.main()
