"""The Linux program on Wayland, natively: quorvel under weston's headless compositor, with no X
display anywhere, so only Qt's Wayland plugin can show it.

weston 10 has no way to inject input, so this only looks: the window must appear with its client
area exactly as the same program draws it on X11 (tests/harness/x11.py, on a private Xvfb), which
the X11 tests check control by control: its size, the empty image area, START and both boxes.

    python3 tests/linux/wayland_test.py [-v]

QUORVEL_PROGRAM names the program (default build/linux/quorvel).
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness.form_layout import BACKGROUND, CLIENT
from harness.x11 import REPO, Screenshot, Session

PROGRAM = os.environ.get("QUORVEL_PROGRAM", str(REPO / "build" / "linux" / "quorvel"))
# Qt's own window decorations on Wayland: a border of a few pixels around the client area.
MOST_FRAME = 8
# Only keeps a hung program or compositor from hanging the test; a busy machine takes its time.
HANG_LIMIT = 60


class Weston:
    """weston's headless backend on a private runtime directory; --debug lets screenshots be taken."""

    def __init__(self, workdir: Path):
        self.runtime = workdir / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.workdir = workdir
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
        self.env.update(XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY="wayland-quorvel",
                        XDG_SESSION_TYPE="wayland")
        with open(workdir / "weston.log", "wb") as log:
            self.proc = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug", "--idle-time=0",
                 "--socket=wayland-quorvel"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True)
        deadline = time.monotonic() + HANG_LIMIT
        while not (self.runtime / "wayland-quorvel").exists():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("weston did not start; log:\n" + self.log()[-2000:])
            time.sleep(0.05)

    def log(self) -> str:
        return (self.workdir / "weston.log").read_text(errors="replace")

    def screenshot(self) -> Screenshot:
        shots = self.workdir / "shots"
        shutil.rmtree(shots, ignore_errors=True)
        shots.mkdir()
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=shots, check=True, timeout=30,
                       capture_output=True)
        png = next(shots.glob("*.png"))
        ppm = subprocess.run(["convert", str(png), "-depth", "8", "ppm:-"], check=True, timeout=30,
                             capture_output=True).stdout
        return Screenshot.from_ppm(ppm)

    def close(self) -> None:
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


def find(picture: Screenshot, shot: Screenshot):
    """Every place where picture appears in shot, pixel for pixel."""
    row = picture.width * 3
    first = picture.pixels[:row]
    stride = shot.width * 3
    places = []
    for y in range(shot.height - picture.height + 1):
        line = shot.pixels[y * stride:(y + 1) * stride]
        x = line.find(first)
        while x >= 0:
            if x % 3 == 0 and x // 3 + picture.width <= shot.width and \
                    shot.crop(x // 3, y, picture.width, picture.height) == picture:
                places.append((x // 3, y))
            x = line.find(first, x + 1)
    return places


class NativeWayland(unittest.TestCase):
    def start_on_weston(self):
        """weston, and the program on it; its output goes to quorvel.log in the work directory."""
        workdir = Path(tempfile.mkdtemp(prefix="quorvel-wayland-"))
        self.addCleanup(shutil.rmtree, workdir, True)
        weston = Weston(workdir)
        self.addCleanup(weston.close)
        with open(workdir / "quorvel.log", "wb") as log:
            program = subprocess.Popen([PROGRAM], env=weston.env, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(lambda: program.poll() is None and (os.killpg(program.pid, signal.SIGKILL), program.wait()))
        return weston, program, workdir

    def x11_picture(self) -> Screenshot:
        """What the client area looks like, drawn by the same program on X11 before anything is
        clicked."""
        with Session() as x11:
            app = x11.launch([PROGRAM])
            app.wait_window("Quorvel")
            g = app.geometry()
            self.assertEqual((g.width, g.height), CLIENT)
            expected = None
            deadline = time.monotonic() + HANG_LIMIT
            while expected is None or expected.pixel(*BACKGROUND) in ((0, 0, 0), (255, 255, 255)):
                self.assertLess(time.monotonic(), deadline, "the window never painted on X11")
                time.sleep(0.2)
                expected = app.screenshot()
            time.sleep(0.5)
            return app.screenshot()

    def wait_shown(self, expected, weston, program, workdir):
        """Where the window shows on weston as on X11, and the screenshot it was found in."""
        deadline = time.monotonic() + HANG_LIMIT
        while not (places := find(expected, shot := weston.screenshot())):
            if program.poll() is not None:
                self.fail("quorvel ended on Wayland: " + (workdir / "quorvel.log").read_text(errors="replace"))
            if time.monotonic() > deadline:
                shot.save(workdir / "last.ppm")
                self.fail("the window never appeared as on X11; weston log:\n" + weston.log()[-1500:])
            time.sleep(0.3)
        return places, shot

    def test_window_appears_at_its_size_with_its_controls(self):
        expected = self.x11_picture()
        weston, program, workdir = self.start_on_weston()
        places, shot = self.wait_shown(expected, weston, program, workdir)
        self.assertEqual(len(places), 1, places)
        x, y = places[0]
        # At its size: the window's face colour ends within the frame's few pixels right of and
        # below the client area, so the window is not bigger than designed.
        face = expected.pixel(*BACKGROUND)
        right = next(i for i in range(x + CLIENT[0], shot.width) if shot.pixel(i, y + 100) != face)
        below = next(j for j in range(y + CLIENT[1], shot.height) if shot.pixel(x + 100, j) != face)
        self.assertLessEqual(right - (x + CLIENT[0]), MOST_FRAME)
        self.assertLessEqual(below - (y + CLIENT[1]), MOST_FRAME)

    def test_compositor_gone_ends_it_with_a_message(self):
        expected = self.x11_picture()
        weston, program, workdir = self.start_on_weston()
        # Past the start-up, however long a busy machine makes it: its window is on the screen.
        self.wait_shown(expected, weston, program, workdir)
        os.killpg(weston.proc.pid, signal.SIGKILL)
        weston.proc.wait()
        status = program.wait(HANG_LIMIT)
        out = (workdir / "quorvel.log").read_text(errors="replace")
        # A failure status of the toolkit's choosing (Qt 6.4 exits with 1, 6.8 with 255); a crash,
        # an abort included, would be a signal, which Popen reports as a negative status.
        self.assertGreater(status, 0, out)
        # Qt says so once for each of its threads that notices first, and leaves at once.
        self.assertEqual(set(out.strip().splitlines()),
                         {"The Wayland connection broke. Did the Wayland compositor die?"}, out)


if __name__ == "__main__":
    unittest.main()
