#!/usr/bin/env python3
"""The web page's cost, measured in headless Chromium: download, start-up, pacing and CPU.

Serves build/web on 127.0.0.1 and opens it in a fresh headless Chromium (tests/harness/browser.py):
  download   bytes of the page's files (index.html and every file its service worker keeps), and
             what gzip makes of them; and the bytes a server sends for a first visit (the service
             worker's fetches included) and for a repeat visit, through the plain file server of
             the tests and through scripts/serve-web.py (gzip, revalidation)
  start-up   navigation to the form shown with the focus on START, and navigation to the first
             frame on the canvas when START is pressed the moment the form shows (both on the
             page's own clock, performance.now(), which starts at navigation)
  pacing     median and 99th percentile of the period between frames reaching the canvas, as the
             page records them, over the seconds of animation asked for
  CPU        utime + stime of every Chromium process over those seconds, as a share of one core,
             and of the renderer alone (the process running the page; compositing is elsewhere);
             beside the same of the floor, a page of plain JavaScript that only puts a new 128 x 128
             picture on a canvas shown at twice its size, pixelated, every 25 ms: what any page
             animating that picture costs the browser. The two are loaded in turns, and the ratios
             are of their medians
  scripts/python.sh scripts/measure-web.py [--build build/web] [--seconds 10] [--runs 5]
Needs the web preset built (cmake --preset web && cmake --build --preset web). Wall-clock figures:
run it on a quiet machine.
"""

import argparse
import gzip
import http.server
import importlib.util
import os
import re
import shutil
import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

from harness.browser import Browser, FileServer

REPO = Path(__file__).resolve().parents[1]

TICKS = os.sysconf("SC_CLK_TCK")
CPU_GOAL = 1.1  # the page's CPU against the floor's

# The floor page: its script is a file of its own, as a page whose policy allows no inline script.
FLOOR_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Floor</title>
<style>canvas { width: 256px; height: 256px; image-rendering: pixelated; }</style>
<script src="floor.js" defer></script></head>
<body><canvas width="128" height="128"></canvas></body></html>
"""
# 64 pictures of a checkerboard, each moved on by a pixel, made before the first is shown: each
# time, only the next picture is put on the canvas.
FLOOR_SCRIPT = """'use strict';
const context = document.querySelector('canvas').getContext('2d');
const pictures = [];
for (let n = 0; n < 64; ++n) {
  const picture = context.createImageData(128, 128);
  for (let y = 0; y < 128; ++y)
    for (let x = 0; x < 128; ++x) {
      const i = 4 * (128 * y + x);
      const v = ((x + n) >> 4 ^ y >> 4) & 1 ? 0 : 255;
      picture.data[i] = picture.data[i + 1] = picture.data[i + 2] = v;
      picture.data[i + 3] = 255;
    }
  pictures.push(picture);
}
window.floorPaints = 0;
setInterval(() => {
  context.putImageData(pictures[window.floorPaints % 64], 0, 0);
  ++window.floorPaints;
}, 25);
"""

# Presses START the moment the form shows, before the page's first idle wait.
PRESS_AT_ONCE = """new MutationObserver((_, observer) => {
  const form = document.querySelector('.quorvel-form:not([hidden])');
  if (!form) return;
  observer.disconnect();
  window.quorvelShownAt = performance.now();
  form.querySelector('[data-control=Button1]').click();
}).observe(document, {subtree: true, childList: true, attributes: true});"""


def session_cpu(session: int, renderer_only: bool = False) -> float:
    """CPU seconds of every process in the session (the browser and all its children), or only of
    its renderers, the processes that run the page's script and WebAssembly."""
    total = 0.0
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if renderer_only:
            try:
                if b"--type=renderer" not in (entry / "cmdline").read_bytes():
                    continue
            except OSError:
                continue
        if int(fields[3]) == session:
            total += (int(fields[11]) + int(fields[12])) / TICKS
    return total


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


class Counted:
    """A file for writing that counts what goes through it."""

    def __init__(self, file, counter):
        self.file, self.counter = file, counter

    def write(self, data):
        self.counter[0] += len(data)
        return self.file.write(data)

    def __getattr__(self, name):
        return getattr(self.file, name)


def counting_server(handler_class, **options):
    """A ThreadingHTTPServer on a free port of 127.0.0.1 that counts the bytes it sends."""
    counter = [0]

    class Handler(handler_class):
        def setup(self):
            super().setup()
            self.wfile = Counted(self.wfile, counter)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), lambda *a, **k: Handler(*a, **options, **k))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1], counter


def visits(build: Path, how: str) -> dict:
    """Bytes sent for a first visit (until the service worker keeps every file) and for a repeat
    visit, and the time to the first frame with START pressed as the form shows, for each."""
    if how == "plain":
        from harness import browser
        server, url, sent = counting_server(browser._QuietHandler, directory=str(build))
    else:
        server_script = REPO / "scripts" / "serve-web.py"
        module_spec = importlib.util.spec_from_file_location("serve_web", server_script)
        serve_web = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(serve_web)
        serve_web.Handler.folder = build
        server, url, sent = counting_server(serve_web.Handler)
    out = {}
    try:
        with Browser(scale=1) as b:
            b.call("Page.addScriptToEvaluateOnNewDocument", source=PRESS_AT_ONCE)
            for visit in ("first", "repeat"):
                before = sent[0]
                b.open(url)
                b.wait_for("Module.quorvelPage && Module.quorvelPage.paintCount > 0", 30, "the first frame")
                first = b.evaluate("Module.quorvelPage.paints[0]")
                b.wait_for("!!navigator.serviceWorker.controller", 30, "the service worker")
                while not b.evaluate("caches.keys().then(k => k.length === 1)", awaitPromise=True):
                    time.sleep(0.1)
                time.sleep(1)
                out[visit] = (sent[0] - before, first)
    finally:
        server.shutdown()
        server.server_close()
    return out


def animating_cpu(b: Browser, seconds: int) -> dict:
    """The share of one core that all of the browser, and its renderers alone, take over the
    seconds given, from a second after now."""
    time.sleep(1)
    pid = b.process.pid
    before, renderer_before, start = session_cpu(pid), session_cpu(pid, True), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    return {"cpu": (session_cpu(pid) - before) / elapsed,
            "renderer": (session_cpu(pid, True) - renderer_before) / elapsed}


def measure(build: Path, seconds: int) -> dict:
    server = FileServer(build)
    try:
        with Browser(scale=1) as b:
            b.call("Page.addScriptToEvaluateOnNewDocument", source=PRESS_AT_ONCE)
            b.call("Network.enable")
            b.open(server.url)
            b.wait_for("Module.quorvelPage && Module.quorvelPage.paintCount > 0", 30, "the first frame")
            shown = b.evaluate("window.quorvelShownAt")
            first = b.evaluate("Module.quorvelPage.paints[0]")
            sizes = {}
            for e in b.events:
                if e["method"] == "Network.loadingFinished":
                    sizes[e["params"]["requestId"]] = e["params"]["encodedDataLength"]
            count = b.evaluate("Module.quorvelPage.paintCount")
            cost = animating_cpu(b, seconds)
            periods = b.evaluate(f"(() => {{ const p = Module.quorvelPage.paints.slice(-(Module.quorvelPage.paintCount - {count}));"
                                 " return p.slice(1).map((t, i) => t - p[i]); })()")
    finally:
        server.close()
    return {"shown": shown, "first": first, "wire": sum(sizes.values()), "periods": periods, **cost}


def measure_floor(folder: Path, seconds: int) -> dict:
    server = FileServer(folder)
    try:
        with Browser(scale=1) as b:
            b.open(server.url)
            b.wait_for("window.floorPaints > 0", 30, "the floor page's first picture")
            return animating_cpu(b, seconds)
    finally:
        server.close()


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=str(REPO / "build" / "web"))
    ap.add_argument("--seconds", type=int, default=10)
    ap.add_argument("--runs", type=int, default=5, help="page loads of each; start-up figures are their medians")
    args = ap.parse_args()
    build = Path(args.build)
    worker = build / "quorvel-sw.js"
    names = re.findall(r"'([^']+)'", re.search(r"const FILES = \[(.*)\]", worker.read_text()).group(1)) \
        if worker.exists() else []
    files = [build / ("index.html" if n == "./" else n) for n in names] + [worker]
    if not names or not all(f.exists() for f in files):
        print(f"{build} has no page: cmake --preset web && cmake --build --preset web", file=sys.stderr)
        return 2
    raw = sum(f.stat().st_size for f in files)
    packed = sum(len(gzip.compress(f.read_bytes(), 9)) for f in files)
    floor_folder = Path(tempfile.mkdtemp(prefix="quorvel-floor-"))
    try:
        (floor_folder / "index.html").write_text(FLOOR_PAGE)
        (floor_folder / "floor.js").write_text(FLOOR_SCRIPT)
        runs, floors = [], []
        for _ in range(args.runs):
            runs.append(measure(build, args.seconds))
            floors.append(measure_floor(floor_folder, args.seconds))
    finally:
        shutil.rmtree(floor_folder, ignore_errors=True)
    periods = [p for r in runs for p in r["periods"]]
    print(f"download: {raw} bytes in {len(files)} files ({', '.join(f'{f.name} {f.stat().st_size}' for f in files)}); "
          f"{packed} bytes gzipped; on the wire here {runs[0]['wire']} bytes")
    for how in ("plain", "serve-web.py"):
        v = visits(build, how)
        print(f"sent by the {how} server: first visit {v['first'][0]} bytes (first frame at {v['first'][1]:.0f} ms), "
              f"repeat visit {v['repeat'][0]} bytes (first frame at {v['repeat'][1]:.0f} ms)")
    print(f"navigation to the form shown: {statistics.median(r['shown'] for r in runs):.0f} ms; "
          f"to the first frame with START pressed then: {statistics.median(r['first'] for r in runs):.0f} ms "
          f"(medians of {len(runs)} loads)")
    print(f"frame period over {len(periods)} frames: median {statistics.median(periods):.2f} ms, "
          f"p99 {percentile(periods, 99):.2f} ms")
    cpu = {what: (statistics.median(r[what] for r in runs), statistics.median(f[what] for f in floors))
           for what in ("renderer", "cpu")}
    print(f"CPU while animating, % of one core (medians of {len(runs)} loads each, in turns; every load):")
    for what, label in (("renderer", "the page's renderer"), ("cpu", "all Chromium processes")):
        page, floor = cpu[what]
        ratio = page / floor if floor else float("inf")
        print(f"  {label}: page {100 * page:.1f} %, floor {100 * floor:.1f} %, {ratio:.2f}x the floor "
              f"(goal <= {CPU_GOAL}x: {'met' if ratio <= CPU_GOAL else 'MISSED'})   "
              f"({' '.join(f'{100 * r[what]:.1f}' for r in runs)} | {' '.join(f'{100 * f[what]:.1f}' for f in floors)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
