#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1, as a static host that cares would.

    scripts/serve-web.py [--port PORT] [FOLDER]      (default: build/web, a free port)

Every answer says Cache-Control: no-cache, so the browser keeps the files but asks each time
whether they changed; unchanged ones cost a 304 of a few hundred bytes (ETag and Last-Modified).
Text and WebAssembly go gzipped to browsers that take it. The headers a page cannot set itself
forbid framing by other sites (frame-ancestors) and content sniffing. Standard library only.
"""

import argparse
import email.utils
import gzip
import hashlib
import http.server
import os
import shutil
import subprocess
import sys
from pathlib import Path

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".wasm": "application/wasm",
         ".webmanifest": "application/manifest+json", ".png": "image/png"}
COMPRESSED = {".html", ".js", ".css", ".wasm", ".webmanifest"}


class Handler(http.server.BaseHTTPRequestHandler):
    # Browsers revalidate by ETag only what came by HTTP/1.1; and connections stay open.
    protocol_version = "HTTP/1.1"
    folder: Path = Path("build/web")
    # (path, size, mtime) to (body, gzipped body, ETag, mtime)
    made: dict = {}

    def log_message(self, *args) -> None:
        pass

    def body(self, path: Path):
        st = path.stat()
        key = (path, st.st_size, st.st_mtime_ns)
        if key not in self.made:
            data = path.read_bytes()
            packed = gzip.compress(data, 9, mtime=0) if path.suffix in COMPRESSED else None
            self.made[key] = (data, packed, '"%s"' % hashlib.sha256(data).hexdigest()[:32], st.st_mtime)
        return self.made[key]

    def do_HEAD(self) -> None:
        self.answer(send_body=False)

    def do_GET(self) -> None:
        self.answer(send_body=True)

    def answer(self, send_body: bool) -> None:
        name = self.path.split("?", 1)[0].split("#", 1)[0]
        if name.endswith("/"):
            name += "index.html"
        path = (self.folder / name.lstrip("/")).resolve()
        if self.folder.resolve() not in path.parents or not path.is_file() or path.suffix not in TYPES:
            self.send_error(404)
            return
        data, packed, etag, mtime = self.body(path)
        gzipped = packed is not None and "gzip" in self.headers.get("Accept-Encoding", "")
        if gzipped:
            data = packed
        tag = etag[:-1] + ('-gz"' if gzipped else '"')
        if self.unchanged(tag, mtime):
            self.send_response(304)
            self.headers_common(tag, mtime)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES[path.suffix])
        self.send_header("Content-Length", str(len(data)))
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        self.headers_common(tag, mtime)
        self.end_headers()
        if send_body:
            self.wfile.write(data)

    def unchanged(self, tag: str, mtime: float) -> bool:
        """The browser's copy is this file: its ETag, or else a date no older than the file's."""
        if "If-None-Match" in self.headers:
            return tag in [t.strip() for t in self.headers["If-None-Match"].split(",")]
        try:
            since = email.utils.parsedate_to_datetime(self.headers.get("If-Modified-Since", ""))
        except (TypeError, ValueError):
            return False
        return since is not None and since.timestamp() >= int(mtime)

    def headers_common(self, tag: str, mtime: float) -> None:
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(mtime, usegmt=True))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Security-Policy", "frame-ancestors 'self'")
        self.send_header("X-Frame-Options", "SAMEORIGIN")
        self.send_header("X-Content-Type-Options", "nosniff")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("folder", nargs="?", default="build/web")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--open", action="store_true", help="open the page in the desktop's browser")
    args = ap.parse_args()
    Handler.folder = Path(args.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    print(f"Quorvel is served at {url}  (Ctrl+C stops the server)", flush=True)
    if args.open and (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")) and shutil.which("xdg-open"):
        subprocess.Popen(["xdg-open", url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
