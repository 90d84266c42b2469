#!/usr/bin/env python3
"""The Linux program's start-up time and peak memory beside the same window as a plain Qt program.

On one private Xvfb (tests/harness/x11.py), runs build/linux/quorvel and bench/qt_peer (the same
client size, the same three controls in the same font, a 256 x 256 image) in turns, several times
each. Per run: the time from starting the process to the X server mapping its first window (a
MapNotify seen on the root window, through libX11), then START clicked, 5 s of the program's
animation (the peer's button does nothing), and the peak resident memory (VmHWM). Prints the medians
of each and their ratios with the goals.
  scripts/python.sh scripts/measure-startup.py [--build build/linux] [--runs 7] [--seconds 5] [--before PROGRAM]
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

from harness.form_layout import START
from harness.x11 import HarnessError, Session

REPO = Path(__file__).resolve().parents[1]

STARTUP_GOAL, MEMORY_GOAL = 1.1, 1.05
SUBSTRUCTURE_NOTIFY_MASK, MAP_NOTIFY = 1 << 19, 19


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

    def wait_map(self, timeout: float = 30) -> float:
        """time.monotonic() when the next window was mapped."""
        deadline = time.monotonic() + timeout
        fd = self.x.XConnectionNumber(self.dpy)
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, self.event)
                if ctypes.c_int.from_buffer(self.event).value == MAP_NOTIFY:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                raise HarnessError("no window was mapped")
            select.select([fd], [], [], left)

    def close(self) -> None:
        self.x.XCloseDisplay(self.dpy)


def peak_kb(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise KeyError("VmHWM")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=str(REPO / "build" / "linux"))
    ap.add_argument("--runs", type=int, default=7)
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

    startup = {name: [] for name in subjects}
    peak = {name: [] for name in subjects}
    with Session() as s:
        watcher = MapWatcher(s.display)
        try:
            for _ in range(args.runs):
                for name, (path, title) in subjects.items():
                    watcher.drain()
                    started = time.monotonic()
                    program = s.launch([str(path)])
                    startup[name].append(1000 * (watcher.wait_map() - started))
                    program.wait_window(title)
                    program.click(*START)  # the peer has its START in the same place
                    time.sleep(args.seconds)
                    peak[name].append(peak_kb(program.proc.pid))
                    program.kill()
        finally:
            watcher.close()

    verdict = lambda ok: "met" if ok else "MISSED"  # noqa: E731
    median = {name: (statistics.median(startup[name]), statistics.median(peak[name]))
              for name in subjects}
    print(f"{args.runs} runs each, in turns, one Xvfb; medians (all runs: ms | kB)")
    for name in subjects:
        print(f"  {name:8} start-up to first mapped window {median[name][0]:7.1f} ms   "
              f"peak RSS {median[name][1]:7.0f} kB   "
              f"({' '.join(f'{v:.0f}' for v in startup[name])} | {' '.join(map(str, peak[name]))})")
    if args.before:
        print(f"  before / qt_peer: start-up {median['before'][0] / median['qt_peer'][0]:.3f}x, "
              f"peak RSS {median['before'][1] / median['qt_peer'][1]:.3f}x")
    t_ratio = median["quorvel"][0] / median["qt_peer"][0]
    m_ratio = median["quorvel"][1] / median["qt_peer"][1]
    print(f"  start-up ratio {t_ratio:.3f}x (goal <= {STARTUP_GOAL}x): {verdict(t_ratio <= STARTUP_GOAL)}")
    print(f"  peak RSS ratio {m_ratio:.3f}x (goal <= {MEMORY_GOAL}x): {verdict(m_ratio <= MEMORY_GOAL)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
