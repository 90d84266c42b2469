#!/usr/bin/env python3
"""The Linux program's start-up time and peak memory beside the same window as a plain Qt program.

On one private Xvfb (tests/harness/x11.py), runs build/linux/quorvel and bench/qt_peer (the same
client size, the same three controls in the same font, a 256 x 256 image) in turns, several times
each. Per run, from starting the process: the X server mapping its first window (a MapNotify seen
on the root window, through libX11), and its first complete picture, the moment START's button
first shows what it shows once the window has settled, caption included (its area read with
XGetImage every 0.2 ms from the map on; before its first paint a window shows black here). Then
START clicked, 5 s of the program's animation (the peer's button does nothing), and the peak
resident memory (VmHWM). Prints the medians of each and their ratios with the goals.
  scripts/python.sh scripts/measure-startup.py [--build build/linux] [--runs 11] [--seconds 5] [--before PROGRAM]
--before adds another build of the program (an earlier commit's, say) to the same turns.
Needs the linux preset built with its benchmarks (cmake --preset linux -DQUORVEL_BENCH=ON, then
cmake --build --preset linux) and what `install-deps.sh test` installs.
"""

import argparse
import ctypes
import os
import select
import statistics
import sys
import time
from pathlib import Path

from harness import form_layout
from harness.form_layout import START
from harness.x11 import HarnessError, Session

REPO = Path(__file__).resolve().parents[1]

STARTUP_GOAL, MEMORY_GOAL = 1.0, 1.05
SUBSTRUCTURE_NOTIFY_MASK, MAP_NOTIFY = 1 << 19, 19
# A window has settled once START's area stays the same this long (s).
SETTLED = 0.5
BUTTON = form_layout.read().control("Button1")


class MapWatcher:
    """A connection to the display that hears every top-level window being mapped."""

    def __init__(self, display: str):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XConnectionNumber", "XPending", "XFlush", "XCloseDisplay"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise HarnessError(f"cannot open display {display}")
        self.x.XSelectInput(self.dpy, self.x.XDefaultRootWindow(self.dpy), SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.dpy)
        self.event = (ctypes.c_long * 24)()  # an XEvent

    def drain(self) -> None:
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, self.event)

    def wait_map(self, timeout: float = 30) -> tuple:
        """time.monotonic() when the next window was mapped, and the window."""
        deadline = time.monotonic() + timeout
        fd = self.x.XConnectionNumber(self.dpy)
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, self.event)
                if ctypes.c_int.from_buffer(self.event).value == MAP_NOTIFY:
                    return time.monotonic(), self.event[5]  # XMapEvent.window
            left = deadline - time.monotonic()
            if left <= 0:
                raise HarnessError("no window was mapped")
            select.select([fd], [], [], left)

    def close(self) -> None:
        self.x.XCloseDisplay(self.dpy)


class XcbCookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class AreaReader:
    """Reads a rectangle of a window as the screen shows it, through its own XCB connection."""

    def __init__(self, display: str):
        self.xcb = ctypes.CDLL("libxcb.so.1")
        self.libc = ctypes.CDLL(None)
        x = self.xcb
        x.xcb_connect.restype = ctypes.c_void_p
        x.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        x.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
        x.xcb_disconnect.argtypes = [ctypes.c_void_p]
        x.xcb_get_image.restype = XcbCookie
        x.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16,
                                    ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32]
        x.xcb_get_image_reply.restype = ctypes.c_void_p
        x.xcb_get_image_reply.argtypes = [ctypes.c_void_p, XcbCookie, ctypes.c_void_p]
        x.xcb_get_image_data.restype = ctypes.c_void_p
        x.xcb_get_image_data.argtypes = [ctypes.c_void_p]
        x.xcb_get_image_data_length.argtypes = [ctypes.c_void_p]
        self.libc.free.argtypes = [ctypes.c_void_p]
        self.connection = x.xcb_connect(display.encode(), None)
        if x.xcb_connection_has_error(self.connection):
            raise HarnessError(f"cannot open display {display}")

    def read(self, window: int, left: int, top: int, width: int, height: int) -> bytes:
        """The pixels, or b"" while the window cannot be read (gone, say)."""
        x = self.xcb
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        reply = x.xcb_get_image_reply(self.connection, x.xcb_get_image(
            self.connection, z_pixmap, window, left, top, width, height, all_planes), None)
        if not reply:
            return b""
        data = ctypes.string_at(x.xcb_get_image_data(reply), x.xcb_get_image_data_length(reply))
        self.libc.free(reply)
        return data

    def first_picture(self, window: int, timeout: float = 30) -> float:
        """time.monotonic() when START's area first showed what it shows once settled."""
        seen = []  # (time, pixels) at each change
        deadline = time.monotonic() + timeout
        while True:
            pixels = self.read(window, BUTTON.left, BUTTON.top, BUTTON.width, BUTTON.height)
            now = time.monotonic()
            if not seen or pixels != seen[-1][1]:
                seen.append((now, pixels))
            elif now - seen[-1][0] >= SETTLED and len(set(pixels)) > 4:
                return seen[-1][0]
            if now > deadline:
                raise HarnessError("START's button was never drawn")
            time.sleep(0.0002)

    def close(self) -> None:
        self.xcb.xcb_disconnect(self.connection)


def peak_kb(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise KeyError("VmHWM")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=str(REPO / "build" / "linux"))
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--seconds", type=float, default=5)
    ap.add_argument("--before", help="another build of the program, measured in the same turns")
    args = ap.parse_args()
    build = Path(args.build)
    subjects = {"quorvel": (build / "quorvel", "Quorvel"),
                "qt_peer": (build / "bench" / "backend" / "qt_peer", "Qt peer")}
    if args.before:
        subjects["before"] = (Path(args.before), "Quorvel")
    for path, _ in subjects.values():
        if not path.exists():
            print(f"{path} not built: cmake --preset linux -DQUORVEL_BENCH=ON && "
                  "cmake --build --preset linux", file=sys.stderr)
            return 2

    mapped = {name: [] for name in subjects}
    picture = {name: [] for name in subjects}
    peak = {name: [] for name in subjects}
    with Session() as s:
        watcher = MapWatcher(s.display)
        reader = AreaReader(s.display)
        try:
            for _ in range(args.runs):
                for name, (path, title) in subjects.items():
                    watcher.drain()
                    started = time.monotonic()
                    program = s.launch([str(path)])
                    at, window = watcher.wait_map()
                    mapped[name].append(1000 * (at - started))
                    picture[name].append(1000 * (reader.first_picture(window) - started))
                    program.wait_window(title)
                    program.click(*START)  # the peer has its START in the same place
                    time.sleep(args.seconds)
                    peak[name].append(peak_kb(program.proc.pid))
                    program.kill()
        finally:
            reader.close()
            watcher.close()

    verdict = lambda ok: "met" if ok else "MISSED"  # noqa: E731
    figures = {"first picture": picture, "first mapped window": mapped, "peak RSS": peak}
    median = {figure: {name: statistics.median(runs[name]) for name in subjects}
              for figure, runs in figures.items()}
    print(f"{args.runs} runs each, in turns, one Xvfb; medians (ms from exec, kB), then every run")
    for figure, runs in figures.items():
        unit = "kB" if figure == "peak RSS" else "ms"
        print(f"  {figure}:")
        for name in subjects:
            print(f"    {name:8} {median[figure][name]:8.{1 if unit == 'ms' else 0}f} {unit}   "
                  f"({' '.join(f'{v:.1f}' if unit == 'ms' else str(v) for v in runs[name])})")
    for figure in figures:
        ratios = [f"{name} / qt_peer {median[figure][name] / median[figure]['qt_peer']:.3f}x"
                  for name in subjects if name != "qt_peer"]
        print(f"  {figure}: {', '.join(ratios)}")
    t_ratio = median["first picture"]["quorvel"] / median["first picture"]["qt_peer"]
    m_ratio = median["peak RSS"]["quorvel"] / median["peak RSS"]["qt_peer"]
    print(f"  first picture ratio {t_ratio:.3f}x (goal <= {STARTUP_GOAL}x): {verdict(t_ratio <= STARTUP_GOAL)}")
    print(f"  peak RSS ratio {m_ratio:.3f}x (goal <= {MEMORY_GOAL}x): {verdict(m_ratio <= MEMORY_GOAL)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
