"""Frames on screen, read the one way every test reads them: the screenshot, the frame matcher
(tools/framematch, the oracle that draws every frame from the closed-form motion and compares),
and the waits built on them.

    from harness.frames import Frames, framematch

    frames = Frames(program.frame)        # any callable that reads the picture as a FrameMatch
    first = frames.wait_setting("spin")   # frames only spin draws, that change
    frames.assert_still()                 # stopped: no new frame for many frame periods

No wait asserts on wall-clock time: a wait's timeout only keeps a hung program from hanging the
test, and "still" is judged against the frame period measured in the same test.
"""

import io
import re
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional, Set, Tuple

# What a wait gives something that should come before it calls it hung: a window, a frame, an
# exit, a server. Only a hang reaches it, so it is as long as the slowest busy machine needs.
HANG_LIMIT = 60


class HarnessError(Exception):
    """Something the test environment, not the program under test, got wrong or timed out on."""


@dataclass(frozen=True)
class Screenshot:
    """A 24-bit RGB picture, kept as the binary PPM (P6) it was read as."""

    width: int
    height: int
    pixels: bytes  # rows top to bottom, 3 bytes per pixel

    @staticmethod
    def from_ppm(data: bytes) -> "Screenshot":
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not m or m.group(3) != b"255":
            raise HarnessError("screenshot is not an 8-bit binary PPM")
        width, height = int(m.group(1)), int(m.group(2))
        pixels = data[m.end() : m.end() + width * height * 3]
        if len(pixels) != width * height * 3:
            raise HarnessError("screenshot PPM is truncated")
        return Screenshot(width, height, pixels)

    @staticmethod
    def from_png(data: bytes) -> "Screenshot":
        """A PNG of any colour type, as browsers and grim give them; alpha is dropped."""
        from PIL import Image

        with Image.open(io.BytesIO(data)) as image:
            rgb = image.convert("RGB")
            return Screenshot(rgb.width, rgb.height, rgb.tobytes())

    def ppm(self) -> bytes:
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.pixels

    def pixel(self, x: int, y: int) -> Tuple[int, int, int]:
        i = (y * self.width + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def crop(self, x: int, y: int, width: int, height: int) -> "Screenshot":
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise HarnessError(f"crop {width}x{height}+{x}+{y} leaves the {self.width}x{self.height} screenshot")
        stride = self.width * 3
        rows = (self.pixels[(y + r) * stride + x * 3 : (y + r) * stride + (x + width) * 3] for r in range(height))
        return Screenshot(width, height, b"".join(rows))

    def save(self, path) -> None:
        Path(path).write_bytes(self.ppm())


@dataclass(frozen=True)
class FrameMatch:
    """What framematch said. ``counter`` is 0..63; ``also`` lists frames drawing the same picture."""

    ok: bool
    line: str
    counter: Optional[int] = None
    setting: Optional[str] = None
    at: Optional[Tuple[int, int]] = None  # origin found in the screenshot, with find=True
    also: Tuple[Tuple[int, str], ...] = ()

    def shows(self, counter: int, setting: str) -> bool:
        """True if the picture is that frame, also where another frame draws the same picture."""
        wanted = (counter % 64, setting)
        return self.ok and ((self.counter, self.setting) == wanted or wanted in self.also)

    def settings(self) -> Set[str]:
        """Every switch setting the picture can be a frame of (none when no frame shows)."""
        return {self.setting, *(s for _, s in self.also)} if self.ok else set()


def tools_dir() -> Path:
    import os

    if os.environ.get("QUORVEL_TOOLS_DIR"):
        return Path(os.environ["QUORVEL_TOOLS_DIR"])
    from harness.builds import presets

    repo = Path(__file__).resolve().parents[2]
    # A native build makes the tools in its tree, a cross build in the host build inside it
    # (cmake/QuorvelHostTools.cmake).
    for preset in presets():
        for candidate in (repo / "build" / preset / "tools", repo / "build" / preset / "host-tools" / "tools"):
            if (candidate / "framematch").exists():
                return candidate
    raise HarnessError("framematch not built: build a preset (cmake --preset headless) or set QUORVEL_TOOLS_DIR")


def tool(name: str) -> str:
    path = tools_dir() / name
    if not path.exists():
        raise HarnessError(f"{path} not built (x11close needs libx11-dev at configure time)")
    return str(path)


def framematch(shot: Screenshot, origin: Optional[Tuple[int, int]] = (0, 0), block: int = 2,
               setting: str = "any", find: bool = False) -> FrameMatch:
    """Runs framematch on a screenshot: exact frame at ``origin`` or, with find=True, anywhere."""
    args = [tool("framematch"), "--block", str(block), "--setting", setting]
    args += ["--find"] if find else ["--origin", "%d,%d" % origin]
    r = subprocess.run(args, input=shot.ppm(), capture_output=True, timeout=60)
    line = r.stdout.decode(errors="replace").strip()
    if r.returncode == 1:
        return FrameMatch(False, line)
    if r.returncode != 0:
        raise HarnessError(f"framematch failed ({r.returncode}): {r.stderr.decode(errors='replace').strip()}")
    m = re.match(r"frame (\d+) (\w+)(?: at (\d+),(\d+))?", line)
    if not m:
        raise HarnessError(f"framematch said something unexpected: {line!r}")
    at = (int(m.group(3)), int(m.group(4))) if m.group(3) else None
    also: Tuple[Tuple[int, str], ...] = ()
    if "; ambiguous, also " in line:
        rest = line.split("; ambiguous, also ", 1)[1].split(";", 1)[0]
        also = tuple((int(c), s) for c, s in re.findall(r"frame (\d+) (\w+)", rest))
    return FrameMatch(True, line, int(m.group(1)), m.group(2), at, also)


def until(get: Callable[[], object], what: str, timeout: float = HANG_LIMIT):
    """The first truthy thing get() gives, polled; AssertionError once the timeout runs out."""
    deadline = time.monotonic() + timeout
    while not (value := get()):
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.02)
    return value


class Frames:
    """Waits on what a reader (a callable giving a FrameMatch) shows. Every wait ends with an
    AssertionError naming the last frame seen once its generous timeout has run out."""

    # Frame periods without a new frame before the picture counts as still; and the fewest
    # seconds that is, for a program whose period was never measured or measured too short.
    STILL_PERIODS = 12
    STILL_AT_LEAST = 0.3

    def __init__(self, read: Callable[[], FrameMatch], timeout: float = HANG_LIMIT):
        self.read = read
        self.timeout = timeout
        self.period: Optional[float] = None  # seconds between two new frames, as last measured

    def wait(self, accept: Callable[[FrameMatch], bool], what: str = "the wanted frame",
             timeout: Optional[float] = None) -> FrameMatch:
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            m = self.read()
            if accept(m):
                return m
            if time.monotonic() > deadline:
                raise AssertionError(f"the picture never showed {what}; last: {m.line}")
            time.sleep(0.02)

    def wait_setting(self, setting: str, frames: int = 4) -> FrameMatch:
        """A frame only ``setting`` draws, then ``frames`` more different ones of it: the motion
        runs with that setting. Measures the frame period on the way."""
        first = self.wait(lambda m: m.settings() == {setting}, f"a {setting} frame")
        self.follow(setting, first, frames)
        return first

    def follow(self, setting: str, since: FrameMatch, frames: int) -> FrameMatch:
        """``frames`` new frames after ``since``, each one ``setting`` can draw; returns the last."""
        seen, last = 0, since
        began = time.monotonic()
        deadline = began + self.timeout
        while seen < frames:
            m = self.read()
            if not m.ok or setting not in m.settings():
                raise AssertionError(f"wanted {setting} frames, saw: {m.line}")
            if m.line != last.line:
                seen, last = seen + 1, m
            elif time.monotonic() > deadline:
                raise AssertionError(f"the {setting} picture stopped changing after {seen} new frames: {m.line}")
        # Polls miss frames, so this is an upper bound of the period, the safe side for still().
        self.period = (time.monotonic() - began) / frames
        return last

    def changed(self, since: FrameMatch, what: str = "a new frame") -> FrameMatch:
        return self.wait(lambda m: m.ok and m.line != since.line, what)

    def assert_still(self, shown: bool = True) -> FrameMatch:
        """The animation has stopped: the picture stays the same for STILL_PERIODS of the period
        measured while it ran, and shows a frame unless none was ever shown."""
        quiet = max(self.STILL_AT_LEAST, self.STILL_PERIODS * (self.period or 0))
        first = self.read()
        deadline = time.monotonic() + self.timeout + quiet
        since = time.monotonic()
        while time.monotonic() - since < quiet:
            time.sleep(min(0.05, quiet / 4))
            m = self.read()
            if m.line != first.line:
                first, since = m, time.monotonic()
            if time.monotonic() > deadline:
                raise AssertionError(f"the picture still changes: {m.line}")
        if first.ok != shown:
            raise AssertionError(f"{'no frame' if shown else 'a frame'} on show when stopped: {first.line}")
        return first
