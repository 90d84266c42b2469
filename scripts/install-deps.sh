#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages a purpose needs, and nothing when they are all there.
#   install-deps.sh run    what building and starting the program on Linux needs
#   install-deps.sh test   what building every preset and running every test needs
#   install-deps.sh web    what building and serving the web page needs
#   install-deps.sh pictures  what scripts/make-pictures.sh needs
#   install-deps.sh perf  what the measurements behind docs/performance.md need
#   install-deps.sh release  what scripts/release.sh needs (what the tests need)
#   install-deps.sh roots  what tools/debian-root.sh needs to make a fresh root
set -euo pipefail

# tools/debian-root.sh's fresh roots: mmdebstrap makes a minbase root from the archive apt uses.
roots_packages=(mmdebstrap)
run_packages=(cmake g++ make)
# The build draws the program icon with a script of its own (tools/make_icon.py) on Pillow.
run_packages+=(python3 python3-pil)
# The linux preset: Qt 6 Widgets to build against (it brings the OpenGL and Vulkan headers its CMake
# files ask for), the xcb headers for the one X11 property the form writes itself, Qt's X11 and
# Wayland platform plugins to run on, and a face to stand in for Tahoma.
run_packages+=(qt6-base-dev libxcb1-dev qt6-qpa-plugins qt6-wayland fonts-dejavu-core)
# The Wayland client headers for the round trip the program makes at exit on Qt's Wayland
# connection, which Qt before 6.5 (Debian 12's 6.4) tells only through its private headers.
run_packages+=(libwayland-dev qt6-base-private-dev)
test_packages=("${run_packages[@]}" libgtest-dev)
# End-to-end tests on a private X server (tests/harness/x11.py and its helpers in tools/); wmctrl
# sends a task bar's maximise request.
test_packages+=(xvfb xdotool x11-utils imagemagick libx11-dev wmctrl)
# Maximising and the storms under real window managers (xfwm4 reaches its settings over a session
# bus), and the program on Wayland under weston's headless compositor.
test_packages+=(xfwm4 dbus-daemon icewm openbox weston)
# The wlroots desktops, natively on Wayland: sway and Wayfire, and labwc where the release has it
# (Debian 13 on); grim's screenshots and wtype's keys through their wlroots protocols.
test_packages+=(sway wayfire grim wtype)
. /etc/os-release 2>/dev/null || true
[ "${VERSION_CODENAME:-}" = bookworm ] || test_packages+=(labwc)
# The cross builds for other Linux architectures (linux-arm64, linux-armhf: the .debs tools/builds
# names for an architecture of its own): for each, Debian's cross compiler and the multiarch Qt
# and GoogleTest of that architecture beside the build machine's, with Qt's Wayland plugin for the
# behaviour suite under the compositors; and the user-mode emulators their tests run the program
# through (explicitly: no binfmt handler is registered).
test_packages+=(qemu-user)
for arch in $(awk -v native="$(dpkg --print-architecture)" \
  '!/^#/ && NF && $3 == "deb" && $4 != "native" && $4 != native {print $4}' \
  "$(dirname "$0")/../tools/builds"); do
  test_packages+=(crossbuild-essential-$arch qt6-base-dev:$arch qt6-qpa-plugins:$arch
    qt6-wayland:$arch libxcb1-dev:$arch libwayland-dev:$arch qt6-base-private-dev:$arch
    libgtest-dev:$arch)
done
# GNOME's window manager, which lets the user resize a window that only refuses it in its Motif hints.
test_packages+=(mutter)
# KDE's, which does the same, with the Breeze frame its users see (KWin draws no frame without it).
test_packages+=(kwin-x11 kwin-style-breeze)
# KDE's Wayland compositor, with the XWayland it starts for X11 programs.
test_packages+=(kwin-wayland xwayland)
# The windows preset: the mingw-w64 i686 cross compiler, GoogleTest's sources to build with it, and
# Wine with its 32-bit part (an i386 package) to run the tests, and Wine's own fonts (its Tahoma,
# and the symbols of the caption buttons it draws).
test_packages+=(googletest g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 fonts-wine)
# The sanitize preset and the layout fuzzer: the release's own clang (clang 14 on Debian 12, 19 on
# Debian 13) with the sanitizer and libFuzzer runtimes of that same version, both through the
# release's unversioned packages so no version is written here. The hardening check (readelf, from
# binutils) and tests/linux/memcheck.py.
test_packages+=(clang libclang-rt-dev binutils valgrind)
# tools/pecheck.py reads the Windows executables with pefile.
test_packages+=(python3-pefile)
# The format check (tests/format/check-format.sh), with the .clang-format of the tree.
test_packages+=(clang-format git)
# The web preset: Debian's Emscripten (with Debian's node modules its JavaScript optimiser needs)
# to build the page, and Chromium driven over the DevTools protocol from Python to test it.
web_packages=(emscripten)
test_packages+=("${web_packages[@]}" chromium python3-websocket)
# The behaviour suite's other browsers: Firefox ESR, driven over the WebDriver BiDi it speaks
# itself, and WebKitGTK through its WebDriver server; and on the desktop, the screen reader's
# side of AT-SPI (its bus, and Debian's Python client).
test_packages+=(firefox-esr webkit2gtk-driver at-spi2-core python3-pyatspi)
# scripts/release.sh and the release's tests: the source package and its .debs are made by
# dpkg-source and dpkg-buildpackage (dpkg-dev) with debhelper, whose build dependencies
# release.sh installs itself through apt-get build-dep; file finds the binaries CPack strips in
# the .zips; then the checkers of the packages and their files, and autopkgtest for the source
# package's own test (debian/tests). The .zips are made from the presets' own trees, whose
# configuring looks for their tests' tools too, so making a release needs what the tests need.
test_packages+=(dpkg-dev debhelper file lintian appstream desktop-file-utils autopkgtest)
# The same commit gives the same release files: strip-nondeterminism puts each .zip's entries in
# order (tools/pack-release.sh; debhelper runs it on the .debs); the tests pack again under
# faketime's clock, and diffoscope shows where two files differ (scripts/check-reproducible.sh too).
test_packages+=(strip-nondeterminism faketime diffoscope-minimal)
# The release test that installs the .deb on a fresh root of a newer Debian release
# (tools/debian-root.sh), and scripts/test-in-chroot.sh.
test_packages+=("${roots_packages[@]}")
# scripts/make-pictures.sh: a host build of tools/ and ImageMagick.
pictures_packages=("${run_packages[@]}" imagemagick)
# scripts/bench.sh, bench-backends.sh, measure-cost.py and plot-pacing.sh: what the tests need
# (Xvfb, the Windows build and Wine), gnuplot without X for the plot, and the benchmarks' libraries:
perf_packages=("${test_packages[@]}" gnuplot-nox)
# Google Benchmark for the bench preset, and SDL2_gfx (through pkg-config) as bench/rotozoom_bench's
# peer library.
perf_packages+=(libbenchmark-dev pkg-config libsdl2-gfx-dev)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  web) wanted=("${run_packages[@]}" "${web_packages[@]}") ;;
  pictures) wanted=("${pictures_packages[@]}") ;;
  perf) wanted=("${perf_packages[@]}") ;;
  release) wanted=("${test_packages[@]}") ;;
  roots) wanted=("${roots_packages[@]}") ;;
  *) echo "usage: $0 run|test|web|pictures|perf|release|roots" >&2; exit 2 ;;
esac

# One install at a time: CI starts the other release's root (tools/debian-root.sh, which installs
# what it uses) while the test command installs, and a second apt would fail on the first's lock.
# Whatever another apt (an unattended upgrade) holds is waited for too.
exec 9>"${TMPDIR:-/tmp}/quorvel-install-deps-$(id -u).lock"
flock 9
apt_lock=(-o DPkg::Lock::Timeout=600)

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# A package of another architecture (i386, arm64, armhf: whatever follows a name's colon) needs
# that architecture known to dpkg before the update.
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*://p' | sort -u); do
  if [ "$(dpkg --print-architecture)" != "$arch" ] &&
    ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
done
$sudo apt-get "${apt_lock[@]}" update -q
# A release that lacks a package gets one message naming all it lacks, before apt starts on any.
unknown=()
for p in "${missing[@]}"; do
  [[ "$(apt-cache policy "$p" 2>/dev/null)" == *"Candidate: "[^\(]* ]] || unknown+=("$p")
done
if [ ${#unknown[@]} -gt 0 ]; then
  . /etc/os-release 2>/dev/null || true
  echo "$0: ${PRETTY_NAME:-this system} has no package ${unknown[*]} to install;" \
    "the supported releases are $(awk '!/^#/ && NF {s = s (s ? " and " : "") "Debian " $1 " (" \
    $2 ")"} END {print s}' "$(dirname "$0")/../tools/debian-releases")" >&2
  exit 1
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt_lock[@]}" install -y -q --no-install-recommends \
  "${missing[@]}"
