#!/usr/bin/env bash
# Builds the web page (preset web: index.html, quorvel.js, quorvel.wasm in build/web), serves it on
# 127.0.0.1 and prints its address; opens it in the desktop's browser when there is a desktop.
#   scripts/start-web.sh [PORT]     (default: a free port)
# Any static file server works as well: the page loads nothing from another site.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web

# Only the page: the browser tests need more packages (scripts/install-deps.sh test), and the
# preset turns them back on for the next plain `cmake --preset web`.
cmake --preset web -DQUORVEL_TESTS=OFF >/dev/null
cmake --build --preset web --target quorvel -j "$(nproc)"

exec python3 - "${1:-0}" <<'PY'
import http.server, os, shutil, subprocess, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory="build/web", **kwargs)

server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
url = "http://127.0.0.1:%d/" % server.server_address[1]
print(f"Quorvel is served at {url}  (Ctrl+C stops the server)", flush=True)
if (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")) and shutil.which("xdg-open"):
    subprocess.Popen(["xdg-open", url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
