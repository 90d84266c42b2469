"""End-to-end test harness: the real program on a private X server, and eyes and hands for it.

Python 3 standard library only. Needs on PATH: Xvfb, xdotool, xwininfo, xprop, wmctrl and
ImageMagick's ``import`` (and the window manager a test starts); and our own ``framematch`` and
``x11close`` from a host build (``tools/``).

    from harness.form_layout import START
    from harness.x11 import Session

    with Session() as s:                       # private Xvfb 1024x768x24, no window manager
        app = s.launch(["build/linux/quorvel"])
        app.wait_window("Quorvel")             # top-level window, found by its exact name
        app.click(*START)                      # in client coordinates, from the layout
        frame = app.wait_frame()               # polls until the image area shows a frame
        app.key("Escape")
        app.request_close()                    # WM_DELETE_WINDOW, as a window manager sends it
        assert app.wait_exit(10) == 0

Leaving the ``with`` block, normally or by an exception, kills every program it started (their
whole process group) and the X server. Set QUORVEL_E2E_KEEP=1 to keep the work directory with
the logs of Xvfb and of each program; QUORVEL_TOOLS_DIR says where framematch and x11close are
(default: the first of build/headless/tools, build/linux/tools and the windows build's
build/windows/host-tools/tools that has them). Windows programs run in a Wine prefix of their
own through wine_prefix.py beside this file.
"""

import atexit
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Dict, List, Optional, Sequence, Tuple

from harness.frames import HANG_LIMIT, FrameMatch, HarnessError, Screenshot, framematch, tool as _tool

REPO = Path(__file__).resolve().parents[2]



OPENBOX_RC = Path("/etc/xdg/openbox/rc.xml")


def _openbox_without_root_menus(rc: Path) -> None:
    """openbox's own settings, less the menus a press on the bare screen opens: a test's click that
    misses a window that is closing would open one, and the keys that follow would pick items from
    it (start a terminal or a browser, or show openbox's "failed to execute" message)."""
    if not OPENBOX_RC.exists():
        return
    settings = re.sub(r'<context name="Root">.*?</context>', "", OPENBOX_RC.read_text(), flags=re.S)
    rc.parent.mkdir(parents=True, exist_ok=True)
    rc.write_text(settings)


@dataclass(frozen=True)
class Geometry:
    """Client area of a window: x, y of its top-left inside the screen, width, height."""

    x: int
    y: int
    width: int
    height: int


class Program:
    """A program started on the session's X server, in its own process group."""

    def __init__(self, session: "Session", argv: Sequence[str], env: Dict[str, str], cwd, log: Path):
        self.session = session
        self.argv = list(argv)
        self.log_path = log
        self.window: Optional[int] = None
        # The program has its own copy of the descriptor; this side only ever reads the file.
        with open(log, "wb") as out:
            self.proc = subprocess.Popen(self.argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.STDOUT, start_new_session=True)

    # --- window -------------------------------------------------------------------------------

    def wait_window(self, name: str = "Quorvel", timeout: float = HANG_LIMIT) -> int:
        """Waits until a visible window with exactly this name exists; remembers and returns its id."""
        pattern = "^" + re.escape(name) + "$"
        ids = self._xdotool_wait(["search", "--sync", "--onlyvisible", "--name", pattern], timeout)
        # A window manager may draw its frames in an X client of its own whose frame window carries
        # the title of the window inside it (mutter 44 and later); the window is the one inside.
        ids = [w for w in ids if not any(w in self.session.ancestors(other) for other in ids)]
        if len(ids) > 1:
            # Toolkits may keep unmapped helper windows of the same name; --onlyvisible drops those,
            # so two visible ones mean two real windows, which this program should not have.
            raise HarnessError(f"{len(ids)} visible windows named {name!r}: {ids}")
        self.window = ids[0]
        return self.window

    def geometry(self) -> Geometry:
        """Client area in screen coordinates: inside any X border, which xdotool's numbers include."""
        out = self.session.run(["xwininfo", "-id", str(self._window())]).stdout

        def field_(label: str) -> int:
            m = re.search(r"^\s*" + label + r":\s*(-?\d+)", out, re.M)
            if not m:
                raise HarnessError(f"xwininfo gave no {label!r}")
            return int(m.group(1))

        border = field_("Border width")
        return Geometry(field_("Absolute upper-left X") + border, field_("Absolute upper-left Y") + border,
                        field_("Width"), field_("Height"))

    def screenshot(self) -> Screenshot:
        """The client area only (what is visible of it on the screen)."""
        g = self.geometry()
        return self.session.screenshot().crop(g.x, g.y, g.width, g.height)

    def frame(self, block: int = 2, setting: str = "any", origin: Tuple[int, int] = (0, 0)) -> FrameMatch:
        """Which frame the image area shows; it sits at client (0, 0) unless told otherwise."""
        g = self.geometry()
        return framematch(self.session.screenshot(), (g.x + origin[0], g.y + origin[1]), block, setting)

    def wait_frame(self, timeout: float = HANG_LIMIT, block: int = 2, setting: str = "any",
                   accept: Callable[[FrameMatch], bool] = lambda m: m.ok) -> FrameMatch:
        """Polls the image area until ``accept`` likes what it shows; returns that match."""
        deadline = time.monotonic() + timeout
        while True:
            m = self.frame(block, setting)
            if accept(m):
                return m
            if time.monotonic() > deadline:
                raise HarnessError(f"image area never showed the wanted frame; last: {m.line}")
            time.sleep(0.02)

    # --- input --------------------------------------------------------------------------------

    def focus(self) -> None:
        self.session.run(["xdotool", "windowfocus", "--sync", str(self._window())])

    def click(self, x: int, y: int, button: int = 1, repeat: int = 1) -> None:
        """Presses and releases a mouse button at client coordinates, through XTEST; ``repeat``
        clicks there as fast as the X server takes them."""
        # No --sync: it waits for a motion away from where the pointer was, which never comes when
        # it is already at the target (15 s, then xdotool gives up). Nothing needs it: the server
        # carries out XTEST's fake motion and button events in the order one client sends them,
        # so the press lands at the new position. click --delay 0: xdotool sleeps 100 ms after
        # every click otherwise, for nothing.
        self.session.run(["xdotool", "mousemove", "--window", str(self._window()), str(x), str(y),
                          "click", "--repeat", str(repeat), "--delay", "0", str(button)])

    def key(self, *keys: str) -> None:
        """Key presses by keysym name ("Escape", "space", "alt+F4"), to the focused window."""
        self.focus()
        self.session.run(["xdotool", "key", "--clearmodifiers", *keys])

    def type(self, text: str) -> None:
        self.focus()
        self.session.run(["xdotool", "type", "--clearmodifiers", "--", text])

    def request_close(self) -> None:
        """Asks the window to close the way a window manager's close button does."""
        self.session.run([_tool("x11close"), str(self._window())])

    def request_maximize(self, on: bool = True) -> None:
        """Asks the window manager to maximise the window (or to restore it), as a task bar does."""
        # The _NET_WM_STATE request to the root window a task bar sends, both maximised states at once.
        change = "add" if on else "remove"
        self.session.run(["wmctrl", "-i", "-r", str(self._window()), "-b", f"{change},maximized_vert,maximized_horz"])

    def frame_extents(self) -> Tuple[int, int, int, int]:
        """The window manager's frame around the client area: left, right, top, bottom (zeros
        without a frame)."""
        out = self.session.run(["xprop", "-id", str(self._window()), "_NET_FRAME_EXTENTS"]).stdout
        values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
        return tuple(values) if len(values) == 4 else (0, 0, 0, 0)

    def drag(self, start: Tuple[int, int], by: Tuple[int, int]) -> None:
        """Presses the left button at a screen position and moves it there by ``by`` in steps, as
        a hand does, then lets go."""
        x, y = start
        steps = []
        for i in (1, 2, 3, 4):
            steps += ["mousemove", str(x + by[0] * i // 4), str(y + by[1] * i // 4), "sleep", "0.1"]
        self.session.run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.3", "mousedown", "1",
                          "sleep", "0.2", *steps, "mouseup", "1"])

    def wm_allowed_actions(self) -> List[str]:
        """What the window manager says the user may do with the window (_NET_WM_ALLOWED_ACTIONS)."""
        out = self.session.run(["xprop", "-id", str(self._window()), "_NET_WM_ALLOWED_ACTIONS"]).stdout
        return re.findall(r"_NET_WM_ACTION_(\w+)", out)

    # --- process ------------------------------------------------------------------------------

    def running(self) -> bool:
        return self.proc.poll() is None

    def wait_exit(self, timeout: float = HANG_LIMIT) -> int:
        """Waits for the program to end; returns its exit status (negative: killed by that signal)."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{self.argv[0]} still running after {timeout} s; log:\n{self.output()[-2000:]}")

    def output(self) -> str:
        """What the program wrote to stdout and stderr so far."""
        return self.log_path.read_text(errors="replace")

    def kill(self) -> None:
        """Ends the program and everything it started in its process group: TERM, then KILL."""
        if self.proc.poll() is None:
            for sig, grace in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 5.0)):
                try:
                    os.killpg(self.proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.proc.wait(grace)
                    break
                except subprocess.TimeoutExpired:
                    pass
        else:
            try:  # children left behind by a program that has ended already
                os.killpg(self.proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass

    def _window(self) -> int:
        if self.window is None:
            raise HarnessError("no window yet: call wait_window() first")
        return self.window

    def _xdotool_wait(self, args: List[str], timeout: float) -> List[int]:
        # xdotool's --sync waits for ever; a program that dies or never maps its window must fail
        # the test instead of hanging it.
        p = subprocess.Popen(["xdotool", *args], env=self.session.env(), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        deadline = time.monotonic() + timeout
        while p.poll() is None:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                p.kill()
                p.communicate()
                ended = self.proc.poll() is not None
                why = f"exited with {self.proc.returncode}" if ended else f"timed out after {timeout} s"
                raise HarnessError(f"xdotool {' '.join(args)}: {why}; log:\n{self.output()[-2000:]}")
            time.sleep(0.05)
        out, err = p.communicate()  # a few window ids: they fit the pipe while it runs
        ids = [int(w) for w in out.decode().split()]
        if p.returncode != 0 or not ids:
            raise HarnessError(f"xdotool {' '.join(args)} failed: {err.decode(errors='replace')}")
        return ids


class Scoped:
    """A session as a context manager: started on entry, closed again if starting fails, and closed
    on exit. Its class gives start() and close()."""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc) -> None:
        self.close()


class Session(Scoped):
    """A private Xvfb (free display found by the server itself, no window manager)."""

    def __init__(self, screen: str = "1024x768x24", xvfb_args: Sequence[str] = ()):
        self.screen = screen
        self.xvfb_args = list(xvfb_args)
        self.display: Optional[str] = None
        self.programs: List[Program] = []
        self._cleanups: List[Callable[[], None]] = []
        self._xvfb: Optional[subprocess.Popen] = None
        self.workdir = Path(tempfile.mkdtemp(prefix="quorvel-e2e-"))

    def start(self) -> None:
        for tool in ("Xvfb", "xdotool", "xwininfo", "import"):
            if shutil.which(tool) is None:
                raise HarnessError(f"{tool} not found: run scripts/install-deps.sh test")
        atexit.register(self.close)
        read_end, write_end = os.pipe()
        try:
            with open(self.workdir / "xvfb.log", "wb") as log:
                self._xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp",
                     "-noreset", *self.xvfb_args],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                    start_new_session=True)
            os.close(write_end)
            write_end = -1
            # Xvfb writes the display number it took once it accepts connections.
            number = b""
            deadline = time.monotonic() + HANG_LIMIT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready = select.select([read_end], [], [], max(left, 0))[0] if left > 0 else []
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    log = (self.workdir / "xvfb.log").read_text(errors="replace")
                    raise HarnessError(f"Xvfb did not start; log:\n{log[-2000:]}")
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def env(self, extra: Optional[Dict[str, str]] = None) -> Dict[str, str]:
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("XAUTHORITY", None)
        env["DISPLAY"] = self.display or ""
        env.update(extra or {})
        return env

    def run(self, argv: Sequence[str], timeout: float = 30) -> subprocess.CompletedProcess:
        """A helper command on this display; raises with its stderr if it fails."""
        try:
            r = subprocess.run(list(argv), env=self.env(), capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{' '.join(argv)} timed out after {timeout} s")
        if r.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({r.returncode}): {r.stderr.strip()}")
        return r

    def ancestors(self, window: int) -> List[int]:
        """The windows that hold this one, from its parent up to the root."""
        found = []
        while True:
            out = self.run(["xwininfo", "-children", "-id", str(window)]).stdout
            root = re.search(r"Root window id: (0x[0-9a-f]+)", out)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
            if not root or not parent:
                raise HarnessError(f"xwininfo gave no parent of {window}")
            window = int(parent.group(1), 16)
            found.append(window)
            if window in (0, int(root.group(1), 16)):
                return found

    def launch(self, argv: Sequence[str], env: Optional[Dict[str, str]] = None, cwd=None) -> Program:
        """Starts a program on this display; ``env`` adds to (or overrides) the inherited environment."""
        log = self.workdir / f"program{len(self.programs)}.log"
        program = Program(self, argv, self.env(env), cwd, log)
        self.programs.append(program)
        return program

    def screenshot(self) -> Screenshot:
        """The whole screen, exactly: XGetImage of the root straight to 8-bit PPM, nothing lossy."""
        r = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], env=self.env(),
                           capture_output=True, timeout=30)
        if r.returncode != 0:
            raise HarnessError(f"import failed: {r.stderr.decode(errors='replace').strip()}")
        return Screenshot.from_ppm(r.stdout)

    def start_window_manager(self, name: str, timeout: float = 30, replace: bool = False) -> Program:
        """Starts a window manager on this display (xfwm4, icewm, openbox, mutter or kwin) and waits
        until it has taken over the screen; with ``replace``, from the one running. It gets a home
        of its own, so no setting of the user's is read or written."""
        commands = {
            # xfwm4 reads its settings through xfconfd, which it reaches over a session bus.
            "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off"],
            "icewm": ["icewm"],
            "openbox": ["openbox"],
            # GNOME's and KDE's window managers want a session bus too. Both composite, on Xvfb
            # through Mesa's software OpenGL (llvmpipe), which needs no setting; mutter always
            # replaces whatever runs, KWin draws its own Breeze frame (kwin-style-breeze).
            "mutter": ["dbus-run-session", "--", "mutter", "--x11", "--replace"],
            "kwin": ["dbus-run-session", "--", "kwin_x11", "--replace"],
        }
        command = commands[name]
        if replace and "--replace" not in command:
            command = [*command, "--replace"]
        home = self.workdir / f"home-{name}"
        home.mkdir(exist_ok=True)
        runtime = home / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        if name == "openbox":
            _openbox_without_root_menus(home / ".config" / "openbox" / "rc.xml")
        before = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
        wm = self.launch(command, env={"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
                                       "XDG_CACHE_HOME": str(home / ".cache"), "XDG_RUNTIME_DIR": str(runtime)})
        deadline = time.monotonic() + timeout
        while True:
            now = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
            if "window id" in now and now != before:
                break
            if not wm.running() or time.monotonic() > deadline:
                raise HarnessError(f"{name} did not take over the screen; log:\n{wm.output()[-2000:]}")
            time.sleep(0.1)
        return wm

    def client_windows(self) -> Optional[List[int]]:
        """The top-level windows of programs as a window manager lists them; None without one."""
        r = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=self.env(), capture_output=True, text=True,
                           timeout=30)
        if "window id" not in r.stdout:
            return None
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", r.stdout)]

    def kill_server(self) -> None:
        """Kills the X server at once, as a crash or a dropped connection would end it."""
        if self._xvfb is not None and self._xvfb.poll() is None:
            self._xvfb.kill()
            self._xvfb.wait()

    def add_cleanup(self, fn: Callable[[], None]) -> None:
        """Runs at close, before the programs are killed (e.g. ``wineserver -k`` for a Wine prefix)."""
        self._cleanups.append(fn)

    def close(self) -> None:
        for fn in reversed(self._cleanups):
            try:
                fn()
            except Exception:
                pass
        self._cleanups.clear()
        for program in self.programs:
            program.kill()
        self.programs.clear()
        if self._xvfb is not None:
            if self._xvfb.poll() is None:
                self._xvfb.terminate()
                try:
                    self._xvfb.wait(5)
                except subprocess.TimeoutExpired:
                    self._xvfb.kill()
                    self._xvfb.wait()
            self._xvfb = None
        if self.workdir.exists() and not os.environ.get("QUORVEL_E2E_KEEP"):
            shutil.rmtree(self.workdir, ignore_errors=True)
        atexit.unregister(self.close)
