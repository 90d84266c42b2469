"""The Linux program (Qt 6) natively on Wayland under a wlroots compositor (sway, labwc or Wayfire,
the driver's argument), headless on the software renderer, as a user of its own (harness.wlroots):
keys through wtype's virtual keyboard, the picture through grim. Under sway the window's place and
a close request go through sway's own IPC; under the others, which have no IPC this harness
reads, the window's place is read off the picture, and a close request is labwc's Close binding
(harness.wlroots); Wayfire gets none."""

import os
import shlex
import shutil
from pathlib import Path
from typing import Optional

from harness.driver import CLOSE, FAIL, POINTER, READER, Driver, KeysOnly, Unavailable, target
from harness.form_layout import CLIENT
from harness.frames import FrameMatch, framematch
from harness.wlroots import CannotRun, Compositor, Program
from harness.x11 import REPO, Geometry

NO_FAULT_HOOK = "the desktop builds have no fault hook (the in-memory build's faults_test injects faults)"
# A seat without input devices offers its clients no pointer: sway's own cursor commands move a
# cursor that no client hears.
NO_POINTER = "the headless seat has no pointer device; a click is Tab to the control, then Space"
NO_READER = "the compositor's session has no accessibility bus (qt_x11 reads Qt's AT-SPI tree on one)"
NO_CLOSE = "{} has no IPC or key binding this harness asks to close a window (sway's IPC and labwc's binding serve)"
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

    def __init__(self, compositor: str = "sway"):
        self.compositor = Compositor(compositor)
        self.ipc = compositor == "sway"
        self.cannot = {FAIL: NO_FAULT_HOOK, POINTER: NO_POINTER, READER: NO_READER}
        if not self.compositor.closes_windows():
            self.cannot[CLOSE] = NO_CLOSE.format(compositor)
        self.app: Optional[Program] = None
        self.place: Optional[Geometry] = None  # the client area, where no IPC tells it

    def start(self, small_stack=False, reader=False):
        try:
            self.compositor.start()
        except CannotRun as e:
            raise Unavailable(str(e))
        program = str(target(REPO / "build" / "linux" / "quorvel"))
        # A cross build's program runs through its emulator, a command in front of it. The
        # emulator reads the program as the compositor's user, who may not enter the folder the
        # build is in (a root's /root): it reads a copy in that user's home.
        emulator = shlex.split(os.environ.get("QUORVEL_EMULATOR", ""))
        if emulator:
            copy = self.compositor.home / Path(program).name
            shutil.copy(program, copy)
            copy.chmod(0o755)
            program = str(copy)
        # Far inside the program's nesting limit, but a few hundred nested runs (about 3.7 KB each
        # on Qt) would overflow it.
        self.app = self.compositor.launch([*emulator, program], stack_kib=512 if small_stack else None)
        # Mapped means painted (xdg-shell maps a window with its first picture), and each of these
        # compositors gives a new window the keyboard focus.
        if self.ipc:
            self.compositor.wait_window("Quorvel")
        else:
            # Any area smaller than the form's client area is something else's.
            self.place = self.compositor.find_client(at_least=CLIENT)

    def client(self) -> Geometry:
        # Under sway, where the window is now: sway places it again once its frame is drawn.
        return self.compositor.wait_window("Quorvel").client if self.ipc else self.place

    def running(self):
        return self.app.running()

    def wait_exit(self, timeout):
        return self.app.wait_exit(timeout)

    def output(self):
        return ((self.app.output() if self.app else "") + f"\n{self.compositor.name}:\n"
                + self.compositor.log()[-1500:])

    def close(self):
        self.compositor.close()

    def key(self, *keys):
        if keys:
            self.compositor.wtype(*wtype_keys(keys))
            self.track(keys)

    def type(self, text):
        self.compositor.wtype("--", text)

    def frame(self) -> FrameMatch:
        window = self.client()
        return framematch(self.compositor.screenshot(), (window.x, window.y), self.block)

    def client_size(self):
        window = self.client()
        return window.width, window.height

    def error_box(self):
        return None  # no fault reaches the desktop builds from outside

    def request_close(self):
        # What a close button sends a Wayland window: xdg_toplevel's close event.
        self.compositor.close_window("Quorvel")
