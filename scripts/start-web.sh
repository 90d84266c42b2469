#!/usr/bin/env bash
# Builds the web page (preset web: index.html and the files it loads, in build/web), serves it on
# 127.0.0.1 (scripts/serve-web.py) and prints its address; opens it in the desktop's browser when
# there is a desktop.
#   scripts/start-web.sh [PORT]     (default: a free port)
# Any static file server works as well: the page loads nothing from another site.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web

# Only the page: the browser tests need more packages (scripts/install-deps.sh test), and the
# preset turns them back on for the next plain `cmake --preset web`.
cmake --preset web -DQUORVEL_TESTS=OFF >/dev/null
cmake --build --preset web --target quorvel quorvel_web_files -j "$(nproc)"

exec python3 scripts/serve-web.py --open --port "${1:-0}" build/web
