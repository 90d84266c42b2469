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
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
from harness.browser import Browser, FileServer
from harness import form_layout
from harness.form_layout import BACKGROUND, CLIENT, IMAGE, START, STRETCH, ZOOMER
from harness.frames import FrameMatch, Frames, Screenshot, framematch, until
from harness.x11 import REPO

WEB_DIR = Path(os.environ.get("QUORVEL_WEB_DIR", REPO / "build" / "web"))
os.environ.setdefault("QUORVEL_TOOLS_DIR", str(WEB_DIR / "host-tools" / "tools"))

# Places in the client area, in CSS pixels, from the window's layout (tests/harness/form_layout.py):
# the middle of START, a point on each box's mark, the image area, and each control's bounds.
Control = collections.namedtuple("Control", "name caption left top width height")
LAYOUT = [Control(name, caption, *(getattr(form_layout.read().control(name), k) for k in ("left", "top", "width", "height")))
          for name, caption in (("Image1", ""), ("Button1", "START"), ("Zoom1", "Zoomer"), ("Stretch1", "Stretch"))]

FOCUSED = "document.activeElement.textContent || document.activeElement.parentElement.textContent"
IN_FORM = "!!document.activeElement.closest('.quorvel-form')"
STOP, STOP_NAME = "#quorvel-stop", "Stop (Esc)"
PICTURE = "[data-control=Image1]"
# Every file of the page (index.html is asked for as the folder).
PAGE_FILES = ("quorvel.css", "quorvel-page.js", "quorvel.js", "quorvel.wasm", "quorvel.webmanifest",
              "quorvel-32.png", "quorvel-256.png", "quorvel-sw.js")
CHECKED = "['Zoom1', 'Stretch1'].map(n => document.querySelector(`[data-control=${n}] input`).checked)"
CLICK_START = "document.querySelector('[data-control=Button1]').click()"


def settings(match: FrameMatch) -> set:
    """Every switch setting the picture on screen can be a frame of."""
    return {match.setting, *(s for _, s in match.also)} if match.ok else set()


class PageTest(unittest.TestCase):
    scale = 1
    viewport = dict(width=800, height=600, phone=False)
    folder = WEB_DIR

    def setUp(self):
        self.server = FileServer(self.folder)
        self.addCleanup(lambda: self.server.close())
        self.browser = Browser(scale=self.scale, **self.viewport)
        self.addCleanup(self.browser.close)
        self.browser.start()
        self.browser.open(self.server.url)
        self.client = self.browser.client_rect()
        self.frames = Frames(self.frame)

    def frame(self) -> FrameMatch:
        x, y = self.client[0] + IMAGE.left, self.client[1] + IMAGE.top
        shot = self.browser.screenshot((x, y, IMAGE.width, IMAGE.height))
        self.assertEqual((shot.width, shot.height), (IMAGE.width * self.scale, IMAGE.height * self.scale))
        return framematch(shot, (0, 0), 2 * self.scale)

    def wait_frame(self, accept, what="a frame") -> FrameMatch:
        return self.frames.wait(accept, what)

    def wait_setting(self, setting: str) -> FrameMatch:
        """Frames only ``setting`` draws, that change."""
        return self.frames.wait_setting(setting)

    def assert_still(self, shown=True) -> FrameMatch:
        """The animation has stopped: the picture stays for many frame periods, and then the page
        paints nothing more for as long again; a frame shows unless none was ever shown."""
        self.frames.assert_still(shown)
        painted = self.browser.paints()
        m = self.frames.assert_still(shown)
        self.assertEqual(self.browser.paints(), painted, "the page painted again")
        return m

    def assert_focus(self, name: str):
        """The focus reaches the named control (focus moves from the message queue, soon after)."""
        self.browser.wait_for(f"({FOCUSED}) === {name!r}", 2, f"the focus on {name}")

    def click(self, point):
        self.browser.click(*point)

    def running(self) -> bool:
        """The page paints new frames (within a timeout that only keeps a stopped page from
        hanging the test)."""
        painted = self.browser.paints()
        try:
            until(lambda: self.browser.paints() > painted + 2, "new frames", 5)
        except AssertionError:
            return False
        return True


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
                                 "Stretch": ("checkbox", "false", False), STOP_NAME: ("button", None, False)})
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
        # Nothing but the page's own files, all from the page's own server.
        loaded = b.evaluate("[location.href, ...performance.getEntriesByType('resource').map(e => e.name)]")
        self.assertLessEqual({u.replace(self.server.url, "") for u in loaded}, {"", *PAGE_FILES})
        self.assertLessEqual({"", "quorvel-page.js", "quorvel.js", "quorvel.wasm"},
                             {u.replace(self.server.url, "") for u in loaded})


class Reader(PageTest):
    """What assistive technology is told about the whole page, from the tree Chromium reports."""

    def tree(self):
        nodes = self.browser.call("Accessibility.getFullAXTree")["nodes"]
        out = []
        for n in nodes:
            if n.get("ignored"):
                continue
            props = {p["name"]: p["value"].get("value") for p in n.get("properties", [])}
            out.append((n.get("role", {}).get("value"), n.get("name", {}).get("value", ""), props))
        return out

    def picture_names(self):
        return [name for role, name, _ in self.tree() if role == "image"]

    def test_page_in_the_accessibility_tree(self):
        b = self.browser
        tree = self.tree()
        roles = [role for role, _, _ in tree]
        # A main landmark, the window's caption as its heading, one named picture, the form's
        # three controls and the page's stop control, each with its role and name, and the line
        # that says how to use it.
        self.assertIn("main", roles)
        self.assertIn(("heading", "Quorvel"), [(r, n) for r, n, _ in tree])
        self.assertEqual(self.picture_names(), ["Checkerboard, not animating"])
        # What takes the focus: the four controls, and the form's client area, which a click on
        # its background focuses, as a group named by the window's caption.
        focusable = sorted((role, name) for role, name, props in tree if props.get("focusable") and role != "RootWebArea")
        self.assertEqual(focusable, sorted([("button", "START"), ("checkbox", "Zoomer"), ("checkbox", "Stretch"),
                                            ("button", STOP_NAME), ("group", "Quorvel")]))
        text = " ".join(name for role, name, _ in tree if role == "StaticText")
        for words in ("START starts it", "Esc or Stop stops it", "Zoomer and", "Stretch change how it moves"):
            self.assertIn(words, text)
        # Nothing unnamed that could be reached or that shows something: no bare canvas, no
        # generic focusable element.
        for role, name, props in tree:
            if props.get("focusable") or role in ("image", "img", "button", "checkbox", "link"):
                self.assertTrue(name, f"a {role} without a name")
        self.assertNotIn("canvas", roles)
        # Whether the picture animates: its name says so when that changes, not with each frame.
        self.click(START)
        self.wait_setting("spin")
        self.assertEqual(self.picture_names(), ["Checkerboard, animating"])
        changes = b.evaluate("""new Promise(done => { let n = 0;
            const o = new MutationObserver(m => { n += m.length; });
            o.observe(document.querySelector('[data-control=Image1]'), {attributes: true});
            setTimeout(() => { o.disconnect(); done(n); }, 500); })""", awaitPromise=True)
        self.assertEqual(changes, 0, "the picture's name changed while it animated")
        b.key("Escape")
        self.assert_still()
        b.wait_for(f"document.querySelector('{PICTURE}').getAttribute('aria-label') === 'Checkerboard, not animating'",
                   3, "the picture to say it stopped")
        self.assertEqual(self.picture_names(), ["Checkerboard, not animating"])


class Look(PageTest):
    def colour(self, selector, what="backgroundColor"):
        return self.browser.evaluate(f"getComputedStyle(document.querySelector({selector!r})).{what}")

    def light(self, css):
        """A system colour as the light scheme has it."""
        return self.browser.evaluate(f"""(() => {{ const e = document.createElement('div');
            e.style.colorScheme = 'light'; e.style.background = {css!r}; document.body.append(e);
            const c = getComputedStyle(e).backgroundColor; e.remove(); return c; }})()""")

    def test_page_follows_the_colour_scheme_the_form_keeps_its_own(self):
        b = self.browser
        face, caption = self.colour(".quorvel-client"), self.colour(".quorvel-caption")
        self.assertEqual(face, self.light("ButtonFace"))
        for scheme, page_dark in (("dark", True), ("light", False)):
            with self.subTest(scheme):
                b.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-color-scheme", "value": scheme}])
                b.wait_for(f"matchMedia('(prefers-color-scheme: {scheme})').matches", 2, scheme)
                back = [int(v) for v in self.colour("body")[4:-1].split(",")[:3]]
                text = [int(v) for v in self.colour("body", "color")[4:-1].split(",")[:3]]
                self.assertEqual(sum(back) < 3 * 96, page_dark, f"page background {back}")
                self.assertEqual(sum(text) > 3 * 160, page_dark, f"page text {text}")
                # The form's colours, and the empty picture area on screen, as in the light scheme.
                self.assertEqual((self.colour(".quorvel-client"), self.colour(".quorvel-caption")), (face, caption))
                x, y = self.client[:2]
                shot = b.screenshot((x + IMAGE.left, y + IMAGE.top, IMAGE.width, IMAGE.height))
                rgb = tuple(int(v) for v in face[4:-1].split(",")[:3])
                self.assertEqual({shot.pixels[i:i + 3] for i in range(0, len(shot.pixels), 3)}, {bytes(rgb)})


class Policy(PageTest):
    """The page runs only its own files: no inline script, no script from elsewhere, no eval, no
    connection to another site; loading it and a run break none of these rules."""

    def setUp(self):
        super().setUp()
        self.browser.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "window.violations = []; document.addEventListener('securitypolicyviolation',"
            " e => violations.push(e.effectiveDirective));"))
        self.browser.open(self.server.url)
        self.client = self.browser.client_rect()

    def test_only_its_own_files_run(self):
        b = self.browser
        self.click(START)
        self.wait_setting("spin")
        b.key("Escape")
        self.assert_still()
        self.assertEqual(b.evaluate("violations"), [], "the page itself broke its policy")
        other = FileServer(WEB_DIR)  # another origin: another port
        self.addCleanup(other.close)
        attempts = {
            "inline script": "(() => { const s = document.createElement('script');"
                             " s.textContent = 'window.ran = 1'; document.head.append(s); })()",
            "script from elsewhere": f"(() => {{ const s = document.createElement('script');"
                                     f" s.src = '{other.url}quorvel-page.js'; document.head.append(s); }})()",
            "eval": "setTimeout('window.ran = 1', 0)",
            "connection": f"fetch('{other.url}index.html').then(() => {{ window.ran = 1; }}, () => 0)",
            "inline style": "(() => { const s = document.createElement('style');"
                            " s.textContent = 'body { --ran: 1 }'; document.head.append(s); })()",
        }
        for what, attempt in attempts.items():
            with self.subTest(what):
                b.evaluate("window.violations = []; window.ran = 0")
                b.evaluate(attempt)
                b.wait_for("violations.length > 0", 3, f"the {what} to be refused")
                time.sleep(0.2)
                self.assertEqual(b.evaluate("window.ran || getComputedStyle(document.body).getPropertyValue('--ran')"
                                            " || 0"), 0, what)
        # The page still runs.
        self.click(START)
        self.wait_setting("spin")


class CopiedPageTest(PageTest):
    """The page served from a copy of its files in ``self.folder``, which a test may change."""

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="quorvel-page-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        for name in ("index.html", *PAGE_FILES):
            shutil.copy2(WEB_DIR / name, self.folder / name)
        super().setUp()


class Offline(CopiedPageTest):
    """After one visit the page starts with its server gone; a new build on the server takes over
    on the next visit that reaches it, and is what the following offline visit shows."""

    def kept(self):
        """The caches the page's worker keeps, with the files in each."""
        return self.browser.evaluate("caches.keys().then(names => Promise.all(names.map(n => caches.open(n)"
                                     ".then(c => c.keys()).then(r => [n, r.length]))))", awaitPromise=True)

    def version(self):
        return "quorvel-" + re.search(r"const CACHE = 'quorvel-([0-9a-f]+)'", (self.folder / "quorvel-sw.js").read_text()).group(1)

    def wait_kept(self, version):
        files = len(re.search(r"const FILES = \[(.*)\]", (self.folder / "quorvel-sw.js").read_text()).group(1).split(","))
        self.browser.wait_for("!!navigator.serviceWorker.controller", 20, "the worker to take the page")
        deadline = time.monotonic() + 20
        while self.kept() != [[version, files]]:
            if time.monotonic() > deadline:
                self.fail(f"the worker keeps {self.kept()}, want {[[version, files]]}")
            time.sleep(0.1)

    def offline_visit(self):
        """The server gone, the page reloaded: the form shows and START animates, Esc stops."""
        port = self.server.port
        self.server.close()
        self.browser.open(self.server.url)
        self.client = self.browser.client_rect()
        self.click(START)
        self.wait_setting("spin")
        self.browser.key("Escape")
        self.assert_still()
        return port

    def test_offline_reload_then_a_new_build_takes_over(self):
        b = self.browser
        old = self.version()
        self.wait_kept(old)
        port = self.offline_visit()
        # A new build: another page (a mark in index.html), so another worker, newer files.
        page = self.folder / "index.html"
        page.write_text(page.read_text().replace("<title>", '<meta name="quorvel-build" content="new">\n<title>', 1))
        files = re.search(r"const FILES = \[(.*)\]", (self.folder / "quorvel-sw.js").read_text()).group(1)
        names = ",".join("index.html" if f == "./" else f for f in re.findall(r"'([^']+)'", files))
        web = HERE.parents[1] / "platform" / "web"
        subprocess.run([shutil.which("cmake") or "cmake", f"-DDIR={self.folder}", f"-DTEMPLATE={web / 'quorvel-sw.js.in'}",
                        f"-DFILES={names}", "-P", str(web / "service_worker.cmake")], check=True)
        later = time.time() + 10
        for name in ("index.html", "quorvel-sw.js"):
            os.utime(self.folder / name, (later, later))
        new = self.version()
        self.assertNotEqual(new, old)
        MARK = "!!document.querySelector('meta[name=quorvel-build]')"
        # Online again: the first visit shows the new page, and the new worker replaces the kept
        # files with the new build's.
        self.server = FileServer(self.folder, port)
        b.open(self.server.url)
        self.assertTrue(b.evaluate(MARK), "the visit with a network showed the old page")
        self.wait_kept(new)
        self.offline_visit()
        self.assertTrue(b.evaluate(MARK), "offline, the page is the old build again")


class Installable(PageTest):
    def test_manifest_and_icons_are_the_programs(self):
        """Chromium finds the page installable (manifest, icons, a worker that takes the page), and
        its icons, the favicon included, are the program's: frame 4 of its own spin, as the
        desktop builds' icon."""
        b = self.browser
        b.wait_for("!!navigator.serviceWorker.controller", 20, "the worker to take the page")
        self.assertEqual(b.call("Page.getInstallabilityErrors")["installabilityErrors"], [])
        manifest = b.call("Page.getAppManifest")
        self.assertEqual(manifest["errors"], [])
        data = manifest["manifest"]
        self.assertEqual((data["name"], data["display"], data["startUrl"]), ("Quorvel", "kStandalone", self.server.url))
        icons = {i["url"].replace(self.server.url, ""): i["sizes"] for i in data["icons"]}
        favicon = b.evaluate("document.querySelector('link[rel=icon]').href").replace(self.server.url, "")
        icons.setdefault(favicon, "32x32")
        self.assertIn("256x256", icons.values())
        for name, sizes in icons.items():
            with self.subTest(name):
                with urllib.request.urlopen(self.server.url + name) as r:
                    icon = Screenshot.from_png(r.read())
                self.assertEqual(f"{icon.width}x{icon.height}", sizes)
                if icon.width >= 128:
                    m = framematch(icon, (0, 0), icon.width // 128, setting="spin")
                    self.assertTrue(m.shows(4, "spin"), m.line)


class Served(PageTest):
    """The page through scripts/serve-web.py, the server scripts/start-web.sh runs: the files
    gzipped, revalidated on each visit (304 when unchanged), never framed by another site."""

    def setUp(self):
        self.serving = subprocess.Popen([sys.executable, str(REPO / "scripts" / "serve-web.py"), str(WEB_DIR)],
                                        stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (self.serving.terminate(), self.serving.wait(10), self.serving.stdout.close()))
        self.url = re.search(r"http://\S+/", self.serving.stdout.readline()).group(0)
        self.browser = Browser(scale=self.scale)
        self.addCleanup(self.browser.close)
        self.browser.start()
        self.browser.open(self.url)
        self.client = self.browser.client_rect()
        self.frames = Frames(self.frame)

    def test_headers_revalidation_and_no_framing(self):
        for name in ("", "quorvel.js", "quorvel.wasm", "quorvel.css", "quorvel-256.png"):
            with self.subTest(name):
                request = urllib.request.Request(self.url + name, headers={"Accept-Encoding": "gzip"})
                with urllib.request.urlopen(request) as r:
                    body, headers = r.read(), r.headers
                packed = not name.endswith(".png")
                self.assertEqual(gzip.decompress(body) if packed else body, (WEB_DIR / (name or "index.html")).read_bytes())
                self.assertEqual(headers.get("Content-Encoding"), "gzip" if packed else None)
                self.assertEqual(headers["Cache-Control"], "no-cache")
                self.assertEqual(headers["Content-Security-Policy"], "frame-ancestors 'self'")
                again = urllib.request.Request(self.url + name, headers={"Accept-Encoding": "gzip",
                                                                         "If-None-Match": headers["ETag"]})
                with self.assertRaises(urllib.error.HTTPError) as unchanged:
                    urllib.request.urlopen(again)
                self.assertEqual(unchanged.exception.code, 304)
        # The page runs from it.
        self.click(START)
        self.wait_setting("spin")
        self.browser.key("Escape")
        self.assert_still()
        # Framed by a page of another origin, it is refused: the frame shows the browser's error.
        other = Path(tempfile.mkdtemp(prefix="quorvel-framing-"))
        self.addCleanup(shutil.rmtree, other, True)
        (other / "index.html").write_text(f'<!doctype html><iframe src="{self.url}"></iframe>')
        framing = FileServer(other)
        self.addCleanup(framing.close)
        b = self.browser
        b.call("Page.navigate", url=framing.url)
        b.wait_for("document.readyState === 'complete'", 30, "the framing page")
        time.sleep(0.5)
        child = b.call("Page.getFrameTree")["frameTree"].get("childFrames", [])
        self.assertEqual(len(child), 1)
        self.assertNotEqual(child[0]["frame"]["url"], self.url, "another site framed the page")


class FramesAtRatio2(PageTest):
    """At two device pixels a CSS pixel every frame pixel is a plain 4 x 4 block."""
    scale = 2

    def test_start_shows_exact_spin_frames_in_4x4_blocks(self):
        self.click(START)
        self.wait_setting("spin")


class Keys(PageTest):
    def test_escape_stops_with_the_focus_outside_the_controls(self):
        b = self.browser
        places = [
            ("the form's background", lambda: self.click(BACKGROUND)),
            ("the heading bar, after a click beside the form", lambda: (b.click(500, 100), b.click(100, -10))),
        ]
        for focus, put_focus in places:
            with self.subTest(focus):
                self.click(START)
                self.wait_setting("spin")
                put_focus()
                b.key("Escape")
                self.assert_still()

    def test_no_keyboard_trap(self):
        """Tab reaches the page's own control past the form's last control and comes back into
        the form at its last one; Shift+Tab on the first leaves the form; inside it the form's tab
        order holds, also with Tabs queued faster than the form takes them."""
        b = self.browser
        self.assert_focus("START")
        steps = [(False, "Zoomer"), (False, "Stretch"), (False, STOP_NAME), (True, "Stretch"), (True, "Zoomer"),
                 (True, "START")]
        for backwards, then in steps:
            with self.subTest(backwards=backwards, then=then):
                b.key("Tab", shift=backwards)
                self.assert_focus(then)
                self.assertEqual(b.evaluate(IN_FORM), then != STOP_NAME)
        b.key("Tab", shift=True)
        b.wait_for(f"!({IN_FORM})", 2, "the focus to leave the form backwards")
        # Three Tabs at once from START (in one go, so the second and third find the first still
        # queued), taken from the queue one after the other: the last one leaves the form past
        # Stretch.
        b.evaluate("(() => { const start = document.querySelector('[data-control=Button1]'); start.focus();"
                   " for (let i = 0; i < 3; ++i) document.activeElement.dispatchEvent(new KeyboardEvent('keydown',"
                   " {key: 'Tab', bubbles: true, cancelable: true})); })()")
        self.assert_focus(STOP_NAME)

    def test_stop_control_by_click_and_keyboard(self):
        """The page's Stop stops a run as Esc does, nested runs included, by a mouse click and by
        Enter and Space once Tab has brought the focus to it."""
        b = self.browser
        ways = [
            ("click", lambda: b.click_on(STOP)),
            ("Enter", lambda: (b.evaluate(f"document.querySelector({STOP!r}).focus()"), b.key("Enter"))),
            ("Space", lambda: (self.assert_focus(STOP_NAME), b.key("Space"))),
        ]
        for way, stop in ways:
            with self.subTest(way):
                b.evaluate(CLICK_START)
                self.wait_setting("spin")
                if way == "click":
                    b.evaluate(CLICK_START)  # a run nested in the first: one Stop ends both
                    self.wait_setting("spin")
                stop()
                self.assert_still()
        # Stop while nothing runs changes nothing.
        b.click_on(STOP)
        self.assert_still()


class Phone(PageTest):
    """A phone's browser: 360 x 780 CSS pixels, touch, three device pixels a CSS pixel."""
    scale = 3
    viewport = dict(width=360, height=780, phone=True)

    def test_fits_taps_start_and_stop_with_exact_frames(self):
        b = self.browser
        # The whole form and the stop control show at the page's own zoom, with nothing to pan.
        width, scroll_width, zoom = b.evaluate("[innerWidth, document.documentElement.scrollWidth, visualViewport.scale]")
        self.assertEqual((width, scroll_width, zoom), (360, 360, 1))
        for what in (".quorvel-form", STOP, "#quorvel-about"):
            x, y, w, h = b.rect(what)
            self.assertTrue(x >= 0 and x + w <= 360 and y >= 0 and y + h <= 780, f"{what} at {x, y, w, h}")
        self.assertEqual(tuple(self.client[2:]), CLIENT)
        # People may zoom: the viewport neither forbids it nor caps it below 200 %.
        viewport = dict(part.strip().split("=") for part in
                        b.evaluate("document.querySelector('meta[name=viewport]').content").split(","))
        self.assertEqual(viewport.get("width"), "device-width")
        self.assertNotIn(viewport.get("user-scalable", "yes"), ("no", "0"))
        self.assertGreaterEqual(float(viewport.get("maximum-scale", 10)), 2)
        # Taps: START, then the picture, the caption, the page's background (none of which stops
        # it), then Stop.
        b.tap(self.client[0] + START[0], self.client[1] + START[1])
        self.wait_setting("spin")
        for x, y in ((self.client[0] + 100, self.client[1] + 100), (100, self.client[1] - 10), (180, 700)):
            b.tap(x, y)
        self.assertTrue(self.running())
        b.tap_on(STOP)
        self.assert_still()
        b.tap(self.client[0] + START[0], self.client[1] + START[1])
        self.wait_setting("spin")
        b.tap_on(STOP)
        self.assert_still()


class PhoneAtRatio2625(PageTest):
    """At 2.625 device pixels a CSS pixel a frame pixel is 5.25 device pixels: blocks of 5 and 6,
    plain black or white."""
    scale = 2.625
    viewport = dict(width=360, height=780, phone=True)

    def test_frames_are_plain_blocks_of_5_and_6(self):
        b = self.browser
        b.tap(self.client[0] + START[0], self.client[1] + START[1])
        b.wait_for("Module.quorvelPage.paintCount > 10", 10, "frames")
        # Inside the picture by a frame pixel all round, so the clip's edges cut no block.
        x, y = self.client[0] + IMAGE.left + 2, self.client[1] + IMAGE.top + 2
        for _ in range(3):
            shot = b.screenshot((x, y, IMAGE.width - 4, IMAGE.height - 4))
            px = shot.pixels
            colours = {px[i:i + 3] for i in range(0, len(px), 3)}
            self.assertEqual(colours, {b"\0\0\0", b"\xff\xff\xff"})
            # Along every row and column, each run of one colour but the two cut by the edges is
            # at least one frame pixel (5 device pixels) long.
            short = 0
            lines = [[px[(r * shot.width + c) * 3] for c in range(shot.width)] for r in range(shot.height)]
            lines += [list(col) for col in zip(*lines)]
            for line in lines:
                runs, length = [], 1
                for a, c in zip(line, line[1:]):
                    if a == c:
                        length += 1
                    else:
                        runs.append(length)
                        length = 1
                short += sum(1 for r in runs[1:] if r < 5)
            self.assertEqual(short, 0, "runs shorter than a frame pixel")
            time.sleep(0.1)
        b.tap_on(STOP)
        b.wait_for(f"document.querySelector('{PICTURE}').getAttribute('aria-label').endsWith('not animating')", 5,
                   "the picture to stop")
        painted = b.paints()
        time.sleep(0.3)
        self.assertEqual(b.paints(), painted, "the page still paints frames")


class Boxes(PageTest):
    def test_boxes_show_the_layers_states_not_their_own_toggle(self):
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
    def test_error_dialog_is_the_pages_modal_box(self):
        """The error box the behaviour suite sees is the page's modal dialog, titled by the
        program, which keeps the form from any input while it is open; Enter dismisses it."""
        b = self.browser
        b.evaluate("(Module._quorvel_fail_bitmap(1), document.querySelector('[data-control=Button1]').click())")
        b.wait_for("!!document.querySelector('dialog.quorvel-error[open]')", 5, "the error dialog")
        self.assertEqual(b.evaluate("document.querySelector('dialog h2').textContent"), "Quorvel")
        self.assertEqual(b.evaluate("document.querySelector('dialog').getAttribute('role')"), "alertdialog")
        painted = b.paints()
        self.click(START)
        self.assert_still(shown=False)
        self.assertEqual(b.paints(), painted, "the form took a click while the box was open")
        b.key("Enter")
        b.wait_for("!document.querySelector('dialog.quorvel-error')", 5, "the dialog to close")
        self.click(START)
        self.wait_setting("spin")


if __name__ == "__main__":
    # A test stopped from outside (CTest's timeout) still ends its browser, on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    unittest.main()
