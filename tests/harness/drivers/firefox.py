"""The page in headless Firefox (ESR), driven over WebDriver BiDi, which Firefox speaks itself
(--remote-debugging-port; Debian has no geckodriver); what a screen reader finds, from Firefox's
accessibility engine through BiDi's accessibility locator.

QUORVEL_FIREFOX names the browser (default: firefox-esr on PATH).
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
from base64 import b64decode
from pathlib import Path

import websocket

from harness.browser import end_group
from harness.drivers import webdriver_input
from harness.drivers.on_page import OnPage
from harness.frames import HarnessError, Screenshot

# Nothing of Firefox's own reaching out: the remote agent's recommended settings cover most, these
# the rest it would try at start-up with no network here.
SETTINGS = {"app.normandy.enabled": False, "browser.shell.checkDefaultBrowser": False,
            "datareporting.policy.dataSubmissionEnabled": False, "messaging-system.rsexperimentloader.enabled": False,
            "services.settings.server": "http://127.0.0.1:9/"}


def plain(value):
    """A BiDi remote value as Python's."""
    kind = value.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "number", "boolean"):
        return value["value"]
    if kind == "array":
        return [plain(v) for v in value["value"]]
    if kind == "object":
        return {k if isinstance(k, str) else plain(k): plain(v) for k, v in value["value"]}
    return value  # a node or another reference: as BiDi gave it


class Firefox(OnPage):
    name = "firefox"

    def open_browser(self):
        self.profile = Path(tempfile.mkdtemp(prefix="quorvel-firefox-"))
        (self.profile / "user.js").write_text(
            "".join(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in SETTINGS.items()))
        firefox = os.environ.get("QUORVEL_FIREFOX") or shutil.which("firefox-esr") or "firefox-esr"
        self.log = self.profile / "firefox.log"
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [firefox, "--headless", "--no-remote", "--profile", str(self.profile), "--remote-debugging-port=0",
                 "about:blank"], stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                start_new_session=True, env=dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1"))
        deadline = time.monotonic() + 60
        while not (m := re.search(r"WebDriver BiDi listening on (ws://\S+)", self.log.read_text(errors="replace"))):
            if self.process.poll() is not None:
                raise HarnessError(f"Firefox itself ended ({self.process.returncode}) before it listened: "
                                   + self.log.read_text(errors="replace")[-2000:])
            if time.monotonic() > deadline:
                raise HarnessError("Firefox never listened for WebDriver BiDi: " + self.log.read_text(errors="replace")[-2000:])
            time.sleep(0.1)
        self.ws = websocket.create_connection(m.group(1) + "/session", timeout=60, suppress_origin=True)
        self.next_id = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("browsingContext.setViewport", context=self.context, viewport={"width": 800, "height": 600})

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            try:
                message = json.loads(self.ws.recv())
            except (websocket.WebSocketException, OSError) as e:
                ended = self.process.poll()
                raise HarnessError(f"{method}: the connection to Firefox broke ({e})"
                                   + (f"; Firefox itself ended ({ended})" if ended is not None else ""))
            if message.get("id") == wanted:
                if message.get("type") == "error":
                    raise HarnessError(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def script(self, expression, **how):
        r = self.call("script.evaluate", expression=expression, target={"context": self.context},
                      awaitPromise=False, **how)
        if r.get("type") == "exception":
            raise HarnessError(f"{expression}: {r['exceptionDetails'].get('text')}")
        return r["result"]

    def evaluate(self, expression):
        return plain(self.script(expression))

    def shoot(self, rect):
        x, y, w, h = rect
        r = self.call("browsingContext.captureScreenshot", context=self.context,
                      clip={"type": "box", "x": x, "y": y, "width": w, "height": h})
        return Screenshot.from_png(b64decode(r["data"]))

    def click_at(self, x, y, times):
        self.call("input.performActions", context=self.context, actions=[webdriver_input.clicks(x, y, times)])

    def press(self, keys):
        self.call("input.performActions", context=self.context, actions=[webdriver_input.keys(keys)])

    def dismiss_error(self):
        # Keys from BiDi reach the page's handlers, but headless Firefox ESR 153 carries out no
        # default action of theirs: Enter and Space on a focused button click nothing. So OK is
        # clicked, as a user may dismiss the box too.
        x, y, w, h = self.evaluate("(() => { const r = document.querySelector('dialog.quorvel-error button')"
                                   ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        self.click_at(x + w / 2, y + h / 2, 1)

    def accessible(self, selectors):
        """Each element's role is the one whose accessibility locator finds it, and its name the one
        the locator, asked with that role and name, finds it by: Firefox's engine decides both; the
        page's markup only offers the name to ask about."""
        def locate(**value):
            return {n.get("sharedId") for n in self.call("browsingContext.locateNodes", context=self.context,
                                                        locator={"type": "accessibility", "value": value})["nodes"]}

        found = []
        for selector in selectors:
            node = self.script(f"document.querySelector({selector!r})", serializationOptions={"maxDomDepth": 0})
            shared = node.get("sharedId")
            if not shared:
                raise HarnessError(f"no {selector} in the page")
            offered = self.evaluate(
                f"(() => {{ const e = document.querySelector({selector!r});"
                " const by = e.getAttribute('aria-labelledby');"
                " return e.getAttribute('aria-label') || (by && document.getElementById(by).textContent)"
                " || (e.labels && e.labels[0] ? e.labels[0].textContent : e.textContent); })()") or ""
            role = next((r for r in ("group", "img", "image", "button", "checkbox") if shared in locate(role=r)), "")
            name = offered if role and shared in locate(role=role, name=offered) else ""
            found.append((role, name))
        return found

    def quit(self):
        if getattr(self, "process", None):
            end_group(self.process)
        if getattr(self, "profile", None):
            shutil.rmtree(self.profile, ignore_errors=True)
