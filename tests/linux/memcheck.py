#!/usr/bin/env python3
"""The real Linux program under Valgrind's memcheck, through a short scripted session on a private
X server: START, Zoomer, Stretch, START again (a nested run), Esc, close.

    scripts/python.sh tests/linux/memcheck.py [build/linux/quorvel]

Fails (exit 1) on any memory error or definite leak that tests/valgrind/toolkit.supp does not
explain; that file suppresses the toolkit's and font libraries' own allocations only. Valgrind's
report is printed; the full log stays in the harness's work directory with QUORVEL_E2E_KEEP=1.
"""
import re
import sys
import time
from pathlib import Path

from harness.form_layout import START, STRETCH, ZOOMER
from harness.x11 import Session

REPO = Path(__file__).resolve().parents[2]


def suppressions(workdir: Path) -> Path:
    """tests/valgrind/toolkit.supp as this Valgrind reads it. Valgrind compares a syscall
    parameter's name exactly, and names the parts of a vector differently from release to release:
    `writev(vector[...])` for any part (3.19), `writev(vector[0])` for the part itself (3.24). An
    entry written with `[*]` stands for each of these names, so it is written out once for each:
    the names in full, for the few parts a vector of the toolkit's holds."""
    text = (REPO / "tests" / "valgrind" / "toolkit.supp").read_text()

    def each_name(entry: re.Match) -> str:
        names = ["[...]"] + [f"[{i}]" for i in range(16)]
        return "\n".join(entry.group(0).replace("[*]", name) for name in names)

    out = workdir / "toolkit.supp"
    out.write_text(re.sub(r"(?ms)^\{\n[^{}]*?\[\*\][^{}]*?^\}$", each_name, text))
    return out


def main():
    binary = Path(sys.argv[1]) if len(sys.argv) > 1 else REPO / "build" / "linux" / "quorvel"
    if not binary.exists():
        print(f"{binary} not built: cmake --preset linux && cmake --build --preset linux", file=sys.stderr)
        return 2
    with Session() as session:
        # With no session bus named, libdbus looks for one through the X display by running
        # dbus-launch from the D-Bus thread Qt starts at start-up (strace shows it),
        # and how far that thread gets before exit varies with load, and so does what Valgrind
        # finds of it. A bus address that cannot be reached makes the lookup fail at once, the
        # same way every run, and starts no bus daemon on our private display.
        no_bus = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={session.workdir / 'no-session-bus'}"}
        app = session.launch([
            "valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
            "--errors-for-leak-kinds=definite", "--error-exitcode=99", "--num-callers=30",
            f"--suppressions={suppressions(session.workdir)}", f"--log-file={session.workdir / 'memcheck.%p.log'}",
            str(binary)], env=no_bus)
        app.wait_window("Quorvel", timeout=120)  # start-up under Valgrind is slow
        steps = [("START", lambda: app.click(*START)), ("Zoomer", lambda: app.click(*ZOOMER)),
                 ("Stretch", lambda: app.click(*STRETCH)), ("START again", lambda: app.click(*START)),
                 ("Stretch", lambda: app.click(*STRETCH)), ("Esc", lambda: app.key("Escape")),
                 ("close", app.request_close)]
        for name, step in steps:
            step()
            time.sleep(2)  # a few frames, slowly drawn under Valgrind
        status = app.wait_exit(120)
        report = "\n".join(p.read_text(errors="replace") for p in sorted(session.workdir.glob("memcheck.*.log")))
        print(report)
        summary = [line for line in report.splitlines() if "ERROR SUMMARY" in line or "definitely lost" in line]
        print("\n".join(summary) or "no summary in the log")
        if status == 99:
            print("memcheck: errors or definite leaks (see above)", file=sys.stderr)
            return 1
        if status != 0:
            print(f"memcheck: the program ended with status {status}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
