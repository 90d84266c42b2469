"""The program natively on Wayland under a wlroots compositor (sway, labwc or Wayfire), headless,
with eyes and hands for it: grim for screenshots, wtype for keys.

    from harness.wlroots import Compositor

    with Compositor("sway") as c:              # headless, pixman renderer, a runtime dir of its own
        app = c.launch(["build/linux/quorvel"])
        c.key("space")                         # to the focused window, through a virtual keyboard
        c.wtype("-M", "shift", "-k", "Tab")    # anything else wtype sends
        shot = c.screenshot()                  # the whole output, exactly
        c.windows()                            # sway only: its tree's windows, floating or tiled

These compositors refuse to run as root, so when the tests run as root everything here (the
compositor, the program and the tools that talk to it) runs as QUORVEL_WAYLAND_USER (default
quorvel-wayland), a system user without a home or a login that is made on first use; run as
anyone else, it all runs as the one running them. Leaving the ``with`` block kills every program it
started and the compositor. QUORVEL_E2E_KEEP=1 keeps the work directory with the logs.
"""

import atexit
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Dict, List, Optional, Sequence

from harness import x11
from harness.x11 import Geometry, HarnessError, Screenshot

USER = os.environ.get("QUORVEL_WAYLAND_USER", "quorvel-wayland")
# The output's size: the headless backend makes one output of it.
SCREEN = (1024, 768)

# Each compositor's settings, kept to what a test needs: no bar, no background program, no
# XWayland (the program must come up natively), nothing started at login.
SWAY_CONFIG = """\
output * mode {w}x{h} position 0 0
xwayland disable
focus_follows_mouse no
"""
# labwc has no IPC: a close request is its own Close action on a key binding (Alt+F4, as
# Compositor.close_window sends it), which sends the focused window what its close button does.
# Bindings given here replace labwc's defaults, so this is the only key it takes from the program.
LABWC_RC = """\
<?xml version="1.0"?>
<labwc_config>
  <core><decoration>server</decoration></core>
  <placement><policy>center</policy></placement>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
</labwc_config>
"""
WAYFIRE_INI = """\
[core]
plugins = move resize
xwayland = false

[output:HEADLESS-1]
mode = {w}x{h}@60000
"""


def compositors() -> Dict[str, str]:
    """The compositors this module can run, and the command of each (installed or not)."""
    return {"sway": "sway", "labwc": "labwc", "wayfire": "wayfire"}


def available(name: str) -> Optional[str]:
    """None when the compositor can be tried here; otherwise why not, for a skip."""
    command = compositors()[name]
    if shutil.which(command) is None:
        return (f"{command} is not installed: scripts/install-deps.sh test installs it where the release "
                "packages it (labwc from Debian 13 on; Debian 12 has none)")
    for tool in ("grim", "wtype"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed: run scripts/install-deps.sh test"
    return None


def _test_user() -> Optional[pwd.struct_passwd]:
    """The user the Wayland side runs as when the tests run as root, made if it is missing; None
    when they do not run as root."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        pass
    # Two tests may make it at once: useradd's "already exists" (9) is as good as made.
    r = subprocess.run(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", USER], capture_output=True, text=True, timeout=60)
    if r.returncode not in (0, 9):
        raise HarnessError(f"useradd {USER} failed ({r.returncode}): {r.stderr.strip()}")
    return pwd.getpwnam(USER)


def client_by_face(shot: Screenshot, face: Optional[Sequence[int]] = None) -> Optional[Geometry]:
    """The bounds of the face-coloured pixels in a screenshot (see Compositor.find_client), or None
    when no window shows."""
    from PIL import Image, ImageChops

    image = Image.frombytes("RGB", (shot.width, shot.height), shot.pixels)
    if face is None:
        skip = {shot.pixel(0, 0), (0, 0, 0), (255, 255, 255)}
        colours = sorted(image.getcolors(shot.width * shot.height), reverse=True)
        face = next((c for _, c in colours if c not in skip), None)
        if face is None:
            return None
    # Where each band has the face's value, multiplied: where the pixel is the face colour.
    red, green, blue = (band.point([255 if v == f else 0 for v in range(256)]) for band, f in zip(image.split(), face))
    box = ImageChops.multiply(ImageChops.multiply(red, green), blue).getbbox()
    if box is None:
        return None
    left, top, right, bottom = box
    return Geometry(left, top, right - left, bottom - top)


class CannotRun(HarnessError):
    """The compositor cannot run here (not installed, or it asks for a GPU there is none of): the
    environment's lack, which a test skips on with this reason."""


@dataclass(frozen=True)
class Window:
    """A window as sway's tree shows it: its title, whether it floats, and its client area."""

    name: str
    floating: bool
    client: Geometry


class Program(x11.Program):
    """A program run as the session's user on the compositor, in its own process group: the X11
    harness's, less its window (nothing of X is there), and started here rather than by it."""

    def __init__(self, argv: Sequence[str], proc: subprocess.Popen, log: Path):
        self.session = None
        self.argv = list(argv)
        self.log_path = log
        self.window = None
        self.proc = proc


class Compositor(x11.Scoped):
    """One headless wlroots compositor (``sway``, ``labwc`` or ``wayfire``) with a runtime
    directory, home and settings of its own."""

    def __init__(self, name: str, screen=SCREEN):
        if name not in compositors():
            raise HarnessError(f"no compositor {name!r}; known: {sorted(compositors())}")
        self.name = name
        self.screen = screen
        self.user = _test_user()
        self.workdir = Path(tempfile.mkdtemp(prefix=f"quorvel-{name}-"))
        self.home = self.workdir / "home"
        self.runtime = self.workdir / "runtime"
        self.programs: List[Program] = []
        self.display: Optional[str] = None
        self._compositor: Optional[Program] = None
        self._keyboard: Optional[Program] = None
        self._keys_sent = False

    # --- the session ----------------------------------------------------------------------------

    def start(self, timeout: float = 30) -> None:
        why = available(self.name)
        if why:
            raise CannotRun(why)
        atexit.register(self.close)
        self.home.mkdir()
        self.runtime.mkdir(mode=0o700)
        config = self._write_config()
        if self.user is not None:
            os.chmod(self.workdir, 0o755)
            for path in (self.home, self.runtime, *self.home.rglob("*")):
                os.chown(path, self.user.pw_uid, self.user.pw_gid)
        command = {
            "sway": ["sway", "--config", str(config)],
            "labwc": ["labwc"],
            "wayfire": ["wayfire", "--config", str(config)],
        }[self.name]
        self._compositor = self._spawn(command, self.workdir / f"{self.name}.log", self._base_env())
        deadline = time.monotonic() + timeout
        while self.display is None:
            sockets = sorted(p.name for p in self.runtime.glob("wayland-*") if not p.name.endswith(".lock"))
            if sockets:
                self.display = sockets[0]
                break
            if not self._compositor.running() or time.monotonic() > deadline:
                if "DRM" in self.log():
                    raise CannotRun(f"{self.name} here asks for a DRM device, and there is none (no GPU)")
                raise HarnessError(f"{self.name} did not start; log:\n{self.log()[-2000:]}")
            time.sleep(0.05)
        # The socket exists before the output does; a first screenshot proves both are there.
        self._wait(lambda: self._try_screenshot() is not None, "the output to show", timeout)
        # A headless seat has no keyboard, so a client binds none, and one wtype's virtual keyboard
        # lives only as long as it runs: its keys would come before the client has bound the
        # keyboard it brought, and be lost. One virtual keyboard held for the whole session keeps
        # the seat a keyboard; each wtype's keys then only switch its keymap, in order with them.
        self._keyboard = self._spawn(["wtype", "-s", "2000000000"], self.workdir / "keyboard.log", self.env())

    def _write_config(self) -> Path:
        w, h = self.screen
        config = self.home / ".config"
        if self.name == "sway":
            path = config / "sway" / "config"
            text = SWAY_CONFIG.format(w=w, h=h)
        elif self.name == "labwc":
            path = config / "labwc" / "rc.xml"
            text = LABWC_RC
        else:
            path = config / "wayfire.ini"
            text = WAYFIRE_INI.format(w=w, h=h)
        path.parent.mkdir(parents=True)
        path.write_text(text)
        return path

    def _base_env(self) -> Dict[str, str]:
        keep = ("PATH", "LANG", "LC_ALL", "TZ", "PYTHONPATH")
        env = {k: v for k, v in os.environ.items() if k in keep or k.startswith("QUORVEL_")}
        env.update(HOME=str(self.home), XDG_RUNTIME_DIR=str(self.runtime), XDG_CONFIG_HOME=str(self.home / ".config"),
                   XDG_CACHE_HOME=str(self.home / ".cache"), XDG_SESSION_TYPE="wayland",
                   # No GPU, no seat, no input devices: the headless backend and the software renderer.
                   WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_HEADLESS_OUTPUTS="1")
        if self.user is not None:
            env.update(USER=self.user.pw_name, LOGNAME=self.user.pw_name)
        return env

    def env(self, extra: Optional[Dict[str, str]] = None) -> Dict[str, str]:
        """The environment of a client of this compositor: Wayland only, no X display."""
        env = self._base_env()
        for k in ("WLR_BACKENDS", "WLR_RENDERER", "WLR_LIBINPUT_NO_DEVICES", "WLR_HEADLESS_OUTPUTS"):
            env.pop(k)
        env.update(WAYLAND_DISPLAY=self.display or "", QT_QPA_PLATFORM="wayland")
        env.update(extra or {})
        return env

    def _spawn(self, argv: Sequence[str], log: Path, env: Dict[str, str], stack_kib: Optional[int] = None) -> Program:
        command = self._as_user(argv)
        if stack_kib is not None:
            # Set before the user is: a shell of the user's could not run a program in a folder
            # only root may enter (a root's /root), which setpriv, still privileged, can.
            command = ["sh", "-c", f'ulimit -s {stack_kib}; exec "$@"', "sh", *command]
        with open(log, "wb") as out:
            proc = subprocess.Popen(command, env=env, cwd=self.home, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, start_new_session=True)
        return Program(argv, proc, log)

    def _as_user(self, argv: Sequence[str]) -> List[str]:
        if self.user is None:
            return list(argv)
        return ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--clear-groups",
                "--", *argv]

    def log(self) -> str:
        return (self.workdir / f"{self.name}.log").read_text(errors="replace")

    def launch(self, argv: Sequence[str], env: Optional[Dict[str, str]] = None,
               stack_kib: Optional[int] = None) -> Program:
        """Starts a client; ``env`` adds to (or overrides) the Wayland client environment, and
        ``stack_kib`` limits its stack."""
        program = self._spawn(argv, self.workdir / f"program{len(self.programs)}.log", self.env(env), stack_kib)
        self.programs.append(program)
        return program

    def run(self, argv: Sequence[str], timeout: float = 30, binary: bool = False) -> subprocess.CompletedProcess:
        """A helper client (grim, wtype, swaymsg); raises with its stderr if it fails."""
        try:
            r = subprocess.run(self._as_user(argv), env=self.env(), cwd=self.home, capture_output=True,
                               text=not binary, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{' '.join(argv)} timed out after {timeout} s")
        if r.returncode != 0:
            err = r.stderr.decode(errors="replace") if binary else r.stderr
            raise HarnessError(f"{' '.join(argv)} failed ({r.returncode}): {err.strip()}; {self.name} log:\n"
                               f"{self.log()[-1500:]}")
        return r

    def _wait(self, ready: Callable[[], bool], what: str, timeout: float) -> None:
        deadline = time.monotonic() + timeout
        while not ready():
            if self._compositor is None or not self._compositor.running():
                raise HarnessError(f"{self.name} ended while waiting for {what}; log:\n{self.log()[-2000:]}")
            if time.monotonic() > deadline:
                raise HarnessError(f"{what}: not after {timeout} s; {self.name} log:\n{self.log()[-2000:]}")
            time.sleep(0.1)

    def running(self) -> bool:
        return self._compositor is not None and self._compositor.running()

    # --- eyes and hands -------------------------------------------------------------------------

    def screenshot(self) -> Screenshot:
        """The whole output, exactly (grim through wlr-screencopy, without the cursor)."""
        return Screenshot.from_ppm(self.run(["grim", "-t", "ppm", "-"], binary=True).stdout)

    def _try_screenshot(self) -> Optional[Screenshot]:
        try:
            return self.screenshot()
        except HarnessError:
            return None

    def key(self, *keys: str) -> None:
        """Presses and releases each key (xkb keysym names: "Escape", "space", "Tab") in turn, to
        the window with the keyboard focus."""
        self.wtype(*(a for key in keys for a in ("-k", key)))

    def wtype(self, *args: str) -> None:
        """wtype with these arguments (keys, modifiers, text), to the window with the focus."""
        # The first keys wait a second, for the held keyboard and the client that binds it to be
        # there (nothing tells when they are).
        self.run(["wtype", *(["-s", "1000"] if not self._keys_sent else []), *args])
        self._keys_sent = True

    def windows(self) -> List[Window]:
        """sway only: the windows in its tree (a window without a title is left out)."""
        if self.name != "sway":
            raise HarnessError(f"{self.name} has no window list this harness reads")
        tree = json.loads(self.run(["swaymsg", "--socket", self._sway_socket(), "-r", "-t", "get_tree"]).stdout)
        found = []

        def walk(node, floating):
            if node.get("pid") and node.get("name"):
                rect, inner = node["rect"], node["window_rect"]
                found.append(Window(node["name"], floating, Geometry(rect["x"] + inner["x"], rect["y"] + inner["y"],
                                                                     inner["width"], inner["height"])))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        walk(tree, False)
        return found

    def wait_window(self, name: str = "Quorvel", timeout: float = 30) -> Window:
        """sway only: waits until its tree has exactly one window of that title."""
        found: List[Window] = []

        def ready():
            found[:] = [w for w in self.windows() if w.name == name]
            return bool(found)

        self._wait(ready, f"a window named {name!r}", timeout)
        if len(found) > 1:
            raise HarnessError(f"{len(found)} windows named {name!r}: {found}")
        return found[0]

    def find_client(self, face: Optional[Sequence[int]] = None, timeout: float = 30,
                    at_least: Optional[Sequence[int]] = None) -> Geometry:
        """Any compositor: the client area of the one window on the output, read off the picture
        as the bounds of the window's face colour (the form's background fills the client area's
        edges, and no compositor's frame or the picture's black and white is of it), once two
        screenshots in a row agree. The face colour is the commonest other than those and the
        empty output's, unless given. With at_least (width, height), a smaller area is not taken
        for the window: before a slow program (an emulated one) shows its window, the pointer's
        few pixels may be all there is of another colour."""
        found: List[Geometry] = []

        def settled():
            shot = self.screenshot()
            place = client_by_face(shot, face)
            if place is not None and at_least and (place.width < at_least[0] or place.height < at_least[1]):
                place = None
            if place is not None and found and found[-1] == place:
                return True
            found[:] = [place] if place else []
            return False

        self._wait(settled, "a window's client area to show and stay", timeout)
        return found[-1]

    def closes_windows(self) -> bool:
        """Whether close_window can ask a window to close here (sway's IPC, labwc's binding)."""
        return self.name in ("sway", "labwc")

    def close_window(self, name: str = "Quorvel") -> None:
        """Asks the window to close, as its close button would: under sway the window of that
        title, through its IPC; under labwc the focused one, through its Close binding."""
        if self.name == "sway":
            self.swaymsg(f'[title="^{name}$"] kill')
        elif self.name == "labwc":
            self.wtype("-M", "alt", "-k", "F4", "-m", "alt")  # LABWC_RC's binding
        else:
            raise HarnessError(f"{self.name} has no way this harness knows to ask a window to close")

    def swaymsg(self, command: str) -> str:
        """sway only: a command to sway over its IPC; raises if sway refuses it."""
        r = self.run(["swaymsg", "--socket", self._sway_socket(), "-r", command])
        if any(not reply.get("success") for reply in json.loads(r.stdout)):
            raise HarnessError(f"sway refused {command!r}: {r.stdout.strip()}")
        return r.stdout

    def _sway_socket(self) -> str:
        sockets = sorted(self.runtime.glob("sway-ipc.*.sock"))
        if not sockets:
            raise HarnessError(f"sway made no IPC socket in {self.runtime}")
        return str(sockets[0])

    def close(self) -> None:
        for program in self.programs:
            program.kill()
        self.programs.clear()
        if self._keyboard is not None:
            self._keyboard.kill()
            self._keyboard = None
        if self._compositor is not None:
            self._compositor.kill()
            self._compositor = None
        if self.workdir.exists() and not os.environ.get("QUORVEL_E2E_KEEP"):
            shutil.rmtree(self.workdir, ignore_errors=True)
