"""The release's .deb (scripts/release.sh) as a user gets it: what it holds, unpacked into a folder
of its own, its desktop files checked by the desktop's own validators, its program started on a
private Xvfb, its dependencies resolved by apt, the package and its source package judged by
lintian, and installed with apt on a fresh root of each supported Debian release it is for and
started there, with the source package's autopkgtest run on it; and the source package built alone
on a fresh root of each supported release, its .deb installed and started there.

    QUORVEL_RELEASE_DIR=build/release QUORVEL_BUILD_PROGRAM=build/linux/quorvel \
    QUORVEL_TOOLS_DIR=build/linux/tools QUORVEL_DEBIAN_BUILD_DIR=build/debian \
    python3 -m unittest -v deb_test

The .deb of another architecture (QUORVEL_DEB_ARCH: arm64 for the linux-arm64 preset, armhf for
linux-armhf) goes through the same, its program run through QUORVEL_EMULATOR ("qemu-aarch64 -L /",
"qemu-arm -cpu cortex-a7 -L /"), and it is installed on every supported release from this one on,
with that architecture added to the root.
"""

import email.utils
import glob
import gzip
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import fresh_root
from harness.installed import see_it_animate
from harness.release import release_file, release_files, release_rows
from harness.x11 import Session
from icon_file import read_png

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
REPO = Path(__file__).resolve().parents[2]
# The supported Debian releases, oldest first. A .deb asks for the libraries of the release it was
# built on, which the releases after it still provide (a library renamed since, as libqt6core6 to
# libqt6core6t64, provides its old name); built on a newer release, it asks for more than an older
# one has.
RELEASES = tuple(line.split()[1]
                 for line in (REPO / "tools" / "debian-releases").read_text().splitlines()
                 if line.strip() and not line.startswith("#"))
HOST_ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
ARCH = os.environ.get("QUORVEL_DEB_ARCH") or HOST_ARCH
EMULATOR = shlex.split(os.environ.get("QUORVEL_EMULATOR", ""))
FOREIGN = ARCH != HOST_ARCH
# How apt names this architecture's packages: with their architecture where it is not the machine's.
SUFFIX = f":{ARCH}" if FOREIGN else ""
EMULATOR_PACKAGE = "qemu-user"  # qemu-aarch64 and its kin, run explicitly (no binfmt handler)
# The Debian architecture of an ELF file, from the machine readelf names in its header.
ELF_MACHINES = {"Advanced Micro Devices X86-64": "amd64", "AArch64": "arm64", "ARM": "armhf",
                "Intel 80386": "i386"}
# Debian 13 renamed the libraries of its 32-bit Arm architecture for a 64-bit time_t, a new ABI, and
# there the new names do not provide the old ones (as they do on amd64 and arm64): a .deb built on
# Debian 12 for it installs on 12 only, and 13's users build it from the source package.
SAME_RELEASE_ONLY = {"armhf"}
# Where scripts/release.sh built the .debs from the source package, with their .changes files.
DEBIAN_BUILD_DIR = Path(os.environ.get("QUORVEL_DEBIAN_BUILD_DIR", REPO / "build" / "debian"))
TOOL = str(REPO / "tools" / "debian-root.sh")


def this_release() -> str:
    return re.search(r"(?m)^VERSION_CODENAME=(\S*)", Path("/etc/os-release").read_text()).group(1)


def run(argv, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run(argv, capture_output=True, text=True, timeout=kwargs.pop("timeout", 120),
                          **kwargs)


def source_package():
    """The release's source package: its .dsc, and every file of it (the .dsc and its tarball)."""
    files = release_files("source")
    return next(file for file in files if file.suffix == ".dsc"), files


def package_of(path: str) -> str:
    """The installed package that holds the file at path, by dpkg's record of the files each
    package put there (under the name it has, or its target, with or without a merged /usr)."""
    real = os.path.realpath(path)
    names = []
    for name in (path, real):
        names += [name, "/usr" + name] if not name.startswith("/usr/") else [name, name[4:]]
    for name in names:
        result = run(["dpkg-query", "-S", name])
        for line in result.stdout.splitlines():
            owner, _, file = line.partition(": ")
            if file == name and not owner.startswith("diversion by"):
                return owner.split(":")[0].split(",")[0]
    raise AssertionError(f"no installed package holds {path}")


class Deb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = release_file(f"deb-{ARCH}", os.environ.get("QUORVEL_BUILD_PROGRAM", ""))
        cls.root = Path(tempfile.mkdtemp(prefix="quorvel-deb-"))
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def field(self, name: str) -> str:
        return run(["dpkg-deb", "-f", str(self.deb), name], check=True).stdout.strip()

    def test_holds_the_program_and_what_a_desktop_needs(self):
        files = sorted(str(p.relative_to(self.root)) for p in self.root.rglob("*") if p.is_file())
        want = ["usr/bin/quorvel", "usr/share/applications/quorvel.desktop",
                "usr/share/doc/quorvel/changelog.gz", "usr/share/doc/quorvel/copyright",
                "usr/share/man/man1/quorvel.1.gz"]
        want += [f"usr/share/icons/hicolor/{s}x{s}/apps/quorvel.png" for s in ICON_SIZES]
        metainfo = [f for f in files if f.startswith("usr/share/metainfo/")]
        self.assertEqual(len(metainfo), 1, files)
        self.assertEqual(files, sorted(want + metainfo))
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                path = self.root / f"usr/share/icons/hicolor/{size}x{size}/apps/quorvel.png"
                self.assertEqual(read_png(path.read_bytes())[:2], (size, size))
        # Stripped: no symbol table and no debug sections.
        program = str(self.root / "usr/bin/quorvel")
        sections = run(["readelf", "-S", "-W", program], check=True).stdout
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_", sections)

    def test_dependencies_come_from_the_libraries_it_links(self):
        # Each library the program links, where the dynamic loader finds it here, and the package
        # of this machine that holds that file, whatever the release calls it (libqt6core6 on
        # Debian 12, libqt6core6t64 on 13): each must be a dependency.
        program = str(self.root / "usr/bin/quorvel")
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]",
                            run(["readelf", "-d", "-W", program], check=True).stdout)
        for library in ("libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6Core.so.6", "libstdc++.so.6",
                        "libc.so.6"):
            self.assertIn(library, needed)
        ldd = run(self.list_libraries(program), check=True).stdout
        found = dict(re.findall(r"(?m)^\s*(\S+) => (/\S+)", ldd))
        # The loader, which aarch64's programs name among their libraries, is listed by its path.
        found.update((os.path.basename(path), path) for path in re.findall(r"(?m)^\s*(/\S+) \(", ldd))
        depends = self.dependencies()
        for library in needed:
            with self.subTest(library=library):
                self.assertIn(library, found, ldd)
                self.assertIn(package_of(found[library]), depends, self.field("Depends"))
        # The platform plugin is loaded at run time, not linked: it is named by hand.
        self.assertIn("qt6-qpa-plugins", depends)
        self.assertEqual(self.field("Package"), "quorvel")
        machine = re.search(r"(?m)^\s*Machine:\s*(.+)$", run(["readelf", "-h", program], check=True).stdout)
        self.assertEqual(self.field("Architecture"), ELF_MACHINES.get(machine.group(1).strip()), machine.group(0))

    @staticmethod
    def list_libraries(program: str) -> list:
        """ldd's listing; for another architecture's program, its own loader's under the emulator."""
        if not EMULATOR:
            return ["ldd", program]
        loader = re.search(r"interpreter: ([^]]+)\]", run(["readelf", "-l", "-W", program], check=True).stdout)
        return [*EMULATOR, loader.group(1), "--list", program]

    def dependencies(self) -> set:
        """The packages the Depends field names, alternatives included, without versions."""
        return {re.sub(r"[ (:].*", "", alternative.strip())
                for part in self.field("Depends").split(",") for alternative in part.split("|")}

    def simulate_install(self, *options) -> str:
        result = run(["apt-get", "install", "--simulate", "-o", "Debug::NoLocking=1", *options,
                      f"./{self.deb.name}"], cwd=self.deb.parent)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, rf"(?m)^Inst quorvel{SUFFIX} ")
        return result.stdout

    def test_apt_resolves_its_dependencies(self):
        self.simulate_install()

    def test_apt_resolves_them_on_a_machine_with_nothing_installed(self):
        # An empty package status: apt has to find every dependency, libc6 included, in the
        # archive's package lists, as on a clean machine.
        if not glob.glob("/var/lib/apt/lists/*_Packages*"):
            self.skipTest("no package lists to resolve from (apt-get update fills them)")
        options = ["-o", "Dir::State::status=/dev/null"]
        if FOREIGN:
            # With no dpkg in the status, apt 3 (Debian 13) leaves out the foreign architectures
            # dpkg knows: they are named.
            options += ["-o", f"APT::Architectures::={HOST_ARCH}", "-o", f"APT::Architectures::={ARCH}"]
        out = self.simulate_install(*options)
        for package in ("libc6", "libqt6widgets6", "qt6-qpa-plugins"):
            self.assertRegex(out, rf"(?m)^Inst {re.escape(package)}{SUFFIX} ")

    def test_desktop_entry_and_metainfo_validate(self):
        entry = self.root / "usr/share/applications/quorvel.desktop"
        result = run(["desktop-file-validate", str(entry)])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        metainfo = next((self.root / "usr/share/metainfo").iterdir())
        # --no-net: the screenshot and home page addresses are not fetched.
        result = run(["appstreamcli", "validate", "--no-net", "--explain", str(metainfo)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        text = metainfo.read_text()
        self.assertIn("<launchable type=\"desktop-id\">quorvel.desktop</launchable>", text)
        self.assertRegex(text, r"<screenshot type=\"default\">\s*<caption>[^<]+</caption>\s*"
                               r"<image[^>]*>https://[^<]+\.png</image>")

    def test_metainfo_names_the_release_its_changelog_names(self):
        # The version and day are written twice, for software centres (cmake/QuorvelPackage.cmake)
        # and for dpkg (debian/changelog): they must agree.
        changelog = gzip.decompress((self.root / "usr/share/doc/quorvel/changelog.gz").read_bytes()).decode()
        version = re.match(r"quorvel \(([^)]+)\)", changelog).group(1)
        day = email.utils.parsedate_to_datetime(re.search(r"(?m)^ -- .+?  (.+)$", changelog).group(1))
        self.assertEqual(version, self.field("Version"))
        metainfo = next((self.root / "usr/share/metainfo").iterdir()).read_text()
        self.assertIn(f'<release version="{version}" date="{day:%Y-%m-%d}"/>', metainfo)

    def test_lintian_finds_no_error_and_no_warning(self):
        # The .changes of this architecture's build names the .deb; the source upload's, made for
        # the native one's tests, the .dsc and its tarball. Each is the release's own file.
        changes = sorted(glob.glob(str(DEBIAN_BUILD_DIR / ARCH / f"quorvel_*_{ARCH}.changes")))
        if not FOREIGN:
            changes += sorted(glob.glob(str(DEBIAN_BUILD_DIR / "source" / "quorvel_*_source.changes")))
        self.assertEqual(len(changes), 1 if FOREIGN else 2, f"in {DEBIAN_BUILD_DIR}: run scripts/release.sh")
        for name in changes:
            listed = re.findall(r"(?m)^ [0-9a-f]{64} \d+ (\S+)$", Path(name).read_text())
            for file in listed:
                if file.endswith((".deb", ".dsc")):
                    with self.subTest(file=file):
                        self.assertEqual(Path(name).with_name(file).read_bytes(),
                                         (self.deb.parent / file).read_bytes(), "not the release's file")
        result = run(["lintian", "--pedantic", "--tag-display-limit", "0", "--fail-on", "error,warning",
                      *changes], timeout=300)
        tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(tags, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_installs_with_apt_on_each_release_it_is_for_and_animates(self):
        here = this_release()
        if here not in RELEASES:
            self.skipTest(f"built on {here or 'an unknown release'}, not one of {RELEASES}")
        # This machine already has the libraries of its own release's architecture: only the
        # newer releases are new. Another architecture's are proven on each release, this one too.
        releases = RELEASES[RELEASES.index(here) + (0 if FOREIGN else 1):]
        if ARCH in SAME_RELEASE_ONLY:
            releases = (here,)
        if not releases:
            self.skipTest(f"built on {here}, the newest supported Debian release: there is no newer "
                          "one to install it on, and an older one lacks what it needs")
        fresh_root.require(self)
        # Another architecture's packages, and the emulator to run them, in the root.
        setup = (f"dpkg --add-architecture {ARCH} && apt-get update -q && DEBIAN_FRONTEND=noninteractive "
                 f"apt-get install -y -q --no-install-recommends {EMULATOR_PACKAGE} && "
                 if FOREIGN else "")
        for release in releases:
            with self.subTest(release=release):
                root = self.fresh_root(release, "quorvel")
                shutil.copy(self.deb, root / "tmp")
                # Its dependencies alone, no recommended package, must be enough to run it.
                installed = run([TOOL, "run", str(root), "--", "sh", "-c",
                                 f"{setup}cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "
                                 f"--no-install-recommends ./{self.deb.name}"], timeout=900)
                self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
                self.assertRegex(installed.stdout, rf"(?m)^Setting up quorvel{SUFFIX} ")
                self.see_it_animate_in(root)
                if not FOREIGN:
                    # The source package's own test of the installed program, in the same root:
                    # it adds only what the test needs.
                    self.autopkgtest_in(root)

    def fresh_root(self, release: str, name: str) -> Path:
        """A fresh root of release, removed after the test."""
        work = Path(tempfile.mkdtemp(prefix=f"{name}-{release}-", dir="/var/tmp"))
        self.addCleanup(run, [TOOL, "remove", str(work)])
        root = work / "root"
        made = run([TOOL, "make", release, str(root)], timeout=900)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        return root

    def see_it_animate_in(self, root):
        with Session() as session:
            # The program reaches the display through its abstract socket, which a root of its
            # own does not hide.
            see_it_animate(self, session, [TOOL, "run", str(root), "--env", f"DISPLAY={session.display}",
                                           "--", *EMULATOR, "/usr/bin/quorvel"])

    def autopkgtest_in(self, root):
        """debian/tests run by autopkgtest, in the root itself (its null runner), on the release's
        .deb and the release's source package."""
        src = root / "tmp" / "source"
        src.mkdir()
        dsc, files = source_package()
        for file in files:
            shutil.copy(file, src)
        result = run([TOOL, "run", str(root), "--", "sh", "-c",
                      "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "
                      f"autopkgtest dpkg-dev && cd /tmp && autopkgtest ./{self.deb.name} ./source/{dsc.name} -- null"],
                     timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout[-6000:] + result.stderr[-6000:])
        self.assertRegex(result.stdout, r"(?m)^animates\s+PASS")

    def test_builds_from_its_source_package_alone_on_each_release_and_animates(self):
        # Anyone's build of the release's source package, in a root that has nothing else: its
        # Build-Depends are all it needs, its own tests pass in the build, and what it makes
        # installs and runs. Another architecture's is built cross, as scripts/release.sh builds
        # it (-Pcross,nocheck, no tests), on the release this machine is, and run in the root
        # through the emulator.
        fresh_root.require(self)
        dsc, files = source_package()
        if FOREIGN:
            releases = [this_release()]
            setup = (f"dpkg --add-architecture {ARCH} && apt-get update -q && apt-get install -y -q "
                     f"--no-install-recommends crossbuild-essential-{ARCH} {EMULATOR_PACKAGE} && ")
            cross = f"-a {ARCH} -Pcross,nocheck"
        else:
            releases, setup, cross = RELEASES, "", ""
        for release in releases:
            with self.subTest(release=release):
                root = self.fresh_root(release, "quorvel-source")
                for file in files:
                    shutil.copy(file, root / "tmp")
                started = time.monotonic()
                built = run([TOOL, "run", str(root), "--", "sh", "-c",
                             f"export DEBIAN_FRONTEND=noninteractive && cd /tmp && {setup}"
                             "apt-get install -y -q --no-install-recommends dpkg-dev && "
                             f"dpkg-source -x {dsc.name} quorvel && "
                             f"apt-get build-dep -y -q --no-install-recommends {cross} ./quorvel && "
                             f"cd quorvel && dpkg-buildpackage {cross} -b -us -uc && cd .. && "
                             "apt-get install -y -q --no-install-recommends "
                             f"./{release_rows(f'deb-{ARCH}')[0].pattern}"],
                            timeout=1800)
                self.assertEqual(built.returncode, 0, built.stdout[-8000:] + built.stderr[-8000:])
                print(f"{release}: built from the source package and installed in "
                      f"{time.monotonic() - started:.0f} s")
                if not FOREIGN:
                    self.assertRegex(built.stdout, r"(?m)^100% tests passed")
                self.assertRegex(built.stdout, rf"(?m)^Setting up quorvel{SUFFIX} ")
                self.see_it_animate_in(root)

    def test_unpacked_program_opens_its_window_and_animates(self):
        with Session() as session:
            see_it_animate(self, session, [*EMULATOR, str(self.root / "usr/bin/quorvel")])


if __name__ == "__main__":
    unittest.main()
