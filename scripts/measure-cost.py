#!/usr/bin/env python3
"""The Linux program's cost while it animates, measured from outside, on a private Xvfb.

Starts build/linux/quorvel, clicks START (xdotool, through tests/harness/x11.py), waits for the
first frame, then reads /proc/<pid>: CPU (utime + stime) as a share of one core over 10 s of
animation, resident memory (VmRSS) once a second from the 10th to the 60th second of the
animation, and the peak (VmHWM). Beside it a bare Qt window of the same client size
(bench/bare_qt_window), shown and idle, is the yardstick for memory. Prints a table with the goals.
  scripts/python.sh scripts/measure-cost.py [--build build/linux] [--seconds 60]
Needs the linux preset built with its benchmarks (cmake --preset linux -DQUORVEL_BENCH=ON, then
cmake --build --preset linux) and what `install-deps.sh test` installs. The X server's own work
is not counted: it is another process.
"""

import argparse
import os
import sys
import time
from pathlib import Path

from harness.form_layout import START
from harness.x11 import Session

REPO = Path(__file__).resolve().parents[1]

TICKS = os.sysconf("SC_CLK_TCK")
CPU_GOAL, MEMORY_GOAL, FLAT_GOAL_KB = 3.0, 1.15, 512


def cpu_seconds(pid: int) -> float:
    # Fields after the command's closing parenthesis; utime and stime are fields 14 and 15.
    stat = Path(f"/proc/{pid}/stat").read_text()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def status_kb(pid: int, key: str) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    raise KeyError(key)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=str(REPO / "build" / "linux"))
    ap.add_argument("--seconds", type=int, default=60, help="how long to animate (at least 20)")
    args = ap.parse_args()
    build = Path(args.build)
    program, bare = build / "quorvel", build / "bench" / "backend" / "bare_qt_window"
    for path in (program, bare):
        if not path.exists():
            print(f"{path} not built: cmake --preset linux -DQUORVEL_BENCH=ON && cmake --build --preset linux",
                  file=sys.stderr)
            return 2

    with Session() as s:
        yardstick = s.launch([str(bare)])
        yardstick.wait_window("bare")
        app = s.launch([str(program)])
        app.wait_window("Quorvel")
        app.click(*START)
        app.wait_frame()
        start = time.monotonic()
        pid = app.proc.pid

        def at(second: float) -> None:
            time.sleep(max(0.0, start + second - time.monotonic()))

        at(2)
        cpu_before, t_before = cpu_seconds(pid), time.monotonic()
        at(12)
        cpu_share = 100 * (cpu_seconds(pid) - cpu_before) / (time.monotonic() - t_before)
        rss = []
        for second in range(10, args.seconds + 1):
            at(second)
            rss.append((second, status_kb(pid, "VmRSS")))
        peak = status_kb(pid, "VmHWM")
        bare_peak = status_kb(yardstick.proc.pid, "VmHWM")
        alive = app.running()
        app.key("Escape")

    growth = rss[-1][1] - rss[0][1]
    spread = max(k for _, k in rss) - min(k for _, k in rss)
    ratio = peak / bare_peak
    verdict = lambda ok: "met" if ok else "MISSED"  # noqa: E731
    print(f"quorvel animating on Xvfb, {args.seconds} s; pid {pid}, still running: {alive}")
    print(f"{'figure':44} {'value':>14}  {'goal':>14}  verdict")
    print(f"{'CPU, seconds 2-12 of the animation':44} {cpu_share:12.2f} %  {'<= 3 % core':>14}  "
          f"{verdict(cpu_share <= CPU_GOAL)}")
    print(f"{'peak RSS (VmHWM) quorvel':44} {peak:11d} kB")
    print(f"{'peak RSS (VmHWM) bare Qt window 343x259':44} {bare_peak:11d} kB")
    print(f"{'ratio':44} {ratio:13.3f}x  {'<= 1.15x':>14}  {verdict(ratio <= MEMORY_GOAL)}")
    print(f"{'RSS second 10 -> ' + str(args.seconds):44} {rss[0][1]:6d}->{rss[-1][1]:d} kB  "
          f"{'flat':>14}  {verdict(abs(growth) <= FLAT_GOAL_KB and spread <= FLAT_GOAL_KB)}")
    print(f"{'  growth / spread of the samples':44} {growth:+7d} / {spread:d} kB  "
          f"{'<= ' + str(FLAT_GOAL_KB) + ' kB':>14}")
    out = os.environ.get("QUORVEL_RSS_OUT")
    if out:
        Path(out).write_text("".join(f"{sec} {kb}\n" for sec, kb in rss))
    return 0


if __name__ == "__main__":
    sys.exit(main())
