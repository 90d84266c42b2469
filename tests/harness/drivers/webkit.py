"""The page in WebKitGTK's MiniBrowser on a private Xvfb, driven through WebKitWebDriver (package
webkit2gtk-driver), WebDriver's HTTP protocol; what a screen reader finds, from WebKit's
accessibility engine (WebDriver's computed role and label).

QUORVEL_WEBKIT_DRIVER names the WebDriver server (default: WebKitWebDriver on PATH).
"""

import json
import os
import shutil
import socket
import sys
import time
import urllib.error
import urllib.request
from base64 import b64decode

from harness.drivers import webdriver_input
from harness.drivers.on_page import OnPage
from harness.frames import FrameMatch, HarnessError, Screenshot
from harness.x11 import Session

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# Resolves once the page has been rendered anew: the second animation frame callback runs after
# the rendering update that followed the first.
RENDERED = ("const done = arguments[arguments.length - 1];"
            " requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit(OnPage):
    name = "webkit"

    def open_browser(self):
        # MiniBrowser is a GTK program: it gets an X server of its own.
        self.session = Session()
        self.session.start()
        driver = os.environ.get("QUORVEL_WEBKIT_DRIVER") or shutil.which("WebKitWebDriver") or "WebKitWebDriver"
        port = free_port()
        self.driver = self.session.launch([driver, f"--port={port}"])
        self.url = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + 30
        while True:
            try:
                self.request("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if not self.driver.running():
                    raise HarnessError(f"WebKitWebDriver itself ended: {self.driver.output()[-2000:]}")
                if time.monotonic() > deadline:
                    raise HarnessError(f"WebKitWebDriver never answered: {self.driver.output()[-2000:]}")
                time.sleep(0.1)
        self.sid = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {}}})["sessionId"]
        self.command("POST", "/window/rect", {"width": 800, "height": 600})

    def request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=60) as r:
                return json.loads(r.read())["value"]
        except urllib.error.HTTPError as e:
            said = json.loads(e.read() or b"{}").get("value", {})
            raise HarnessError(f"{method} {path}: {said.get('error')}: {said.get('message')}")

    def command(self, method, path, body=None):
        if not self.driver.running():
            raise HarnessError(f"WebKitWebDriver itself ended: {self.driver.output()[-2000:]}")
        return self.request(method, f"/session/{self.sid}{path}", (body or {}) if method == "POST" else None)

    def navigate(self, url):
        self.command("POST", "/url", {"url": url})

    def evaluate(self, expression):
        return self.command("POST", "/execute/sync", {"script": f"return ({expression});", "args": []})

    def shoot(self, rect):
        # WebKitGTK's snapshot is of the tiles it painted last, which on a loaded machine can lag
        # the canvas by a dozen frames; a rendering update waited for first brings them to now.
        self.command("POST", "/execute/async", {"script": RENDERED, "args": []})
        shot = Screenshot.from_png(b64decode(self.command("GET", "/screenshot")))
        x, y, w, h = (round(v * self.scale) for v in rect)
        return shot.crop(x, y, w, h)

    def frame(self) -> FrameMatch:
        m = super().frame()
        if not m.ok and m.line.startswith("not plain"):
            # WebKitGTK 2.50's snapshot of the page (Debian 13's) is put together from tiles painted
            # at different moments, so a picture in motion can come back torn along a tile's edge,
            # its two parts each plain blocks of two frames. A second snapshot tells that from a
            # picture drawn wrong, which stays wrong; it is said, not hidden.
            again = super().frame()
            print(f"webkit: a torn snapshot ({m.line}); the next one: {again.line}", file=sys.stderr)
            return again
        return m

    def click_at(self, x, y, times):
        self.command("POST", "/actions", {"actions": [webdriver_input.clicks(x, y, times)]})

    def press(self, keys):
        self.command("POST", "/actions", {"actions": [webdriver_input.keys(keys)]})

    def accessible(self, selectors):
        found = []
        for selector in selectors:
            element = self.command("POST", "/element", {"using": "css selector", "value": selector})[ELEMENT]
            found.append((self.command("GET", f"/element/{element}/computedrole"),
                          self.command("GET", f"/element/{element}/computedlabel")))
        return found

    def quit(self):
        if getattr(self, "sid", None):
            try:
                self.command("DELETE", "")
            except (HarnessError, OSError):
                pass  # the session is ended with its X server below, whatever state it is in
        if getattr(self, "session", None):
            self.session.close()
