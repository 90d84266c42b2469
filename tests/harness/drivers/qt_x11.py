"""The Linux program (Qt 6) on a private Xvfb, with real input through XTEST; what a screen reader
finds, read over AT-SPI by a real client (pyatspi) on the program's own session bus."""

import json
import subprocess
import time
from pathlib import Path
from typing import List, Optional

from harness.driver import FAIL, Driver, Node, point, target
from harness.frames import FrameMatch, HarnessError
from harness.x11 import REPO, Program, Session

# The part of the window below the check boxes, which only the form's background paints.
BACKGROUND = (300, 200)
# Reads the program's accessible objects on the session bus it is given and prints them, one
# JSON list [depth, role, name, states] a line (a process of its own: pyatspi binds to the bus in
# its environment when it is imported).
READER = Path(__file__).with_name("atspi_tree.py")


class QtX11(Driver):
    name = "qt_x11"
    cannot = {FAIL: "the desktop builds have no fault hook (the in-memory build's faults_test injects faults)"}

    def __init__(self):
        self.session = Session()
        self.app: Optional[Program] = None
        self.bus = None

    def start(self, small_stack=False, reader=False):
        self.session.start()
        program = str(target(REPO / "build" / "linux" / "quorvel"))
        # Its own session bus, with AT-SPI's bus started on it when a client asks: nothing of the
        # user's desktop is reached, and a reader sees this program alone.
        address = self.session.workdir / "bus"
        shell = f'echo "$DBUS_SESSION_BUS_ADDRESS" > "{address}"; '
        if small_stack:
            # Far inside the program's nesting limit, but a few hundred nested runs (about 3.7 KB
            # each on Qt) would overflow it.
            shell += "ulimit -s 512; "
        env = {}
        if reader:
            # AT-SPI's bus up before the program starts, so that its bridge registers on it, and
            # the bridge on whether or not a reader ran before.
            shell += ("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                      "org.a11y.Bus.GetAddress > /dev/null; ")
            env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        self.app = self.session.launch(["dbus-run-session", "--", "sh", "-c", shell + 'exec "$0"', program], env=env)
        self.app.wait_window("Quorvel")
        self.bus = address.read_text().strip()
        self.app.focus()
        deadline = time.monotonic() + 10
        while self.app.screenshot().pixel(*BACKGROUND) in ((0, 0, 0), (255, 255, 255)):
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

    def reader(self) -> List[Node]:
        r = subprocess.run(["/usr/bin/python3", str(READER)], capture_output=True, text=True,
                           timeout=60, env=self.session.env({"DBUS_SESSION_BUS_ADDRESS": self.bus}))
        if r.returncode:
            raise HarnessError(f"the AT-SPI client failed: {r.stderr.strip()}")
        return [Node(role, name, frozenset(states)) for role, name, states in map(json.loads, r.stdout.splitlines())]


