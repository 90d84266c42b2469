"""The Linux program (Qt 6) on a private Xvfb, with real input through XTEST; what a screen reader
finds, read over AT-SPI by a real client (pyatspi) on the program's own session bus."""

import json
import os
import shlex
import subprocess
from pathlib import Path
from typing import List

from harness.driver import FAIL, Node, target
from harness.drivers.on_x11 import OnX11
from harness.frames import HarnessError
from harness.x11 import REPO

# Prints what a screen reader finds on the session bus it is given (a process of its own: pyatspi
# binds to the bus in its environment when it is imported).
READER = Path(__file__).with_name("atspi_tree.py")
NO_FAULT_HOOK = "the desktop builds have no fault hook (the in-memory build's faults_test injects faults)"


class QtX11(OnX11):
    name = "qt_x11"
    cannot = {FAIL: NO_FAULT_HOOK}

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
        # A cross build's program runs through its emulator, a command in front of it.
        emulator = shlex.split(os.environ.get("QUORVEL_EMULATOR", ""))
        self.shown(self.session.launch(["dbus-run-session", "--", "sh", "-c", shell + 'exec "$@"', "sh",
                                        *emulator, program], env=env))
        self.bus = address.read_text().strip()

    def reader(self) -> List[Node]:
        r = subprocess.run(["/usr/bin/python3", str(READER)], capture_output=True, text=True, timeout=60,
                           env=self.session.env({"DBUS_SESSION_BUS_ADDRESS": self.bus}))
        if r.returncode:
            raise HarnessError(f"the AT-SPI client failed: {r.stderr.strip()}")
        return [Node(role, name, frozenset(states)) for role, name, states in map(json.loads, r.stdout.splitlines())]
