#!/bin/sh
# Runs Python 3 with the tests' harness (the package tests/harness) and tools/ on its path, as the
# tests run: the Python commands in scripts/, and a test program of tests/ run by hand.
#   scripts/python.sh scripts/measure-startup.py --runs 21
#   scripts/python.sh tests/storm/storm.py --seed 42
#   QUORVEL_PYTHON=/usr/bin/python3 scripts/python.sh ...   another interpreter (default python3)
root=$(cd "$(dirname "$0")/.." && pwd)
PYTHONPATH="$root/tests:$root/tools${PYTHONPATH:+:$PYTHONPATH}" exec "${QUORVEL_PYTHON:-python3}" "$@"
