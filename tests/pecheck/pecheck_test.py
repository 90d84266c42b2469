#!/usr/bin/env python3
"""Tests of tools/pecheck.py.

The rule tests need nothing but this tree and pefile. The file tests read the fixture executables
that the windows build makes in tests/pecheck/ (named by the PECHECK_* variables CTest sets) and
skip when run without them; their oracles are what went into the fixtures (the .rc files, the
manifest and layout files, the project version) and binutils' objdump, not the PE reading that
pecheck leaves to pefile.
"""

import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import unittest
from pathlib import Path

import pecheck

ROOT = Path(__file__).resolve().parents[2]
PECHECK = ROOT / "tools" / "pecheck.py"

MANIFEST = Path(os.environ.get("PECHECK_MANIFEST", ROOT / "app" / "resources" / "quorvel.manifest"))


def fixture(variable):
    value = os.environ.get(variable)
    if not value or not Path(value).is_file():
        message = f"{variable} names no fixture (built by the windows preset)"
        if os.environ.get("PECHECK_REQUIRE_FIXTURES"):  # under CTest a skip would hide a fault
            raise AssertionError(message)
        raise unittest.SkipTest(message)
    return Path(value)


def run_pecheck(*args):
    return subprocess.run([sys.executable, str(PECHECK), *map(str, args)], capture_output=True,
                          text=True, check=False)


class ManifestRules(unittest.TestCase):
    """check_manifest on our manifest and on near misses of it."""

    def setUp(self):
        self.text = MANIFEST.read_text(encoding="utf-8")

    def test_our_manifest_passes(self):
        self.assertEqual(pecheck.check_manifest(self.text.encode()), [])

    def test_a_byte_order_mark_and_trailing_nuls_are_accepted(self):
        # Resource compilers may keep a BOM and pad the resource.
        self.assertEqual(pecheck.check_manifest(b"\xef\xbb\xbf" + self.text.encode() + b"\0\0"), [])

    def test_near_misses_fail(self):
        dependency_start = self.text.index("<dependency>")
        dependency_end = self.text.index("</dependency>") + len("</dependency>")
        dependency = self.text[dependency_start:dependency_end]
        cases = [
            ("old common controls", ('version="6.0.0.0"', 'version="5.82.0.0"'), "version"),
            ("one processor only", ('processorArchitecture="*"', 'processorArchitecture="x86"'),
             "processorArchitecture"),
            ("other key", ("6595b64144ccf1df", "0000000000000000"), "publicKeyToken"),
            ("other assembly", ("Microsoft.Windows.Common-Controls", "Microsoft.Windows.GdiPlus"),
             "name"),
            ("no dependency", (dependency, ""), "0 dependentAssembly"),
            ("two dependencies", (dependency, dependency + dependency), "2 dependentAssembly"),
            ("elevation", ('level="asInvoker"', 'level="requireAdministrator"'), "asInvoker"),
            ("ui access", ('uiAccess="false"', 'uiAccess="true"'), "uiAccess"),
            ("no execution level", ('<requestedExecutionLevel level="asInvoker" uiAccess="false"/>',
                                    ""), "0 requestedExecutionLevel"),
            ("no namespace", ('xmlns="urn:schemas-microsoft-com:asm.v1" ', ""), "asm.v1"),
            ("system DPI only", (">true/pm<", ">true<"), "dpiAware"),
            ("no DPI on 8.1", ('<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>', ""),
             "dpiAware is []"),
            ("per-monitor v1 only", ("PerMonitorV2, PerMonitor", "PerMonitor"), "dpiAwareness"),
            ("no fallback", ("PerMonitorV2, PerMonitor", "PerMonitorV2"), "dpiAwareness"),
            ("unaware", ("PerMonitorV2, PerMonitor", "unaware"), "dpiAwareness"),
            ("awareness in another namespace", ("SMI/2016/WindowsSettings", "SMI/2017/WindowsSettings"),
             "dpiAwareness is []"),
            ("settings outside application", ('<application xmlns="urn:schemas-microsoft-com:asm.v3">', "<application>"),
             "dpiAware is []"),
            ("not XML", ("</assembly>", "</assembl"), "XML"),
        ]
        for label, (old, new), expected in cases:
            with self.subTest(label):
                self.assertIn(old, self.text)
                failures = pecheck.check_manifest(self.text.replace(old, new, 1).encode())
                self.assertTrue(any(expected in failure for failure in failures),
                                f"{expected!r} not in {failures}")


class ImportRules(unittest.TestCase):
    def test_only_windows_dlls_pass(self):
        cases = [
            ("KERNEL32.dll", True), ("kernel32.DLL", True), ("msvcrt.dll", True),
            ("USER32.dll", True), ("GDI32.dll", True), ("COMCTL32.dll", True), ("WINMM.dll", True),
            ("UxTheme.dll", True), ("api-ms-win-crt-runtime-l1-1-0.dll", True),
            ("libstdc++-6.dll", False), ("libgcc_s_dw2-1.dll", False),
            ("libwinpthread-1.dll", False), ("Qt6Core.dll", False), ("kernel32.dll.evil", False),
            ("kernel32", False),
        ]
        for name, system in cases:
            with self.subTest(name):
                self.assertEqual(pecheck.check_imports([name]) == [], system)


def dib(size, bits):
    """An icon image's header as Windows stores it, with room for its pixels."""
    return struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, 0, 0, 0, 0, 0) + bytes(64)


def png(size, depth, colour):
    """The start of a PNG: its signature and header chunk, enough for the rule to read."""
    header = struct.pack(">IIBBBBB", size, size, depth, colour, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + header + bytes(4)


class IconRules(unittest.TestCase):
    """check_main_icon on the images of an icon like ours and on near misses of it."""

    def setUp(self):
        self.images = {16: dib(16, 32), 24: dib(24, 32), 32: dib(32, 32), 48: dib(48, 32),
                       256: png(256, 8, 6)}

    def failures(self, **changes):
        images = dict(self.images)
        for key, image in changes.items():
            size = int(key[1:])
            if image is None:
                del images[size]
            else:
                images[size] = image
        return pecheck.check_main_icon(list(images.values()))

    def test_colour_at_every_size_passes(self):
        self.assertEqual(self.failures(), [])
        # 24-bit images and a plain RGB PNG are colour too.
        self.assertEqual(self.failures(s32=dib(32, 24), s256=png(256, 8, 2)), [])

    def test_near_misses_fail(self):
        cases = {
            "1-bit 32 px": ({"s32": dib(32, 1)}, "32 px image has 1 bits per pixel"),
            "16-colour 48 px": ({"s48": dib(48, 4)}, "48 px image has 4 bits per pixel"),
            "1-bit PNG": ({"s256": png(256, 1, 0)}, "256 px image has 1 bits per pixel"),
            "palette PNG": ({"s256": png(256, 8, 3)}, "256 px image has 8 bits per pixel"),
            "no 24 px": ({"s24": None}, "lacks the sizes [24]"),
            "256 px as a DIB": ({"s256": dib(256, 32)}, "256 px image is not a PNG"),
            "not square": ({"s48": dib(48, 32)[:4] + struct.pack("<i", 40) + dib(48, 32)[8:]},
                           "is 40 x 48, not square"),
            "garbage": ({"s16": b"\0" * 20}, "unreadable"),
        }
        for name, (changes, expected) in cases.items():
            with self.subTest(name):
                failures = self.failures(**changes)
                self.assertTrue(any(expected in failure for failure in failures), failures)


class Offsets:
    """Header field offsets from the PE format itself, to patch a fixture without pecheck."""

    def __init__(self, data):
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0"
        self.machine = pe + 4
        self.characteristics = pe + 4 + 18
        optional = pe + 24
        self.magic = optional
        self.subsystem = optional + 68
        self.dll_characteristics = optional + 70


class PatchedHeaders(unittest.TestCase):
    """One header field of the good fixture changed at a time: exactly that check fails."""

    def setUp(self):
        self.data = fixture("PECHECK_GOOD").read_bytes()
        self.at = Offsets(self.data)

    def patched(self, offset, value):
        data = bytearray(self.data)
        struct.pack_into("<H", data, offset, value)
        return bytes(data)

    def test_the_fixture_passes_unchanged(self):
        self.assertEqual(pecheck.examine(self.data)["failures"], [])

    def test_each_field(self):
        flags = struct.unpack_from("<H", self.data, self.at.dll_characteristics)[0]
        characteristics = struct.unpack_from("<H", self.data, self.at.characteristics)[0]
        cases = [
            ("console", self.at.subsystem, 3, "subsystem is console"),
            ("no ASLR", self.at.dll_characteristics, flags & ~0x40, "DYNAMIC_BASE"),
            ("no DEP", self.at.dll_characteristics, flags & ~0x100, "NX_COMPAT"),
            ("x86-64 machine", self.at.machine, 0x8664, "machine"),
            ("PE32+", self.at.magic, 0x20B, "PE32"),
            ("relocations stripped", self.at.characteristics, characteristics | 1, "relocations"),
        ]
        for label, offset, value, expected in cases:
            with self.subTest(label):
                failures = pecheck.examine(self.patched(offset, value))["failures"]
                self.assertEqual(len(failures), 1, failures)
                self.assertIn(expected, failures[0])

    def test_damaged_files_are_reported_not_raised(self):
        cases = [
            ("empty", b"", "not a readable PE file"),
            ("text", b"#!/bin/sh\n" * 20, "not a readable PE file"),
            ("headers only", self.data[:0x200], "not a readable PE file"),
            ("PE offset past the end", self.data[:0x3C] + b"\xff\xff\xff\x7f" + self.data[0x40:],
             "not a readable PE file"),
            ("cut in half", self.data[:len(self.data) // 2], "truncated"),
        ]
        for label, data, expected in cases:
            with self.subTest(label):
                failures = pecheck.examine(data)["failures"]
                self.assertTrue(any(expected in failure for failure in failures), failures)


class Fixtures(unittest.TestCase):
    """The command line on the three fixture executables."""

    def test_good_passes_and_reads_what_went_in(self):
        good = fixture("PECHECK_GOOD")
        layout = Path(os.environ["PECHECK_LAYOUT"])
        result = run_pecheck("--json", "--layout", layout, good)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        report = json.loads(result.stdout)
        self.assertEqual(report["failures"], [])
        self.assertEqual(report["machine"], "0x014c")
        self.assertEqual(report["subsystem"], "GUI")

        def digest(path):
            return hashlib.sha256(path.read_bytes()).hexdigest()

        resources = {(r["type"], r["name"]): r for r in report["resources"]}
        self.assertEqual(resources[("RT_RCDATA", "TFORM1")]["sha256"], digest(layout))
        self.assertEqual(resources[("RT_MANIFEST", 1)]["sha256"], digest(MANIFEST))
        self.assertIn(("RT_GROUP_ICON", "MAINICON"), resources)
        self.assertIn(("RT_VERSION", 1), resources)
        for icon in report["main_icon_images"]:
            self.assertIn(("RT_ICON", icon), resources)

        version = report["version"]
        self.assertEqual(version["file_version"], os.environ["PECHECK_VERSION"] + ".0")
        self.assertEqual(version["product_version"], os.environ["PECHECK_VERSION"] + ".0")
        strings = version["strings"]
        for key in ("CompanyName", "ProductName", "FileDescription"):
            self.assertEqual(strings[key], "Quorvel", key)
        self.assertEqual(strings["OriginalFilename"], good.name)

        self.assertEqual(report["manifest"]["dependencies"][0]["name"],
                         "Microsoft.Windows.Common-Controls")
        result = run_pecheck(good)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.splitlines()[-1], "OK")

    def test_a_different_layout_is_noticed(self):
        good = fixture("PECHECK_GOOD")
        result = run_pecheck("--layout", MANIFEST, good)
        self.assertEqual(result.returncode, 1)
        self.assertIn("FAIL: TFORM1 differs from the layout file", result.stdout)

    def test_imports_agree_with_objdump(self):
        objdump = os.environ.get("PECHECK_OBJDUMP") or shutil.which("i686-w64-mingw32-objdump")
        if not objdump or not shutil.which(objdump):
            self.skipTest("no objdump for PE files")
        for variable in ("PECHECK_GOOD", "PECHECK_BARE", "PECHECK_WRONG"):
            with self.subTest(variable):
                exe = fixture(variable)
                dump = subprocess.run([objdump, "-p", str(exe)], capture_output=True, text=True,
                                      check=True).stdout
                expected = [line.split("DLL Name:", 1)[1].strip() for line in dump.splitlines()
                            if "DLL Name:" in line]
                report = json.loads(run_pecheck("--json", exe).stdout)
                self.assertEqual(report["imports"], expected)
                self.assertNotIn("libstdc++-6.dll", [name.lower() for name in expected])

    def assert_fails_with(self, exe, expected):
        result = run_pecheck(exe)
        self.assertEqual(result.returncode, 1, result.stdout)
        failures = [line[len("FAIL: "):] for line in result.stdout.splitlines()
                    if line.startswith("FAIL: ")]
        for fragment in expected:
            self.assertTrue(any(fragment in failure for failure in failures),
                            f"{fragment!r} not in {failures}")
        self.assertEqual(len(failures), len(expected), failures)
        self.assertEqual(result.stdout.splitlines()[-1], "FAILED")

    def test_bare_console_program_fails_every_rule_it_breaks(self):
        self.assert_fails_with(fixture("PECHECK_BARE"), [
            "subsystem is console", "DYNAMIC_BASE", "NX_COMPAT", "MAINICON", "TFORM1",
            "RT_MANIFEST resources with id 1", "RT_VERSION"])

    def test_wrong_resources_and_a_private_dll_fail(self):
        self.assert_fails_with(fixture("PECHECK_WRONG"), [
            f"imports {os.environ['PECHECK_WRONG_DLL']}", "MAINICON", "TFORM1",
            "RT_MANIFEST resources with ids [2]", "RT_MANIFEST resources with id 1",
            "RT_VERSION"])

    def test_a_missing_file_is_a_usage_error(self):
        result = run_pecheck(ROOT / "no-such-program.exe")
        self.assertEqual(result.returncode, 2)
        self.assertIn("no-such-program.exe", result.stderr)


if __name__ == "__main__":
    unittest.main()
