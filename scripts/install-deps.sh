#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages a purpose needs, and nothing when they are all there.
#   install-deps.sh run    what building and starting the program on Linux needs
#   install-deps.sh test   what building every preset and running every test needs
set -euo pipefail

run_packages=(cmake g++ make)
test_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
