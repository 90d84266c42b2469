"""The page in a real browser: headless Chromium driven over the DevTools protocol.

Python 3 with python3-websocket (Debian's package); Debian's chromium. The built page (index.html,
quorvel.js, quorvel.wasm) is served from its folder by a file server of the standard library on a
free port of 127.0.0.1; the browser gets a fresh profile in a temporary folder and is ended, with
its whole process group, when the session closes.

    with Browser(scale=2) as b:                # device-pixel ratio 2
        b.open(serve("build/web"))
        b.click(299, 20)                       # CSS pixels inside the form's client area
        b.key("Escape")
        shot = b.screenshot(b.client_rect())    # device pixels, as a harness Screenshot

QUORVEL_CHROMIUM names the browser (default: chromium on PATH).
"""

import atexit
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request
from base64 import b64decode
from pathlib import Path
from typing import Any, Dict, List, Optional, Tuple

import websocket

from harness.frames import HANG_LIMIT, HarnessError, Screenshot


def end_group(process: subprocess.Popen) -> None:
    """Ends a browser started in a process group of its own, with all it started: TERM, then KILL."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(10)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args) -> None:
        pass


class FileServer:
    """Serves a folder on 127.0.0.1 and a free port (or the port given: the same origin as a
    server closed before), in a thread, until closed."""

    def __init__(self, folder: Path, port: int = 0):
        handler = lambda *a, **k: _QuietHandler(*a, directory=str(folder), **k)  # noqa: E731
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self) -> None:
        self.httpd.shutdown()
        self.httpd.server_close()


# Keys as the protocol's Input.dispatchKeyEvent wants them: key, code, Windows key code, text.
KEYS = {
    "Escape": ("Escape", "Escape", 27, ""),
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Tab": ("Tab", "Tab", 9, ""),
    "Space": (" ", "Space", 32, " "),
    "Backspace": ("Backspace", "Backspace", 8, ""),
    "Delete": ("Delete", "Delete", 46, ""),
}


class Browser:
    """One headless Chromium with one page, at a given device-pixel ratio; with phone=True as a
    phone's browser: a mobile viewport (the page's viewport meta applies) and touch input."""

    def __init__(self, scale: float = 1, width: int = 800, height: int = 600, phone: bool = False):
        self.scale, self.width, self.height, self.phone = scale, width, height, phone
        self.events: List[Dict[str, Any]] = []
        self._next_id = 0
        self.profile = Path(tempfile.mkdtemp(prefix="quorvel-chromium-"))
        self.process: Optional[subprocess.Popen] = None
        self.ws = None

    def __enter__(self) -> "Browser":
        self.start()
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def start(self) -> None:
        chromium = os.environ.get("QUORVEL_CHROMIUM") or shutil.which("chromium") or "chromium"
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", "--disable-extensions", "--mute-audio",
                f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
                f"--window-size={self.width},{self.height}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root inside its sandbox
        log = open(self.profile / "chromium.log", "wb")
        self.process = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        atexit.register(self.close)
        port_file = self.profile / "DevToolsActivePort"
        deadline = time.monotonic() + HANG_LIMIT
        while not (port_file.exists() and port_file.read_text().count("\n") >= 1):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise HarnessError("Chromium did not start: " + (self.profile / "chromium.log").read_text(errors="replace")[-2000:])
            time.sleep(0.05)
        port = int(port_file.read_text().split("\n")[0])
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30, suppress_origin=True)
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                  deviceScaleFactor=self.scale, mobile=self.phone)
        if self.phone:
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            self.call("Emulation.setEmitTouchEventsForMouse", enabled=True, configuration="mobile")

    def close(self) -> None:
        if self.ws:
            try:
                self.ws.close()
            except Exception:
                pass
        if self.process:
            end_group(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)

    # ---- The protocol
    def call(self, method: str, **params) -> Dict[str, Any]:
        self._next_id += 1
        wanted = self._next_id
        self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            try:
                message = json.loads(self.ws.recv())
            except (websocket.WebSocketException, OSError) as e:
                # Chromium's own crash, told apart from the page's failure.
                ended = self.process.poll() if self.process else None
                raise HarnessError(f"{method}: the connection to Chromium broke ({e})"
                                   + (f"; Chromium itself ended ({ended})" if ended is not None else ""))
            if message.get("id") == wanted:
                if "error" in message:
                    raise HarnessError(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression: str, awaitPromise: bool = False) -> Any:
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=awaitPromise)
        if "exceptionDetails" in r:
            raise HarnessError(f"{expression}: {r['exceptionDetails'].get('exception', {}).get('description')}")
        return r["result"].get("value")

    def wait_for(self, expression: str, timeout: float = HANG_LIMIT, what: str = "") -> Any:
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what or expression}")
            time.sleep(0.02)

    # ---- The page
    def open(self, url: str) -> None:
        self.events.clear()
        self.call("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete'", 30, "the page to load")

    def client_rect(self) -> Tuple[float, float, float, float]:
        """The form's client area in CSS pixels of the viewport: x, y, width, height."""
        r = self.wait_for("(() => { const c = document.querySelector('.quorvel-form:not([hidden]) .quorvel-client');"
                          " if (!c) return null; const r = c.getBoundingClientRect();"
                          " return [r.x, r.y, r.width, r.height]; })()", 30, "the form to show")
        return tuple(r)

    def screenshot(self, rect: Tuple[float, float, float, float]) -> Screenshot:
        """The viewport's pixels inside rect (CSS pixels), at device resolution."""
        x, y, w, h = rect
        r = self.call("Page.captureScreenshot", format="png",
                      clip={"x": x, "y": y, "width": w, "height": h, "scale": 1})
        return Screenshot.from_png(b64decode(r["data"]))

    def click(self, x: float, y: float) -> None:
        """A left click at (x, y), CSS pixels in the form's client area."""
        cx, cy, _, _ = self.client_rect()
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=cx + x, y=cy + y, button="left", clickCount=1)

    def rect(self, selector: str) -> Tuple[float, float, float, float]:
        """An element's box in CSS pixels of the viewport: x, y, width, height."""
        r = self.wait_for(f"(() => {{ const e = document.querySelector({selector!r}); if (!e) return null;"
                          " const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()",
                          30, selector)
        return tuple(r)

    def click_on(self, selector: str) -> None:
        """A left click in the middle of the element, as a mouse gives it."""
        x, y, w, h = self.rect(selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x + w / 2, y=y + h / 2, button="left", clickCount=1)

    def tap(self, x: float, y: float) -> None:
        """A tap of one finger at (x, y), CSS pixels of the viewport."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def tap_on(self, selector: str) -> None:
        x, y, w, h = self.rect(selector)
        self.tap(x + w / 2, y + h / 2)

    def key(self, name: str, shift: bool = False) -> None:
        key, code, vk, text = KEYS[name] if name in KEYS else (
            name, ("Digit" if name.isdigit() else "Key") + name.upper(), ord(name.upper()), name)
        common = dict(key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk, modifiers=8 if shift else 0)
        self.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", text=text, **common)
        self.call("Input.dispatchKeyEvent", type="keyUp", **common)

    def paints(self) -> int:
        return self.evaluate("Module.quorvelPage ? Module.quorvelPage.paintCount : 0")
