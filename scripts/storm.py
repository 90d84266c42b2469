#!/usr/bin/env python3
"""Hostile input against the real program: a seeded storm of clicks, keys, focus changes and close
requests on a private X server, then Esc and a close request, which must end it quickly and cleanly.

    scripts/storm.py [--target linux|windows|both] [--seconds 60] [--seed N]
                     [--linux-binary build/linux/quorvel] [--windows-binary build/windows/quorvel.exe]

The seed is printed first; the same seed replays the same storm (timing aside). A close request is
honoured once no animation runs, so the program may end during the storm: that is correct only
after a close request and with status 0, and it is then started again. Fails (exit 1) on a crash,
a non-zero status, an exit nobody asked for, a second window (an error box) or a program that does
not end within 2 s of the final Esc and close request.
"""
import argparse
import random
import string
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "x11"))
from harness import HarnessError, Session  # noqa: E402

# Client coordinates of the controls (the window's design at 96 pixels per inch).
START = (299, 20)
ZOOMER = (279, 72)
STRETCH = (279, 112)
CLIENT = (343, 259)
KEYS = ["Escape", "space", "Tab", "shift+Tab", "Return"] + list(string.ascii_lowercase)


class StormFailure(Exception):
    pass


def default_binary(target):
    for candidate in {"linux": ["build/linux/quorvel"],
                      "windows": ["build/windows/quorvel.exe"]}[target]:
        if (REPO / candidate).exists():
            return REPO / candidate
    return REPO / {"linux": "build/linux/quorvel", "windows": "build/windows/quorvel.exe"}[target]


def launch(session, target, binary):
    if target == "linux":
        app = session.launch([str(binary)])
    else:
        prefix = REPO / "build" / "windows" / "wineprefix"
        app = session.launch([str(REPO / "scripts" / "wine-run.sh"), "--prefix", str(prefix), str(binary)])
        session.add_cleanup(lambda: subprocess.run(["wineserver", "-k"], env={**session.env(), "WINEPREFIX": str(prefix)},
                                                   capture_output=True, timeout=30))
    app.wait_window("Quorvel", timeout=60 if target == "windows" else 30)
    return app


def visible_windows(session, name="Quorvel"):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], env=session.env(),
                       capture_output=True, text=True, timeout=30)
    return [w for w in r.stdout.split() if w]


def one_event(rng, app, counts):
    """Sends one random event; returns True if it was a close request."""
    kind = rng.choices(["start", "box", "click", "key", "letters", "focus", "close"],
                       weights=[12, 14, 10, 30, 6, 12, 2])[0]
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
        if rng.random() < 0.5:
            app.key(rng.choice(["Tab", "shift+Tab"]))
        else:
            app.focus()
    else:
        app.request_close()
        return True
    return False


def storm(target, binary, seconds, seed):
    rng = random.Random(seed)
    counts = {}
    restarts = 0
    with Session() as session:
        app = launch(session, target, binary)
        close_requested = False
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not app.running():
                status = app.proc.returncode
                if not close_requested or status != 0:
                    raise StormFailure(f"{target}: the program ended with status {status} "
                                       f"{'after' if close_requested else 'without'} a close request; log:\n"
                                       f"{app.output()[-2000:]}")
                restarts += 1
                app = launch(session, target, binary)
                close_requested = False
            try:
                close_requested |= one_event(rng, app, counts)
            except HarnessError:
                if app.running():
                    raise
                continue  # it ended between two events; judged at the top of the loop
            if sum(counts.values()) % 50 == 0:
                windows = visible_windows(session)
                if len(windows) > 1:
                    raise StormFailure(f"{target}: {len(windows)} windows named Quorvel: an error box?")
        if app.running():
            app.key("Escape")
            app.request_close()
            started = time.monotonic()
            try:
                status = app.proc.wait(2)
            except subprocess.TimeoutExpired:
                raise StormFailure(f"{target}: still running 2 s after Esc and a close request")
            if status != 0:
                raise StormFailure(f"{target}: ended with status {status}; log:\n{app.output()[-2000:]}")
            print(f"{target}: ended {time.monotonic() - started:.2f} s after Esc and close, status 0")
    events = sum(counts.values())
    detail = ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))
    print(f"{target}: {events} events in {seconds} s ({detail}); {restarts} restarts after close requests")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--target", choices=["linux", "windows", "both"], default="both")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--linux-binary", type=Path)
    parser.add_argument("--windows-binary", type=Path)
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
            storm(target, binary, args.seconds, seed)
        except (StormFailure, HarnessError) as error:
            print(f"FAIL seed {seed}: {error}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
