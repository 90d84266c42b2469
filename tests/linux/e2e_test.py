"""The Linux program end to end: the real quorvel on a private Xvfb, driven with real input.

Each test starts its own X server and program (tests/harness/x11.py). What the image area shows is
read back with framematch, which names the frame and its switch setting, so the check boxes'
states are checked through the motion they select: spin (both unchecked), zoomer or stretch.

    python3 tests/linux/e2e_test.py [-v] [Startup.test_window_as_laid_out ...]

QUORVEL_PROGRAM names the program (default build/linux/quorvel); QUORVEL_EMULATOR, a command put
in front of it (as "qemu-aarch64 -L /" for an arm64 build); QUORVEL_TOOLS_DIR says where
framematch and x11close are (CTest sets them).
"""

import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import time
import unittest

from harness.display_relay import DisplayRelay
from harness.form_layout import BACKGROUND, CLIENT, IMAGE, START
from harness.frames import HANG_LIMIT, FrameMatch, Frames
from harness.x11 import REPO, HarnessError, Program, Session

PROGRAM = os.environ.get("QUORVEL_PROGRAM", str(REPO / "build" / "linux" / "quorvel"))
COMMAND = [*shlex.split(os.environ.get("QUORVEL_EMULATOR", "")), PROGRAM]


class QuorvelTest(unittest.TestCase):
    scale = 1

    def setUp(self):
        self.session = Session()
        self.session.start()
        self.addCleanup(self.session.close)

    def launch(self, argv=(), env=None) -> Program:
        app = self.session.launch([*COMMAND, *argv], env=env)
        app.wait_window("Quorvel")
        app.focus()
        # The first paint of the window, with its controls, before anything is looked at.
        deadline = time.monotonic() + HANG_LIMIT
        while self.button_face(app) is None:
            if time.monotonic() > deadline:
                self.fail("the window never painted its background")
            time.sleep(0.05)
        return app

    def at(self, point):
        return point[0] * self.scale, point[1] * self.scale

    def click(self, app, point):
        app.click(*self.at(point))

    def button_face(self, app):
        """The form's background colour, sampled below the boxes, once it is painted."""
        shot = app.screenshot()
        x, y = self.at(BACKGROUND)
        colour = shot.pixel(x, y)
        return colour if colour not in ((0, 0, 0), (255, 255, 255)) else None

    def frames(self, app) -> Frames:
        return Frames(lambda: app.frame(block=2 * self.scale))

    def wait_setting(self, app, setting) -> FrameMatch:
        """Frames only ``setting`` draws, that change."""
        return self.frames(app).wait_setting(setting)

    def assert_still(self, app) -> FrameMatch:
        """The animation has stopped, and its last frame stays."""
        return self.frames(app).assert_still()

    def wait_actions(self, app, wm, settled=lambda actions: True, timeout=HANG_LIMIT):
        """What the window manager offers once it manages the window and no longer offers a resize
        (a window manager may offer one until the program has fixed the size)."""
        deadline = time.monotonic() + timeout
        while True:
            actions = app.wm_allowed_actions()
            if actions and "RESIZE" not in actions and settled(actions):
                return actions
            if time.monotonic() > deadline:
                self.fail(f"{wm} offers {actions or 'nothing'}")
            time.sleep(0.1)

    def maximum_size(self, app):
        hints = self.session.run(["xprop", "-id", str(app.window), "WM_NORMAL_HINTS"]).stdout
        m = re.search(r"maximum size: (\d+) by (\d+)", hints)
        return (int(m.group(1)), int(m.group(2))) if m else None


class Startup(QuorvelTest):
    def test_window_as_laid_out(self):
        app = self.launch()
        g = app.geometry()
        self.assertEqual((g.width, g.height), CLIENT)
        hints = self.session.run(["xprop", "-id", str(app.window), "WM_NORMAL_HINTS"]).stdout
        # A minimum and no maximum, so that it can be maximised; the Motif hints refuse resizing
        # (WindowManager below sees what window managers make of that).
        self.assertRegex(hints, rf"minimum size: {CLIENT[0]} by {CLIENT[1]}")
        self.assertNotRegex(hints, r"maximum size")
        # The program's icon, offered in the sizes task bars and title bars pick from. It comes
        # just after the window is first painted, not before the window appears.
        deadline = time.monotonic() + HANG_LIMIT
        while True:
            name = self.session.run(["xprop", "-id", str(app.window), "WM_NAME", "_NET_WM_ICON"]).stdout
            if "Icon (" in name or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        self.assertRegex(name, r'WM_NAME\(\w+\) = "Quorvel"')
        for size in (16, 32, 48, 128):
            self.assertRegex(name, rf"Icon \({size} x {size}\):")
        # Before START the image area is empty, in the form's background colour.
        shot = app.screenshot()
        face = shot.pixel(*BACKGROUND)
        area = shot.crop(IMAGE.left, IMAGE.top, IMAGE.width, IMAGE.height).pixels
        self.assertEqual({area[i:i + 3] for i in range(0, len(area), 3)}, {bytes(face)})
        self.assertFalse(app.frame().ok)

    def test_qt_options_on_the_command_line_change_nothing(self):
        # Given to Qt, -platform offscreen would keep the window off the X server and -reverse
        # would mirror the layout, putting START on the left.
        app = self.launch(["-platform", "offscreen", "-reverse", "-style", "windows"])
        self.click(app, START)
        self.wait_setting(app, "spin")



class NoDisplay(unittest.TestCase):
    """Without a display the program says what it needs and how to use Xvfb, and exits 1."""

    def run_without(self, env_changes):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(env_changes)
        return subprocess.run(COMMAND, env=env, capture_output=True, text=True, timeout=30)

    def test_reports_instead_of_crashing(self):
        cases = {
            "no display at all": {},
            "a display nobody serves": {"DISPLAY": ":65000"},
        }
        for what, env in cases.items():
            with self.subTest(what):
                r = self.run_without(env)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertRegex(r.stderr, r"(?i)display")
                self.assertRegex(r.stderr, r"xvfb-run -a \S*quorvel")
                self.assertNotRegex(r.stderr, r"(?i)abort|core dumped|Reinstalling")


class DisplayLoss(QuorvelTest):
    """The X server going away, or no longer reading, ends the program with a message and a
    failure status, never a crash."""

    def test_server_killed_while_idle_or_running(self):
        for running in (False, True):
            with self.subTest(running=running):
                self.session = Session()  # each case a server of its own to kill
                self.session.start()
                self.addCleanup(self.session.close)
                app = self.launch()
                if running:
                    self.click(app, START)
                    self.wait_setting(app, "spin")
                self.session.kill_server()
                self.assert_ended_for_the_display(app)

    def test_a_server_that_stops_reading_while_running(self):
        # The program's next frame is written to a connection nobody reads: the write fails,
        # where a plain write would kill the program with SIGPIPE and no word.
        with DisplayRelay(self.session.display) as relay:
            app = self.launch(env={"DISPLAY": relay.display})
            self.click(app, START)
            self.wait_setting(app, "spin")
            relay.stop_reading()
            self.assert_ended_for_the_display(app)

    def assert_ended_for_the_display(self, app):
        # A failure status of the toolkit's choosing, not a signal (a crash): negative.
        self.assertGreater(app.wait_exit(), 0, app.output())
        out = app.output()
        self.assertRegex(out, r"X11 connection broke")
        self.assertEqual(len(out.strip().splitlines()), 1, out)

    def test_a_display_of_256_colours_is_refused(self):
        with Session(screen="1024x768x8") as session:
            r = subprocess.run(COMMAND, env=session.env(), capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr, "error: Quorvel needs a display of more than 256 colours, and this "
                                   "one has 256 (8 bits per pixel).\n")


class WindowManager(QuorvelTest):
    """Under real window managers: never resizable by dragging; maximise where the window manager
    allows a window that may not be resized to be maximised."""

    def test_xfwm4_maximizes(self):
        self.check("xfwm4", maximizes=True)

    def test_icewm_maximizes(self):
        self.check("icewm", maximizes=True)

    def test_openbox_refuses_to_maximize(self):
        # openbox maximises only windows it may resize.
        self.check("openbox", maximizes=False)

    def test_mutter_keeps_the_size(self):
        # GNOME's window manager, and KDE's below, let the user resize a window whose size hints
        # give only a minimum, whatever its Motif hints say; a fixed size is offered no maximise.
        self.check("mutter", maximizes=False)

    def test_kwin_keeps_the_size(self):
        self.check("kwin", maximizes=False)

    def test_a_new_window_manager_decides_anew(self):
        # Each window manager takes over from the one before while the window stays: a fixed size
        # for one that would allow a resize, and maximising again for one that allows it without.
        # mutter comes last: mutter 48, replaced, leaves every window it managed unmapped (a plain
        # Xt program's as well), so the next window manager never takes them.
        steps = [("xfwm4", True), ("kwin", False), ("icewm", True), ("mutter", False)]
        app = None
        for i, (wm, maximizes) in enumerate(steps):
            with self.subTest(wm=wm):
                self.session.start_window_manager(wm, replace=i > 0)
                if app is None:
                    app = self.launch()
                actions = self.wait_actions(
                    app, wm, lambda a: ({"MAXIMIZE_HORZ", "MAXIMIZE_VERT"} <= set(a)) == maximizes)
                self.assertNotIn("RESIZE", actions)
                self.assertEqual(self.maximum_size(app) is None, maximizes)
                self.drag_corner(app)
        self.still_after_a_run(app)

    def drag_corner(self, app):
        """Drags the frame's bottom-right corner by +100+100; the client keeps its size. Where the
        frame has no border there (mutter's, KWin's Breeze), the window manager takes the drag a
        few pixels outside the client area."""
        g = app.geometry()
        _, right, _, bottom = app.frame_extents()
        corner = (g.x + g.width + (right - 1 if right else 2), g.y + g.height + (bottom - 1 if bottom else 2))
        app.drag(corner, (100, 100))
        time.sleep(1.0)
        self.assertEqual((app.geometry().width, app.geometry().height), CLIENT)

    def still_after_a_run(self, app):
        """Exact frames after START, then a still one, the pointer on the background and off the
        window manager's panels (a hovered button looks different, a panel's tooltip would cover
        the window)."""
        self.session.run(["xdotool", "mousemove", "--window", str(app.window), *map(str, BACKGROUND)])
        app.key("space")  # START has the focus
        self.wait_setting(app, "spin")
        app.key("Escape")
        return self.assert_still(app)

    def check(self, wm, maximizes):
        self.session.start_window_manager(wm)
        app = self.launch()
        actions = self.wait_actions(app, wm)
        self.assertEqual({"MAXIMIZE_HORZ", "MAXIMIZE_VERT"} <= set(actions), maximizes, actions)
        self.drag_corner(app)
        self.still_after_a_run(app)
        before = app.screenshot()
        face = before.pixel(*BACKGROUND)

        app.request_maximize()
        if not maximizes:
            time.sleep(1.5)
            self.assertEqual((app.geometry().width, app.geometry().height), CLIENT)
            return
        g = self.wait_geometry(app, lambda g: g.width > CLIENT[0] and g.height > CLIENT[1])
        # Every control in its place and at its size, the picture at the top-left: the designed
        # area looks exactly as before, and everything beyond it is the form's background.
        def beyond(shot):
            strips = ((CLIENT[0], 0, g.width - CLIENT[0], g.height), (0, CLIENT[1], CLIENT[0], g.height - CLIENT[1]))
            return {p for s in strips for a in [shot.crop(*s).pixels] for p in (a[i:i + 3] for i in range(0, len(a), 3))}

        deadline = time.monotonic() + HANG_LIMIT
        while True:
            shot = app.screenshot()
            designed_same, rest = shot.crop(0, 0, *CLIENT) == before, beyond(shot)
            if (designed_same and rest == {bytes(face)}) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertTrue(designed_same, f"the designed {CLIENT} area changed when maximised to {g}")
        self.assertEqual(rest, {bytes(face)}, "something other than the background beyond it")
        # It runs there as before, and goes back to its size.
        app.key("space")
        self.wait_setting(app, "spin")
        app.request_maximize(False)
        self.wait_geometry(app, lambda g: (g.width, g.height) == CLIENT)
        self.wait_setting(app, "spin")
        app.key("Escape")
        self.assertEqual(app.screenshot().crop(IMAGE.width, 0, CLIENT[0] - IMAGE.width, CLIENT[1]),
                         before.crop(IMAGE.width, 0, CLIENT[0] - IMAGE.width, CLIENT[1]))

    def wait_geometry(self, app, accept, timeout=HANG_LIMIT):
        deadline = time.monotonic() + timeout
        while not accept(g := app.geometry()):
            self.assertLess(time.monotonic(), deadline, f"the window stayed at {g}")
            time.sleep(0.1)
        return g


class KWinWaylandSession(Session):
    """KDE's Wayland compositor on a virtual screen, with the X server it starts for X11 programs
    (XWayland) as this session's display. The kwin_wayland in /usr/bin carries a file capability
    and will not start from there, so a plain copy of it runs."""

    SOCKET = "wayland-quorvel"

    def start(self) -> None:
        kwin = shutil.which("kwin_wayland")
        if kwin is None:
            raise unittest.SkipTest("kwin_wayland not installed: run scripts/install-deps.sh test")
        copy = self.workdir / "kwin_wayland"
        shutil.copy(kwin, copy)
        self.runtime = self.workdir / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.scripts = 0
        # KWin starts XWayland, then the program it is given (each argument a program of its own),
        # with DISPLAY set to XWayland's and the session bus KWin is on.
        tell = self.workdir / "tell"
        tell.write_text(f'#!/bin/sh\necho "$DBUS_SESSION_BUS_ADDRESS" > "{self.workdir}/bus"\n'
                        f'echo "$DISPLAY" > "{self.workdir}/display"\n'
                        f'echo $$ > "{self.workdir}/tell.pid"\nexec sleep 3600\n')
        tell.chmod(0o755)
        # It keeps KWin's session open; KWin killed leaves it behind, and it must not outlive the
        # test.
        self.add_cleanup(self._end_tell)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        env.update(HOME=str(self.workdir), XDG_RUNTIME_DIR=str(self.runtime))
        self.kwin = Program(self, ["dbus-run-session", "--", str(copy), "--virtual", "--xwayland",
                                   "--no-lockscreen", "--socket", self.SOCKET, str(tell)],
                            env, None, self.workdir / "kwin.log")
        self.programs.append(self.kwin)
        told = self.workdir / "display"
        deadline = time.monotonic() + HANG_LIMIT
        while not (told.exists() and told.read_text().strip()):
            if time.monotonic() > deadline:
                raise HarnessError(f"kwin_wayland did not start XWayland; log:\n{self.kwin.output()[-2000:]}")
            time.sleep(0.1)
        self.display = told.read_text().strip()
        self.bus = (self.workdir / "bus").read_text().strip()

    def _end_tell(self) -> None:
        told = self.workdir / "tell.pid"
        if told.exists():
            try:
                os.kill(int(told.read_text()), signal.SIGTERM)
            except (ValueError, ProcessLookupError):
                pass

    def wayland_env(self):
        """What a program needs to run natively on this compositor."""
        return {"WAYLAND_DISPLAY": self.SOCKET, "XDG_RUNTIME_DIR": str(self.runtime), "QT_QPA_PLATFORM": "wayland"}

    def windows(self):
        """What KWin itself holds of each window, by its caption: whether the user may resize it and
        maximise it, as a script run inside KWin prints it."""
        self.scripts += 1
        mark = f"quorvel-window-{self.scripts}"
        script = self.workdir / f"{mark}.js"
        # KWin 6 calls every window a window; KWin 5 called the ones of programs clients.
        script.write_text(
            "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
            "for (var i = 0; i < all.length; ++i)\n"
            f"    print('{mark}', JSON.stringify({{caption: all[i].caption, resizeable: all[i].resizeable,"
            " maximizable: all[i].maximizable}));\n"
            f"print('{mark}', 'null');\n")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus)
        for call in (["org.kde.kwin.Scripting.loadScript", f"string:{script}", f"string:{mark}"],
                     ["org.kde.kwin.Scripting.start"]):
            subprocess.run(["dbus-send", "--session", "--dest=org.kde.KWin", "--print-reply", "/Scripting", *call],
                           env=env, check=True, capture_output=True, timeout=30)
        deadline = time.monotonic() + HANG_LIMIT
        while True:
            # Only the script's own lines: KWin names the script's file, mark and all, in its errors.
            said = [json.loads(line.split(mark + " ", 1)[1]) for line in self.kwin.output().splitlines()
                    if mark + " " in line]
            if said and said[-1] is None:  # the script's last line
                return {w["caption"]: w for w in said[:-1]}
            if time.monotonic() > deadline:
                raise HarnessError(f"the script run in KWin said nothing; log:\n{self.kwin.output()[-2000:]}")
            time.sleep(0.1)


class KWinWayland(QuorvelTest):
    """Under KDE's Wayland compositor, natively and on XWayland, where KWin is the X11 window
    manager of XWayland's windows: neither resizable nor maximisable, by what KWin itself holds of
    the window. (No drag: KWin draws the frames outside the X server, where XTEST's input does not
    go; a drag there leaves even a resizable window as it was.)"""

    def setUp(self):
        self.session = KWinWaylandSession()
        self.addCleanup(self.session.close)
        self.session.start()

    def wait_kwin_window(self):
        deadline = time.monotonic() + HANG_LIMIT
        while "Quorvel" not in (windows := self.session.windows()):
            if time.monotonic() > deadline:
                self.fail(f"KWin never had the window: {windows}")
            time.sleep(0.2)
        return windows["Quorvel"]

    def test_on_xwayland_keeps_the_size(self):
        app = self.session.launch(COMMAND)
        app.wait_window("Quorvel")
        actions = self.wait_actions(app, "kwin_wayland", lambda a: "MOVE" in a)
        self.assertFalse({"MAXIMIZE_HORZ", "MAXIMIZE_VERT"} & set(actions), actions)
        self.assertEqual(self.maximum_size(app), CLIENT)
        self.assertEqual((app.geometry().width, app.geometry().height), CLIENT)
        window = self.wait_kwin_window()
        self.assertEqual((window["resizeable"], window["maximizable"]), (False, False), window)

    def test_natively_keeps_the_size(self):
        # KWin draws the frame, so its title bar shows no maximise button for this window.
        self.session.launch(COMMAND, env=self.session.wayland_env())
        window = self.wait_kwin_window()
        self.assertEqual((window["resizeable"], window["maximizable"]), (False, False), window)


class ScaleFactor(QuorvelTest):
    scale = 2

    def test_frame_pixels_are_crisp_blocks(self):
        app = self.launch(env={"QT_SCALE_FACTOR": "2"})
        g = app.geometry()
        self.assertEqual((g.width, g.height), (CLIENT[0] * 2, CLIENT[1] * 2))
        self.click(app, START)
        # framematch with block 4: each frame pixel exactly a 4 x 4 block, nothing blended.
        self.wait_setting(app, "spin")
        app.key("Escape")
        self.assert_still(app)


if __name__ == "__main__":
    unittest.main()
