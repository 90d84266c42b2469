"""What the drivers of programs on a private Xvfb share: real input through XTEST, the picture
from the screen, a close request as a window manager sends it."""

import time
from typing import Optional

from harness.driver import Driver, point
from harness.form_layout import BACKGROUND
from harness.frames import FrameMatch, HarnessError
from harness.x11 import Program, Session


class OnX11(Driver):
    def __init__(self):
        self.session = Session()
        self.app: Optional[Program] = None

    def shown(self, app: Program, timeout: float = 30) -> None:
        """Takes the program's window once it shows, painted, and gives it the focus."""
        self.app = app
        app.wait_window("Quorvel", timeout=timeout)
        app.focus()
        deadline = time.monotonic() + timeout
        while app.screenshot().pixel(*BACKGROUND) in ((0, 0, 0), (255, 255, 255)):
            if time.monotonic() > deadline:
                raise HarnessError("the window never painted its background")
            time.sleep(0.05)

    def running(self):
        return self.app.running()

    def wait_exit(self, timeout):
        return self.app.wait_exit(timeout)

    def output(self):
        return self.app.output() if self.app else ""

    def close(self):
        self.session.close()

    def click(self, control, times=1):
        self.app.click(*point(control), repeat=times)

    def key(self, *keys):
        if keys:
            self.app.key(*keys)

    def type(self, text):
        self.app.type(text)

    def frame(self) -> FrameMatch:
        return self.app.frame(block=self.block)

    def client_size(self):
        g = self.app.geometry()
        return g.width, g.height

    def error_box(self):
        return None  # no fault reaches the desktop builds from outside

    def request_close(self):
        self.app.request_close()
