"""The page after one visit, on a network that does not answer, answers late, or stalls.

A server that takes connections and never answers, or begins each answer and never ends it, must
not keep the page blank: its worker gives the kept files after a few seconds and the rest of the
load takes them at once. A server whose answers come whole, late or slowly, but within that time,
is still the one whose files the page gets.

    python3 tests/web/network_test.py [-v] [Hanging.test_reload_starts_from_the_kept_page ...]

The same environment as e2e_test.py (CTest sets it).
"""

import http.server
import re
import select
import signal
import socket
import sys
import threading
import time
import unittest
from pathlib import Path

from e2e_test import PAGE_FILES, CopiedPageTest
from harness.form_layout import START
from harness.frames import until

# Time from the reload to the worker's answer of the page, on the page's own clock (its navigation
# entry's responseStart): the worker waits 3 s for the server, then answers from what it kept.
# Whether the page then waited on the server for its other files is told by what the server was
# asked for, not by the time.
ANSWERED_WITHIN = 5.0
# Time from the reload to START's exact frames, where the server holds its answers for the test's
# life: a page that waits on them never shows, so this bound only keeps such a page from hanging
# the test. It is long, as a loaded machine may be slow to start the page after the worker's 3 s.
AT_ONCE_WITHIN = 20.0
# How late a slow server begins each answer, within the worker's 3 s of patience and beyond it;
# and how long a steady one takes to send each file.
LATE, TOO_LATE = 1.2, 4.5
# index.html as the slow server gives it: another page than the one kept.
MARK = "!!document.querySelector('meta[name=quorvel-served]')"


class SilentServer:
    """Takes every connection on the port and never answers, never closes, until closed."""

    def __init__(self, port: int):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(64)
        self.held = []
        self.thread = threading.Thread(target=self._hold, daemon=True)
        self.thread.start()

    def _hold(self) -> None:
        while True:
            try:
                self.held.append(self.listener.accept()[0])
            except OSError:
                return

    @property
    def asked(self) -> list:
        """The paths asked for on the connections held so far, none of them ever answered."""
        paths = []
        for connection in list(self.held):
            try:
                head = connection.recv(4096, socket.MSG_PEEK | socket.MSG_DONTWAIT)
            except BlockingIOError:
                continue
            request = re.match(rb"[A-Z]+ (\S+) HTTP/", head)
            if request:
                paths.append(request.group(1).decode())
        return paths

    def close(self) -> None:
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        self.thread.join(10)
        for connection in self.held:
            connection.close()


def trickled(seconds: float, pieces: int = 10):
    """A body sent steadily, in `pieces` spread over `seconds`."""
    def send(data: bytes, connection: socket.socket, closing: threading.Event) -> bool:
        for i in range(pieces):
            connection.sendall(data[i * len(data) // pieces:(i + 1) * len(data) // pieces])
            if closing.wait(seconds / pieces):
                break
        return False
    return send


def stalled_after(count: int):
    """A body of which the first `count` bytes come, then nothing more: the length the headers gave
    is never reached, and the connection is held until the browser drops it (True) or the server
    closes."""
    def send(data: bytes, connection: socket.socket, closing: threading.Event) -> bool:
        connection.sendall(data[:count])
        while not closing.is_set():
            if select.select([connection], [], [], 0.1)[0] and not connection.recv(1):
                return True
        return False
    return send


class SlowServer:
    """Serves a folder on the port, each answer begun `late` seconds after its request; keeps the
    paths asked for (`answered`, each answered once it is late enough), and those whose answer the
    browser dropped before it was whole. With `body`
    (trickled, stalled_after) each file's body is sent as that says, and always in full:
    conditional requests are ignored, since a 304 has no body to be slow with."""

    def __init__(self, folder: Path, port: int, late: float = 0.0, body=None):
        self.answered, self.dropped = [], []
        self.closing = threading.Event()
        served, dropped, closing = self.answered, self.dropped, self.closing

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(folder), **kwargs)

            def send_head(self):
                # Kept as it is asked for: a browser that gives up on a late answer asked all the same.
                served.append(self.path)
                time.sleep(late)
                if body:
                    del self.headers["If-Modified-Since"]
                return super().send_head()

            def copyfile(self, source, outputfile) -> None:
                try:
                    if body:
                        gone = body(source.read(), self.connection, closing)
                    else:
                        super().copyfile(source, outputfile)
                        gone = False
                except (BrokenPipeError, ConnectionResetError):
                    gone = True
                if gone:
                    dropped.append(self.path)
                    self.close_connection = True

            def log_message(self, *args) -> None:
                pass

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self) -> None:
        self.closing.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class KeptPage(CopiedPageTest):
    """One visit to a copy of the page, until its worker keeps every file; then the server goes."""

    def setUp(self):
        super().setUp()
        b = self.browser
        kept = len(re.search(r"const FILES = \[(.*)\]", (self.folder / "quorvel-sw.js").read_text()).group(1).split(","))
        b.wait_for("!!navigator.serviceWorker.controller", 20, "the worker to take the page")
        deadline = time.monotonic() + 20
        while b.evaluate("caches.keys().then(n => Promise.all(n.map(k => caches.open(k).then(c => c.keys()))))"
                         ".then(r => r.map(keys => keys.length))", awaitPromise=True) != [kept]:
            if time.monotonic() > deadline:
                self.fail("the worker did not keep every file")
            time.sleep(0.1)
        self.port = self.server.port
        self.server.close()

    def reload(self, by: float):
        """The page again, its form shown and START's frames exact, by `by` (time.monotonic())."""
        b = self.browser
        b.events.clear()
        b.call("Page.navigate", url=self.server.url)
        b.wait_for("!!document.querySelector('.quorvel-form:not([hidden]) .quorvel-client') && "
                   "['Image1', 'Button1', 'Zoom1', 'Stretch1'].every(n => document.querySelector(`[data-control=${n}]`))",
                   max(by - time.monotonic(), 0), "the form and its controls to show")
        self.client = b.client_rect()
        self.click(START)
        self.frames.wait(lambda m: m.ok and m.setting == "spin", "a spin frame",
                         timeout=max(by - time.monotonic(), 0.01))
        # The rest of the checks are not timed: that the frames are spin ones and change.
        self.wait_setting("spin")
        b.key("Escape")
        self.assert_still()

    def assert_load_gave_up(self, asked: list, besides=()):
        """The reload reached the server, whose answer of the page did not come in time, and took
        the rest of the kept files without asking: the server was `asked` for the page and none of
        the files it loads (but `besides`, and the worker's own script, which the browser asks for
        past the worker); and the worker answered the page once its patience ran out."""
        self.assertIn("/", asked, "the reload never reached the server")
        files = {"/" + name for name in PAGE_FILES if name != "quorvel-sw.js"} - {"/" + name for name in besides}
        self.assertEqual(set(asked) & files, set(), "the load waited on the server for more than its page")
        answered = self.browser.evaluate("performance.getEntriesByType('navigation')[0].responseStart")
        self.assertLess(answered, ANSWERED_WITHIN * 1000, "the worker answered the page late (ms)")


class Hanging(KeptPage):
    def test_reload_starts_from_the_kept_page(self):
        silent = SilentServer(self.port)
        self.addCleanup(silent.close)
        self.reload(time.monotonic() + AT_ONCE_WITHIN)
        self.assert_load_gave_up(silent.asked)

    def test_reload_starts_from_the_kept_page_when_each_answer_stalls(self):
        # Status, headers and the first bytes at once, then nothing: a link that stalls mid-file.
        stalled = SlowServer(self.folder, self.port, body=stalled_after(64))
        self.addCleanup(stalled.close)
        by = time.monotonic() + AT_ONCE_WITHIN
        self.reload(by)
        self.assert_load_gave_up(stalled.answered)
        # The worker lets go of the stalled answer as the kept page answers, before the form shows.
        # Held, the connection would be dropped only as the browser stops the idle worker, half a
        # minute later.
        until(lambda: "/" in stalled.dropped, "the browser to drop the stalled answer of the page",
              max(by - time.monotonic(), 0.01))


class Slow(KeptPage):
    def mark_new_page(self):
        page = self.folder / "index.html"
        page.write_text(page.read_text().replace("<title>", '<meta name="quorvel-served" content="late">\n<title>', 1))

    def gets_the_servers_files(self, **server):
        self.mark_new_page()
        slow = SlowServer(self.folder, self.port, **server)
        self.addCleanup(slow.close)
        # Each of the chain of files is late: index.html, its scripts, then quorvel.wasm.
        self.reload(time.monotonic() + 30)
        self.assertTrue(self.browser.evaluate(MARK), "the page is the kept one, not the server's")
        for name in ("/", "/quorvel-page.js", "/quorvel.js", "/quorvel.wasm"):
            self.assertIn(name, slow.answered)

    def test_reload_gets_the_servers_files(self):
        self.gets_the_servers_files(late=LATE)

    def test_reload_gets_the_servers_files_sent_steadily_but_slowly(self):
        self.gets_the_servers_files(body=trickled(LATE))

    ICON = "quorvel-256.png"

    def kept_page_and_a_file_not_kept_waits(self, within: float, **server) -> SlowServer:
        b = self.browser
        icon = self.ICON
        b.evaluate(f"caches.keys().then(n => caches.open(n[0])).then(c => c.delete({icon!r}))", awaitPromise=True)
        self.mark_new_page()
        slow = SlowServer(self.folder, self.port, **server)
        self.addCleanup(slow.close)
        self.reload(time.monotonic() + within)
        self.assertFalse(b.evaluate(MARK), "the page waited for the server beyond the worker's patience")
        # The page's load gave up on the server; a file it has no copy of still comes from there.
        size = b.evaluate(f"fetch({icon!r}).then(r => r.ok ? r.arrayBuffer() : null).then(d => d && d.byteLength)",
                          awaitPromise=True)
        self.assertEqual(size, (self.folder / icon).stat().st_size)
        self.assertIn("/" + icon, slow.answered)
        return slow

    def test_too_late_the_kept_page_and_a_file_not_kept_waits(self):
        slow = self.kept_page_and_a_file_not_kept_waits(AT_ONCE_WITHIN, late=TOO_LATE)
        self.assert_load_gave_up(slow.answered, besides=[self.ICON])

    def test_too_slow_the_kept_page_and_a_file_not_kept_waits(self):
        # Each file begun at once but sent too slowly to be whole within the worker's 3 s.
        slow = self.kept_page_and_a_file_not_kept_waits(AT_ONCE_WITHIN, body=trickled(TOO_LATE))
        self.assert_load_gave_up(slow.answered, besides=[self.ICON])


if __name__ == "__main__":
    # A test stopped from outside (CTest's timeout) still ends its browser, on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    unittest.main()
