#!/usr/bin/env python3
"""Runs a GoogleTest program under Wine, and runs it once more only when Wine's own Unix process
died of a signal after the program had written its complete report with every test passed.

    wine_once_more.py REPORT.xml wine program.exe --gtest_output=xml:REPORT.xml [arguments...]

(the option's path is given to the program as Wine's name for REPORT.xml).

Wine's Unix process can die of a signal while it ends a program that has already finished: the
test printed "[  PASSED  ]" and its report is whole, so the result is the program's, and the crash
is Wine's (Wine 8 did so, now and then on a busy machine, when it ended a process whose thread was
still starting: tests/wine/gtest_main.cpp). Only that crash is run again, once, saying so with its
signature; a second one fails, and so does every other failure (a failing or missing report, an
exit status of the program's own, a signal before the report was complete) on its first run. The
command's output has its CRs removed, as msvcrt writes text-mode output with CR LF line ends.
"""

import os
import signal
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path
from typing import List, Optional


def passing_report(path: Path) -> Optional[str]:
    """A summary of the report if it is complete (GoogleTest writes it whole, at the end of the
    run) and every test in it ran and passed; None otherwise."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    if root.tag != "testsuites":
        return None
    cases = root.findall("testsuite/testcase")
    failed = [c for c in cases if c.find("failure") is not None or c.find("error") is not None]
    if not cases or failed or root.get("failures") != "0" or root.get("errors", "0") != "0":
        return None
    return f"{len(cases)} test{'s' if len(cases) != 1 else ''}, all passed"


def run(argv: List[str]) -> int:
    """Runs the command with its output passed on without CRs; its status as subprocess gives it
    (a signal's death is negative)."""
    with subprocess.Popen(argv, stdout=subprocess.PIPE) as process:
        for chunk in iter(lambda: process.stdout.read1(65536), b""):
            sys.stdout.buffer.write(chunk.replace(b"\r", b""))
            sys.stdout.buffer.flush()
        return process.wait()


def signature(status: int, argv: List[str]) -> str:
    number = -status
    try:
        name = signal.Signals(number).name
    except ValueError:
        name = "an unknown signal"
    return f"{name} (signal {number}) of Wine's Unix process running {' '.join(argv[1:])}"


def shell_status(status: int) -> int:
    return 128 - status if status < 0 else status


def main(args: List[str]) -> int:
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    report, argv = Path(args[0]).resolve(), args[1:]
    # The Windows program reads a Unix path as one on its current drive; Wine's Z: is the Unix root.
    argv = [f"--gtest_output=xml:Z:{report}" if a.startswith("--gtest_output=xml:") else a for a in argv]
    report.parent.mkdir(parents=True, exist_ok=True)
    crashed_before = False
    while True:
        report.unlink(missing_ok=True)  # a report left from an earlier run proves nothing
        status = run(argv)
        if status >= 0:
            return status
        summary = passing_report(report)
        if summary is None:
            print(f"wine_once_more: {signature(status, argv)} without a complete passing report: fails",
                  file=sys.stderr, flush=True)
            return shell_status(status)
        if crashed_before:
            print(f"wine_once_more: {signature(status, argv)} again, after the report ({summary}): "
                  "a second crash fails", file=sys.stderr, flush=True)
            return shell_status(status)
        print(f"wine_once_more: {signature(status, argv)} after the program's complete report "
              f"({summary}): Wine's own crash; running it once more", file=sys.stderr, flush=True)
        os.replace(report, report.with_name(report.name + ".crashed"))
        crashed_before = True


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
