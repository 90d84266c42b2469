#!/usr/bin/env python3
"""Hostile input against the real program: a seeded storm of clicks, keys, focus changes and close
requests on a private X server, then Esc and a close request, which must end it quickly and cleanly.

    scripts/python.sh tests/storm/storm.py [--target linux|windows|both] [--seconds 60] [--seed N] [--window-manager openbox]
                     [--linux-binary build/linux/quorvel] [--windows-binary build/windows/quorvel.exe]
                     [--wineprefix build/windows/wineprefix]

The seed is printed first; the same seed replays the same storm (timing aside). A close request is
honoured once no animation runs, so the program may end during the storm: that is correct only
after a close request and with status 0, and it is then started again. Fails (exit 1) on a crash,
a non-zero status, an exit nobody asked for, a second top-level window (an error box: Qt's message
box, Wine's MessageBox or its crash dialog) or a program that does not end (within a bound against a hang) after the final
Esc and close request.

The Windows program runs under Wine in a copy of the build's prefix of its own, as the end-to-end
tests do, so a storm never writes to the prefix other tests copy. QUORVEL_TOOLS_DIR says where
x11close is (see tests/harness/x11.py).
"""
import argparse
import os
import random
import string
import subprocess
import sys
import time
from pathlib import Path

from harness.form_layout import CLIENT, START, STRETCH, ZOOMER
from harness.wine_prefix import BUILD_PREFIX, private_prefix
from harness.x11 import HANG_LIMIT, HarnessError, Session

REPO = Path(__file__).resolve().parents[2]

KEYS = ["Escape", "space", "Tab", "shift+Tab", "Return"] + list(string.ascii_lowercase)
# Close requests are rare: each one honoured costs a restart (seconds under Wine), and a few per
# storm are enough to meet every state they can land in.
KINDS = {"start": 12, "box": 14, "click": 10, "key": 30, "letters": 6, "focus": 12, "close": 1}
# How often the screen is searched for a window that should not be there. An error box is modal
# and stays until answered, so a few looks a second cannot miss one.
WINDOW_CHECK_PERIOD = 0.25
# Every wait here for the program to end, or to answer again, is a bound on a hang only
# (harness.frames.HANG_LIMIT): how long ending takes depends on the machine's load as much as on the
# program (Wine takes about 2 s to end any GUI program on a quiet machine, its own notepad too), so
# the time is printed, and only a program that never ends fails.
# A window manager's own prompt (openbox asks whether to end a program that was slow to answer its
# ping, as a loaded machine makes any program) takes the focus and lies over the program, so the
# storm's keys and clicks would answer it, "End Process" included. The storm holds off until the
# prompt goes, which the window manager does itself once the program answers again; a program that
# stays silent that long is hung, and fails.


WM_WINDOWS_SEEN = set()


class StormFailure(Exception):
    pass


def default_binary(target):
    return REPO / {"linux": "build/linux/quorvel", "windows": "build/windows/quorvel.exe"}[target]


class Target:
    """Starts the program on the session's display, again after each close it honoured."""

    def __init__(self, session, target, binary, wineprefix):
        self.session, self.target, self.binary = session, target, binary
        self.prefix = private_prefix(session, wineprefix) if target == "windows" else None

    def launch(self):
        if self.target == "linux":
            app = self.session.launch([str(self.binary)])
        else:
            app = self.prefix.launch(self.session, self.binary)
        app.wait_window("Quorvel", timeout=60 if self.target == "windows" else 30)
        # Found now, while it surely runs: a storm's last event may already be ending it.
        app.program_pid = self.program_pid(app)
        return app

    def program_pid(self, app):
        """The process of the program itself: under Wine, not the wrapper script but the Wine
        process that runs the .exe (its argv[0] is the .exe's path), in the wrapper's group."""
        if self.target == "linux":
            return app.proc.pid
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            for entry in Path("/proc").iterdir():
                if not entry.name.isdigit():
                    continue
                try:
                    argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
                    group = os.getpgid(int(entry.name))
                except (OSError, ProcessLookupError):
                    continue
                if group == app.proc.pid and argv0.replace("\\", "/").lower().endswith("/" + self.binary.name.lower()):
                    return int(entry.name)
            time.sleep(0.05)
        raise StormFailure(f"no process of {self.binary.name} under the Wine wrapper")


def wait_gone(pid, timeout):
    """Seconds until the process ended (a zombie counts as ended), or None after timeout."""
    started = time.monotonic()
    while time.monotonic() - started < timeout:
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            return time.monotonic() - started
        if stat.rsplit(")", 1)[1].split()[0] in ("Z", "X"):
            return time.monotonic() - started
        time.sleep(0.005)
    return None


def root_window(session):
    out = session.run(["xwininfo", "-root"]).stdout
    return int(out.split("Window id:", 1)[1].split()[0], 16)


def window_pid(session, window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_PID"], env=session.env(), capture_output=True,
                         text=True, timeout=30).stdout
    return int(out.split("=")[1]) if "=" in out else None


def other_windows(session, root, main, wm=None):
    """Mapped top-level windows besides the program's main one, with their names, and whether one
    of the window manager's own (a prompt of its, not the program's) is showing. Under a window
    manager the top level is its frames, so the programs' windows are those it lists."""
    ids = session.client_windows()
    wm_showing = False
    if ids is None:
        r = subprocess.run(["xdotool", "search", "--maxdepth", "1", "--onlyvisible", "--name", ""],
                           env=session.env(), capture_output=True, text=True, timeout=30)
        ids = [int(w) for w in r.stdout.split()]
    found = []
    for w in ids:
        if w in (root, main):
            continue
        name = subprocess.run(["xdotool", "getwindowname", str(w)], env=session.env(), capture_output=True,
                              text=True, timeout=30).stdout.strip()
        # The programs here name their process on every window they make (Qt and Wine both do);
        # openbox's own prompts name none.
        if wm is not None and window_pid(session, w) in (None, wm.proc.pid):
            if w not in WM_WINDOWS_SEEN:
                WM_WINDOWS_SEEN.add(w)
                print(f"note: the window manager showed a window of its own: {w} {name!r}", flush=True)
            wm_showing = True
            continue
        found.append(f"{w} {name!r}")
    return found, wm_showing


def checked_windows(session, root, app, wm, target, where):
    """Fails on a window of the program's besides its main one; waits out a prompt of the window
    manager's (see HANG_LIMIT above), then gives the focus back to the program as a user would."""
    deadline = time.monotonic() + HANG_LIMIT
    waited = False
    while True:
        extra, wm_showing = other_windows(session, root, app.window, wm)
        if extra and app.running():
            raise StormFailure(f"{target}: another window {where} (an error box?): {', '.join(extra)};"
                               f" log:\n{app.output()[-2000:]}")
        if not wm_showing or not app.running():
            break
        if time.monotonic() > deadline:
            raise StormFailure(f"{target}: the window manager's prompt stayed {HANG_LIMIT:g} s: the program"
                               f" did not answer it; log:\n{app.output()[-2000:]}")
        waited = True
        time.sleep(WINDOW_CHECK_PERIOD)
    if waited and app.running():
        app.focus()


def one_event(rng, app, root, counts, target):
    """Sends one random event; returns True if it was a close request."""
    kind = rng.choices(list(KINDS), weights=list(KINDS.values()))[0]
    counts[kind] = counts.get(kind, 0) + 1
    if kind == "start":
        app.click(*START)
    elif kind == "box":
        app.click(*(ZOOMER if rng.random() < 0.5 else STRETCH))
    elif kind == "click":
        app.click(rng.randrange(CLIENT[0]), rng.randrange(CLIENT[1]), button=rng.choice([1, 1, 1, 2, 3]))
    elif kind == "key":
        app.key(rng.choice(KEYS))
    elif kind == "letters":
        app.type("".join(rng.choice(string.ascii_letters + " ") for _ in range(rng.randrange(1, 8))))
    elif kind == "focus":
        roll = rng.random()
        if roll < 0.4:
            app.key(rng.choice(["Tab", "shift+Tab"]))
        elif roll < 0.7 and target != "windows":
            # Away to the root window: the program loses the focus; the next key event gives it back.
            # Not under Wine: with no window manager, after a few such round trips Wine stops handing
            # key presses to any of its windows (its own notepad too), so Esc could never arrive.
            app.session.run(["xdotool", "windowfocus", str(root)])
        else:
            app.focus()
    else:
        app.request_close()
        return True
    return False


def storm(target, binary, seconds, seed, wineprefix, window_manager):
    rng = random.Random(seed)
    counts = {}
    restarts = 0
    with Session() as session:
        wm = session.start_window_manager(window_manager) if window_manager else None
        root = root_window(session)
        programs = Target(session, target, binary, wineprefix)
        try:
            baseline = 0.0
            if target == "windows":
                app = programs.launch()
                app.request_close()
                baseline = wait_gone(app.program_pid, HANG_LIMIT)
                if baseline is None or app.proc.wait(HANG_LIMIT) != 0:
                    raise StormFailure(f"{target}: an idle close before the storm did not end it with status 0")
                print(f"{target}: Wine ends the idle program {baseline:.2f} s after a close request", flush=True)
            app = programs.launch()
            close_requested = False
            started = time.monotonic()
            deadline = started + seconds
            next_check = started
            while time.monotonic() < deadline:
                if not app.running():
                    status = app.proc.returncode
                    if not close_requested or status != 0:
                        raise StormFailure(f"{target}: the program ended with status {status} "
                                           f"{'after' if close_requested else 'without'} a close request; log:\n"
                                           f"{app.output()[-2000:]}")
                    restarts += 1
                    app = programs.launch()
                    close_requested = False
                try:
                    close_requested |= one_event(rng, app, root, counts, target)
                except HarnessError:
                    # Its window may go while it is ending after a close request; anything else fails.
                    if close_requested:
                        try:
                            app.proc.wait(HANG_LIMIT)
                        except subprocess.TimeoutExpired:
                            pass
                    if app.running():
                        raise
                    continue  # judged at the top of the loop
                if time.monotonic() >= next_check:
                    next_check = time.monotonic() + WINDOW_CHECK_PERIOD
                    try:
                        checked_windows(session, root, app, wm, target, "appeared")
                    except HarnessError:
                        if app.running():
                            raise
            elapsed = time.monotonic() - started
            if not app.running():  # a close honoured by the very last event
                if app.proc.returncode != 0:
                    raise StormFailure(f"{target}: ended with status {app.proc.returncode} after a close request")
                app = programs.launch()
                close_requested = False
            checked_windows(session, root, app, wm, target, "at the end of the storm")
            try:
                app.key("Escape")
                app.request_close()
            except HarnessError:
                # A close asked for while a run was going is carried out when an Esc ends the run
                # (this one, or the storm's last event), so the window may be gone already; without
                # such a request it must still be there.
                if not close_requested:
                    raise
            took = wait_gone(app.program_pid, HANG_LIMIT)
            if took is None:
                raise StormFailure(f"{target}: still running {HANG_LIMIT:g} s after Esc and a close "
                                   f"request; log:\n{app.output()[-2000:]}")
            try:  # the status, from the wrapper (wine-run.sh passes on the .exe's)
                status = app.proc.wait(HANG_LIMIT)
            except subprocess.TimeoutExpired:
                raise StormFailure(f"{target}: the program ended but its wrapper still runs after "
                                   f"{HANG_LIMIT:g} s")
            if status != 0:
                raise StormFailure(f"{target}: ended with status {status}; log:\n{app.output()[-2000:]}")
        finally:
            session.close()
    events = sum(counts.values())
    detail = ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))
    print(f"{target}: {events} events in {elapsed:.1f} s, {events / elapsed:.1f} a second ({detail}); "
          f"{restarts} restarts after close requests")
    print(f"{target}: ended {took:.2f} s after the final Esc and close request, status 0", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--target", choices=["linux", "windows", "both"], default="both")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--linux-binary", type=Path)
    parser.add_argument("--windows-binary", type=Path)
    parser.add_argument("--window-manager",
                        choices=["openbox", "xfwm4", "icewm"],
                        help="run the storm under this window manager instead of none")
    parser.add_argument("--wineprefix", type=Path, default=BUILD_PREFIX,
                        help="the build's Wine prefix, copied for the storm (made on first use)")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2**32)
    print(f"storm seed {seed} (replay with --seed {seed})", flush=True)
    targets = ["linux", "windows"] if args.target == "both" else [args.target]
    failed = False
    for target in targets:
        binary = getattr(args, f"{target}_binary") or default_binary(target)
        if not binary.exists():
            print(f"{target}: {binary} not built", file=sys.stderr)
            failed = True
            continue
        try:
            storm(target, binary, args.seconds, seed, args.wineprefix.resolve(), args.window_manager)
        except (StormFailure, HarnessError) as error:
            print(f"FAIL seed {seed}: {error}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
