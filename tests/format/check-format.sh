#!/usr/bin/env bash
# Fails, naming the files, when any tracked C or C++ source differs from what .clang-format makes.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run -Werror "${files[@]}"
