"""The release's .deb (scripts/release.sh) as a user gets it: what it holds, unpacked into a folder
of its own, its desktop files checked by the desktop's own validators, its program started on a
private Xvfb, its dependencies resolved by apt, and the package judged by lintian.

    QUORVEL_RELEASE_DIR=build/release QUORVEL_BUILD_PROGRAM=build/linux/quorvel \
    QUORVEL_TOOLS_DIR=build/linux/tools python3 -m unittest -v deb_test
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "x11"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from form_layout import START  # noqa: E402
from harness import Session  # noqa: E402
from icon_file import read_png  # noqa: E402

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def release_file(pattern: str, built: str) -> Path:
    """The one release file matching pattern, made after the build's program was."""
    folder = os.environ.get("QUORVEL_RELEASE_DIR")
    if not folder:
        raise AssertionError("QUORVEL_RELEASE_DIR is not set (ctest sets it)")
    found = glob.glob(os.path.join(folder, pattern))
    if len(found) != 1:
        raise AssertionError(f"{len(found)} files {pattern} in {folder}: run scripts/release.sh")
    if os.path.getmtime(found[0]) < os.path.getmtime(built):
        raise AssertionError(f"{found[0]} is older than {built}: run scripts/release.sh")
    return Path(found[0])


def run(argv, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run(argv, capture_output=True, text=True, timeout=kwargs.pop("timeout", 120),
                          **kwargs)


class Deb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = release_file("quorvel_*.deb", os.environ.get("QUORVEL_BUILD_PROGRAM", ""))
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
                "usr/share/doc/quorvel/changelog.Debian.gz", "usr/share/doc/quorvel/copyright",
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
        depends = self.field("Depends")
        # dpkg-shlibdeps found these from the program's own ELF needs; the plugin is named by hand.
        for package in ("libc6", "libstdc++6", "libqt6widgets6", "libqt6gui6", "libqt6core6",
                        "qt6-qpa-plugins"):
            self.assertRegex(depends, rf"(^|, ){re.escape(package)}( \(|,|$)")
        self.assertEqual(self.field("Package"), "quorvel")
        self.assertEqual(self.field("Architecture"),
                         run(["dpkg", "--print-architecture"], check=True).stdout.strip())

    def simulate_install(self, *options) -> str:
        result = run(["apt-get", "install", "--simulate", "-o", "Debug::NoLocking=1", *options,
                      f"./{self.deb.name}"], cwd=self.deb.parent)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"(?m)^Inst quorvel ")
        return result.stdout

    def test_apt_resolves_its_dependencies(self):
        self.simulate_install()

    def test_apt_resolves_them_on_a_machine_with_nothing_installed(self):
        # An empty package status: apt has to find every dependency, libc6 included, in the
        # archive's package lists, as on a clean machine.
        if not glob.glob("/var/lib/apt/lists/*_Packages*"):
            self.skipTest("no package lists to resolve from (apt-get update fills them)")
        out = self.simulate_install("-o", "Dir::State::status=/dev/null")
        for package in ("libc6", "libqt6widgets6", "qt6-qpa-plugins"):
            self.assertRegex(out, rf"(?m)^Inst {re.escape(package)} ")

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

    def test_lintian_finds_no_error(self):
        result = run(["lintian", "--tag-display-limit", "0", str(self.deb)], timeout=300)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout)
        # It exits 2 when it finds an error, 0 when it finds none.
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_unpacked_program_opens_its_window_and_animates(self):
        with Session() as session:
            app = session.launch([str(self.root / "usr/bin/quorvel")])
            app.wait_window("Quorvel")
            app.focus()
            time.sleep(0.3)
            app.click(*START)
            match = app.wait_frame(10, block=2, accept=lambda m: m.ok and m.setting == "spin")
            self.assertTrue(match.ok, match.line)
            app.key("Escape")
            time.sleep(0.3)
            app.request_close()
            self.assertEqual(app.wait_exit(10), 0, app.output())


if __name__ == "__main__":
    unittest.main()
