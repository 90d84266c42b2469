"""What the drivers of the page in a browser share: the page's folder served on 127.0.0.1, the
form found in it, clicks at the layout's places in its client area, the picture read from a
screenshot of the image area, the page's fault hook and error box. Each browser's driver says
how it opens, runs script, shoots, clicks, types and asks its accessibility engine."""

from typing import List, Sequence, Tuple

from harness.browser import FileServer
from harness.driver import CLOSE, Driver, Node, point, target
from harness.form_layout import IMAGE
from harness.frames import FrameMatch, HarnessError, Screenshot, framematch, until
from harness.x11 import REPO

NO_CLOSE = "a page cannot be asked to close as a window is: closing its tab ends it at once"
FORM = "document.querySelector('.quorvel-form:not([hidden]) .quorvel-client')"
CLICK_START = "document.querySelector('[data-control=Button1]').click()"
ERROR_TEXT = ("(() => { const d = document.querySelector('dialog.quorvel-error[open]');"
              " return d ? d.querySelector('p').textContent : null; })()")
# The elements of the form a screen reader walks, in the page's order: the client area (the
# window's controls as a group with its name), the picture, the button, the two boxes.
READER_ELEMENTS = (".quorvel-client", "[data-control=Image1]", "[data-control=Button1]",
                   "[data-control=Zoom1] input", "[data-control=Stretch1] input")
# Counts the presses the page has seen, at the document before any handler of the page's: a
# browser's input command may return before the page has had what it sent (WebKitWebDriver's, on
# a loaded machine, by a few hundred milliseconds), and the suite counts frames from the moment
# the program has a click or a key. A click is its mouseup, a key its keyup: what the page makes
# of either (a click, a button's activation by Space) comes in the same dispatch. Shift is no key
# of its own here.
WATCH_INPUT = ("(() => { if (!window.quorvelSeen) { const seen = window.quorvelSeen = {mouseup: 0, keyup: 0};"
               " document.addEventListener('mouseup', () => ++seen.mouseup, true);"
               " document.addEventListener('keyup', (e) => { if (e.key !== 'Shift') ++seen.keyup; }, true); }"
               " return true; })()")
# The program has taken every message the page queued for it.
QUEUE_TAKEN = "Module.quorvelPage.queue.length === 0"
# What the page says of the program in its status line: nothing while it runs; that it stopped,
# and why, after an error that ended it (an abort, an error no handler caught); that it has ended,
# after its main returned.
STATUS = "document.getElementById('quorvel-status').textContent"
ABORTED = "Quorvel stopped: "
ENDED = "Quorvel has ended."
LOADING = "Loading Quorvel"
# The browsers' words for the roles, in harness.driver.Node's.
ROLES = {"group": "window", "img": "image", "image": "image", "button": "button", "checkbox": "checkbox"}
# X keysym names, as the suite types them, to the page's key names.
KEYS = {"Escape": "Escape", "Tab": "Tab", "space": " ", "Return": "Enter", "BackSpace": "Backspace",
        "Delete": "Delete"}


def page_key(name: str) -> Tuple[str, bool]:
    """A key as the suite names it, as (the page's key name, with Shift)."""
    shift = name.startswith("shift+")
    name = name[len("shift+"):] if shift else name
    if name not in KEYS and len(name) != 1:
        raise HarnessError(f"no page key for {name!r}")
    return KEYS.get(name, name), shift


class OnPage(Driver):
    cannot = {CLOSE: NO_CLOSE}
    scale = 1

    def __init__(self):
        self.server = None
        self.client: Tuple[float, float, float, float] = (0, 0, 0, 0)

    # What each browser's driver gives.
    def open_browser(self) -> None:
        raise NotImplementedError

    def navigate(self, url: str) -> None:
        raise NotImplementedError

    def evaluate(self, expression: str):
        raise NotImplementedError

    def shoot(self, rect: Tuple[float, float, float, float]) -> Screenshot:
        """The viewport's pixels inside rect, CSS pixels, at device resolution."""
        raise NotImplementedError

    def click_at(self, x: float, y: float, times: int) -> None:
        """Left clicks at a viewport position, CSS pixels, as fast as the browser takes them."""
        raise NotImplementedError

    def press(self, keys: Sequence[Tuple[str, bool]]) -> None:
        """Each (page key name, with Shift) pressed and released in turn."""
        raise NotImplementedError

    def accessible(self, selectors: Sequence[str]) -> List[Tuple[str, str]]:
        """The role and name the browser's accessibility engine gives each element."""
        raise NotImplementedError

    def quit(self) -> None:
        raise NotImplementedError

    # The program.
    def start(self, small_stack=False, reader=False):
        # The page's stack is Asyncify's and the browser's: the build sets its size, nothing here.
        # The page is the folder its program's quorvel.js is in.
        self.server = FileServer(target(REPO / "build" / "web" / "quorvel.js").parent)
        self.open_browser()
        self.navigate(self.server.url)
        until(lambda: self.evaluate("document.readyState === 'complete'"), "the page to load", 30)
        rect = until(lambda: self.evaluate(f"(() => {{ const c = {FORM}; if (!c) return null;"
                                           " const r = c.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()"),
                     "the form to show", 30)
        self.client = tuple(rect)
        # The page gives START the focus once it shows the form, from its message queue.
        until(lambda: self.evaluate("document.activeElement.textContent") == "START", "the focus on START", 10)
        self.evaluate(WATCH_INPUT)

    def delivered(self, kind: str, before: int, count: int) -> None:
        """Returns once the page has seen ``count`` presses of ``kind`` since it had seen ``before``,
        and the program has taken what they queued."""
        until(lambda: self.evaluate(f"window.quorvelSeen.{kind}") >= before + count,
              f"the page to have {count} {kind} event(s)")
        until(lambda: self.taken(), "the program to take what the page queued")

    def taken(self) -> bool:
        """The program has taken what the page queued; AssertionError at once if it cannot any
        more, having stopped."""
        if self.evaluate(QUEUE_TAKEN):
            return True
        if not self.running():
            raise AssertionError(f"the program is {self.state()}: {self.output()}")
        return False

    def state(self) -> str:
        """The program as the page tells it: running, aborted or ended (or still loading)."""
        status = self.evaluate(STATUS)
        if status == "":
            return "running"
        for state, said in (("aborted", ABORTED), ("ended", ENDED), ("loading", LOADING)):
            if status.startswith(said):
                return state
        raise HarnessError(f"the page's status says something unknown: {status!r}")

    def running(self):
        return self.state() == "running"

    def output(self):
        try:
            return f"the page's status: {self.evaluate(STATUS)!r}"
        except Exception as e:  # the browser itself gone: say so rather than hide the failure
            return f"the page's status cannot be read: {e}"

    def wait_exit(self, timeout):
        raise HarnessError("a page does not end")

    def close(self):
        try:
            self.quit()
        finally:
            if self.server:
                self.server.close()

    def click(self, control, times=1):
        x, y = point(control)
        before = self.evaluate("window.quorvelSeen.mouseup")
        self.click_at(self.client[0] + x, self.client[1] + y, times)
        self.delivered("mouseup", before, times)

    def key(self, *keys):
        self.pressed([page_key(k) for k in keys])

    def type(self, text):
        self.pressed([(c, False) for c in text])

    def pressed(self, keys: Sequence[Tuple[str, bool]]) -> None:
        before = self.evaluate("window.quorvelSeen.keyup")
        self.press(keys)
        self.delivered("keyup", before, len(keys))

    def frame(self) -> FrameMatch:
        x, y = self.client[0] + IMAGE.left, self.client[1] + IMAGE.top
        shot = self.shoot((x, y, IMAGE.width, IMAGE.height))
        if (shot.width, shot.height) != (IMAGE.width * self.scale, IMAGE.height * self.scale):
            raise HarnessError(f"a {shot.width}x{shot.height} screenshot of the image area")
        return framematch(shot, (0, 0), self.block * self.scale)

    def client_size(self):
        return tuple(round(v) for v in self.client[2:])

    def error_box(self):
        return self.evaluate(ERROR_TEXT)

    def click_start_failing(self, nth):
        self.evaluate(f"(Module._quorvel_fail_bitmap({int(nth)}), {CLICK_START})")

    def reader(self) -> List[Node]:
        return [Node(ROLES.get(role, role), name) for role, name in self.accessible(READER_ELEMENTS)]
