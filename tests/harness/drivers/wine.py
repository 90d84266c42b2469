"""quorvel.exe under Wine on a private Xvfb, in a Wine prefix of its own (harness.wine_prefix),
with real input through XTEST. No window manager runs: Wine's own X11 driver shows the client
area as the X window, where the picture sits at the top-left corner. What a screen reader finds
is read through MSAA by a Windows program of our own (tests/windows/msaa_tree.cpp), in another
process beside the program, as a reader on Windows reads it."""

import json
import os
import struct
import subprocess
from pathlib import Path
from typing import List

from harness.driver import FAIL, ROLES, Node, target
from harness.drivers.on_x11 import OnX11
from harness.drivers.qt_x11 import NO_FAULT_HOOK
from harness.frames import HarnessError
from harness.wine_prefix import BUILD_PREFIX, private_prefix
from harness.x11 import REPO


def with_stack_reserve(exe: Path, reserve: int, directory: Path) -> Path:
    """A copy of the program whose main thread gets a stack of this size (the PE header's reserve)."""
    data = bytearray(exe.read_bytes())
    header = struct.unpack_from("<I", data, 0x3C)[0]
    optional = header + 4 + 20  # after the signature and the file header
    if data[header:header + 4] != b"PE\0\0" or struct.unpack_from("<H", data, optional)[0] != 0x10B:
        raise HarnessError(f"{exe} is not a 32-bit PE file")
    struct.pack_into("<I", data, optional + 72, reserve)  # SizeOfStackReserve
    copy = directory / exe.name
    copy.write_bytes(data)
    return copy


# MSAA's roles (ROLE_SYSTEM_*) in the words harness.driver.Node uses; the window is its client
# area's object, whatever its role.
MSAA_ROLES = {40: "image", 43: "button", 44: "checkbox"}


class Wine(OnX11):
    name = "wine"
    cannot = {FAIL: NO_FAULT_HOOK,
              ROLES: "Wine's oleacc gives the standard controls (a BUTTON window, push button or check "
                     "box) the client role, where Windows gives ROLE_SYSTEM_PUSHBUTTON and CHECKBUTTON: "
                     "they are found by name only"}
    # A 1 MiB stack, as Wine gives it (it grants far smaller reserves more than they ask): about
    # 1,060 nested runs fill it (1 KB each), so unlimited, this burst would overflow it.
    burst = 1400

    def start(self, small_stack=False, reader=False):
        self.session.start()
        exe = target(REPO / "build" / "windows" / "quorvel.exe")
        # The build's own prefix, which wine-run.sh keeps in the build tree, copied.
        build = os.environ.get("QUORVEL_BUILD_DIR")
        base = os.environ.get("QUORVEL_WINEPREFIX") or (Path(build) / "wineprefix" if build else BUILD_PREFIX)
        prefix = private_prefix(self.session, Path(base))
        if small_stack:
            exe = with_stack_reserve(exe, 1024 * 1024, prefix.path.parent)
        # Wine's first start in a fresh prefix copy takes a few seconds.
        self.prefix = prefix
        self.shown(prefix.launch(self.session, exe), timeout=60)

    def reader(self) -> List[Node]:
        # The client the windows build makes beside its tests, whichever exe is being read.
        build = os.environ.get("QUORVEL_BUILD_DIR")
        tree = os.environ.get("QUORVEL_MSAA_TREE") or (
            str(Path(build) / "tests" / "windows" / "msaa_tree.exe") if build else "")
        if not tree or not Path(tree).exists():
            raise HarnessError(f"no MSAA client at {tree or 'QUORVEL_MSAA_TREE'}: build the windows preset")
        r = subprocess.run(self.prefix.argv(tree), env=dict(self.session.env(), WINEPREFIX=str(self.prefix.path)),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        if r.returncode:
            raise HarnessError(f"the MSAA client failed ({r.returncode}): {r.stderr.strip()}")
        found = []
        for depth, role, role_text, name, _states, _place in map(json.loads, r.stdout.splitlines()):
            found.append(Node("window" if depth == 0 else MSAA_ROLES.get(role, role_text), name))
        return found
