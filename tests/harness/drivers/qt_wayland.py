"""The Linux program (Qt 6) natively on Wayland under sway, headless on the software renderer, as a
user of its own (harness.wlroots): keys through wtype's virtual keyboard, the picture through grim,
the window's place and a close request through sway's own IPC."""

from typing import Optional

from harness.driver import FAIL, POINTER, READER, Driver, KeysOnly, target
from harness.frames import FrameMatch, framematch
from harness.wlroots import Compositor, Program
from harness.x11 import REPO

NO_FAULT_HOOK = "the desktop builds have no fault hook (the in-memory build's faults_test injects faults)"
# A seat without input devices offers its clients no pointer: sway's own cursor commands move a
# cursor that no client hears.
NO_POINTER = "the headless seat has no pointer device; a click is Tab to the control, then Space"
NO_READER = "the compositor's session has no accessibility bus (qt_x11 reads Qt's AT-SPI tree on one)"
# Keys as the suite names them (X keysyms, "shift+Tab") to wtype's arguments.
MODIFIERS = {"shift": "shift", "ctrl": "ctrl", "alt": "alt"}


def wtype_keys(keys) -> list:
    args = []
    for key in keys:
        *mods, name = key.split("+")
        args += [a for m in mods for a in ("-M", MODIFIERS[m])]
        args += ["-k", name]
        args += [a for m in reversed(mods) for a in ("-m", MODIFIERS[m])]
    return args


class QtWayland(KeysOnly, Driver):
    name = "qt_wayland"
    cannot = {FAIL: NO_FAULT_HOOK, POINTER: NO_POINTER, READER: NO_READER}

    def __init__(self):
        self.compositor = Compositor("sway")
        self.app: Optional[Program] = None

    def start(self, small_stack=False, reader=False):
        self.compositor.start()
        program = str(target(REPO / "build" / "linux" / "quorvel"))
        # Far inside the program's nesting limit, but a few hundred nested runs (about 3.7 KB each
        # on Qt) would overflow it.
        self.app = self.compositor.launch([program], stack_kib=512 if small_stack else None)
        self.compositor.wait_window("Quorvel")
        # Mapped means painted (xdg-shell maps a window with its first picture), and sway gives a
        # new window the keyboard focus.

    def running(self):
        return self.app.running()

    def wait_exit(self, timeout):
        return self.app.wait_exit(timeout)

    def output(self):
        return (self.app.output() if self.app else "") + "\nsway:\n" + self.compositor.log()[-1500:]

    def close(self):
        self.compositor.close()

    def key(self, *keys):
        if keys:
            self.compositor.wtype(*wtype_keys(keys))
            self.track(keys)

    def type(self, text):
        self.compositor.wtype("--", text)

    def frame(self) -> FrameMatch:
        # Where the window is now: sway places it again once its frame is drawn.
        window = self.compositor.wait_window("Quorvel").client
        return framematch(self.compositor.screenshot(), (window.x, window.y), self.block)

    def client_size(self):
        window = self.compositor.wait_window("Quorvel").client
        return window.width, window.height

    def error_box(self):
        return None  # no fault reaches the desktop builds from outside

    def request_close(self):
        # What a close button sends a Wayland window: xdg_toplevel's close event.
        self.compositor.close_window("Quorvel")
