"""The program as the behaviour suite (tests/behaviour/behaviour_test.py) sees it, whatever the
build: one Driver per way of running it, each in a module of its own, listed one a row in
tests/behaviour/drivers.txt (name, the program it runs, module:class, the Python modules it needs).

    from harness.driver import load

    with load("qt_x11") as program:        # QUORVEL_DRIVER names it when CTest runs a case
        program.start()                    # the window shown and painted, the focus on START
        program.click("START")             # a control by its caption, as a user clicks it
        program.key("Escape")              # keys by X keysym name: Escape, Tab, shift+Tab, space
        m = program.frame()                # what the picture shows, through the frame matcher
        program.request_close()            # as a window manager's close button asks
        assert program.wait_exit(20) == 0

QUORVEL_TARGET names what the driver runs (the program, quorvel.exe or the page's quorvel.js);
QUORVEL_TOOLS_DIR says where the frame matcher is; QUORVEL_EMULATOR, a command a program of
another machine runs through. A driver's name may carry what its class is made with after a dot:
``qt_wayland.labwc`` is QtWayland("labwc"). A driver that cannot do something a case needs
says why in ``cannot``; the suite skips that case there with the reason.
"""

import importlib
import os
from pathlib import Path
from typing import Dict, List, NamedTuple, Optional, Sequence, Tuple

from harness.frames import FrameMatch

DRIVERS = Path(__file__).resolve().parents[1] / "behaviour" / "drivers.txt"

# The window's controls by caption, in their tab order (START has the focus at first).
CONTROLS = ("START", "Zoomer", "Stretch")

# What a case may need beyond start, click, key, frame and the end (the keys of Driver.cannot):
CLOSE = "close"      # a close request reaches the program as a window's close button sends it
FAIL = "fail"        # a bitmap operation can be made to fail, as running out of resources would
READER = "reader"    # what a screen reader finds can be read, by a real accessibility client
ROLES = "roles"      # that reader finds the controls' roles as the window system's readers do
POINTER = "pointer"  # a real pointer clicks at a place (without it, a click is Tab to it, Space)


class Unavailable(Exception):
    """What the driver needs is not on this machine (a compositor not installed, or one that asks
    for a GPU): start() raises it with the reason, and the suite skips the case saying so."""


class Node(NamedTuple):
    """One object a screen reader finds: its role in the words both AT-SPI and a browser's tree
    share (window, image, button, checkbox), its name, and the states it has among those the
    suite reads (focused, checked)."""

    role: str
    name: str
    states: frozenset = frozenset()


class Driver:
    """One way of running the program. Every method but the capabilities' may be called by every
    case; the capabilities' (request_close, click_start_failing, reader) only where ``cannot`` lacks their
    key. A driver ends everything it started in close(), however the case ended."""

    name = ""
    # Capability -> why this driver cannot do it.
    cannot: Dict[str, str] = {}
    # Device pixels of one frame pixel on screen; frame() reads blocks of this size.
    block = 2
    # STARTs in a burst: enough that without the program's nesting limit they would overflow the
    # stack start(small_stack=True) gives.
    burst = 400

    def __enter__(self) -> "Driver":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    # --- the program --------------------------------------------------------------------------

    def start(self, small_stack: bool = False, reader: bool = False) -> None:
        """Starts the program and returns once its window shows, painted, with the focus on START
        and no key or click taken yet. With small_stack, on a stack small enough that a few
        hundred nested runs would overflow it, where the build can give one; with reader, so
        that reader() can read it (an accessibility bus, say)."""
        raise NotImplementedError

    def running(self) -> bool:
        raise NotImplementedError

    def wait_exit(self, timeout: float) -> int:
        """The program's exit status once it has ended; HarnessError if it has not by then."""
        raise NotImplementedError

    def output(self) -> str:
        """What the program and the driver's tools said, for a failure's message."""
        return ""

    def close(self) -> None:
        raise NotImplementedError

    # --- input --------------------------------------------------------------------------------

    def click(self, control: str, times: int = 1) -> None:
        """Clicks the control (a caption of CONTROLS) ``times`` times, as fast as input goes."""
        raise NotImplementedError

    def key(self, *keys: str) -> None:
        """Presses and releases each key in turn: X keysym names, "shift+Tab" with a modifier."""
        raise NotImplementedError

    def type(self, text: str) -> None:
        """Types the characters of text."""
        raise NotImplementedError

    # --- what it shows ------------------------------------------------------------------------

    def frame(self) -> FrameMatch:
        """What the image area shows now, as the frame matcher reads it."""
        raise NotImplementedError

    def client_size(self) -> Tuple[int, int]:
        """The window's client area, in pixels at 96 dpi (CSS pixels on a page)."""
        raise NotImplementedError

    def error_box(self) -> Optional[str]:
        """The message of the error box on show, or None."""
        raise NotImplementedError

    def dismiss_error(self) -> None:
        """Closes the error box the way a user does: Enter, or a click on its OK where the
        driver's keys cannot press a button."""
        self.key("Return")

    # --- capabilities -------------------------------------------------------------------------

    def request_close(self) -> None:
        """Asks the window to close, as its frame's close button does."""
        raise NotImplementedError

    def click_start_failing(self, nth: int) -> None:
        """Clicks START with the nth bitmap operation from the click on failing once, as running
        out of resources would; armed and clicked in one go, so that nothing else counts."""
        raise NotImplementedError

    def reader(self) -> List[Node]:
        """What a screen reader finds in the program's window, in the order it walks it."""
        raise NotImplementedError


class KeysOnly:
    """For a driver that can only type: a click is Tab (or Shift+Tab) to the control, then Space,
    with the focus followed from what the driver sent. Mix in before Driver; the driver's key()
    must send the keys."""

    focus = 0  # the index in CONTROLS of the control with the focus

    def click(self, control: str, times: int = 1) -> None:
        wanted = CONTROLS.index(control)
        steps = (wanted - self.focus) % len(CONTROLS)
        moves = ["Tab"] * steps if steps <= len(CONTROLS) // 2 else ["shift+Tab"] * (len(CONTROLS) - steps)
        self.key(*moves, *["space"] * times)

    def track(self, keys: Sequence[str]) -> None:
        """Follows the focus through keys sent (call it from key())."""
        for k in keys:
            if k == "Tab":
                self.focus = (self.focus + 1) % len(CONTROLS)
            elif k == "shift+Tab":
                self.focus = (self.focus - 1) % len(CONTROLS)


class Row(NamedTuple):
    name: str
    program: str  # the backend that makes the program it runs (QUORVEL_BACKEND)
    module: str
    cls: str
    modules: Tuple[str, ...]  # Python modules it imports beyond Pillow


def rows(path: Path = DRIVERS) -> List[Row]:
    """The registered drivers: lines of name, program, module:class and modules ("-" for none);
    # starts a comment."""
    found = []
    for line in path.read_text().splitlines():
        fields = line.split("#", 1)[0].split()
        if fields:
            name, program, where, modules = fields
            module, cls = where.split(":")
            found.append(Row(name, program, module, cls, tuple(m for m in modules.split(",") if m != "-")))
    return found


def load(name: Optional[str] = None) -> Driver:
    """A new driver of that name (default: QUORVEL_DRIVER's), not yet started."""
    name = name or os.environ.get("QUORVEL_DRIVER", "")
    for row in rows():
        if row.name == name:
            cls = getattr(importlib.import_module(row.module), row.cls)
            _, dot, argument = name.partition(".")
            driver = cls(argument) if dot else cls()
            driver.name = name
            return driver
    raise KeyError(f"no driver {name!r} in {DRIVERS} (QUORVEL_DRIVER)")


def target(default: Path) -> Path:
    """What the driver runs: QUORVEL_TARGET, or the build's own file where it is unset."""
    return Path(os.environ.get("QUORVEL_TARGET") or default)


def point(control: str) -> Tuple[int, int]:
    """Where a click on the control lands, in client coordinates at 96 dpi."""
    from harness.form_layout import START, STRETCH, ZOOMER

    return {"START": START, "Zoomer": ZOOMER, "Stretch": STRETCH}[control]
