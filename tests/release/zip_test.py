"""The release's .zip files as their users get them: the README.txt each holds is plain text for
its reader, saying what README.md says about the program; the Windows one has Windows line ends
and names the oldest Windows that quorvel.exe's headers and imports allow; the exe's time stamp
is the commit's (or zero) under a checksum that matches; every entry carries the commit's time,
no packer's uid or gid, in name order.

    QUORVEL_RELEASE_DIR=build/release QUORVEL_UNPACKED=build/windows/tests/release/windows \
    python3 -m unittest -v zip_test.WindowsZip

QUORVEL_UNPACKED is the folder tests/release/unpack_zip.py unpacked the .zip into.
"""

import os
import re
import struct
import subprocess
import time
import unittest
import zipfile
from pathlib import Path

from harness.release import release_file

REPO = Path(__file__).resolve().parents[2]

# Each Windows by the version its headers and Microsoft's documentation give it.
WINDOWS = {(4, 0): "NT 4.0", (5, 0): "2000", (5, 1): "XP", (5, 2): "Server 2003", (6, 0): "Vista",
           (6, 1): "7", (6, 2): "8", (6, 3): "8.1", (10, 0): "10"}

# Functions newer than Windows NT 4.0 that a program such as this one (its C and C++ runtimes
# linked in) may import, with the first Windows that has them, as Microsoft documents them
# ("minimum supported client"). What is not listed is taken to be in Windows NT 4.0.
FUNCTIONS_SINCE = {
    "kernel32.dll": {
        (5, 1): ["AddVectoredExceptionHandler", "RemoveVectoredExceptionHandler",
                 "GetModuleHandleExA", "GetModuleHandleExW", "GetNativeSystemInfo",
                 "IsWow64Process", "GetProcessId", "SetDllDirectoryW"],
        (6, 0): ["GetTickCount64", "InitializeConditionVariable", "SleepConditionVariableCS",
                 "SleepConditionVariableSRW", "WakeConditionVariable", "WakeAllConditionVariable",
                 "InitializeSRWLock", "AcquireSRWLockExclusive", "AcquireSRWLockShared",
                 "ReleaseSRWLockExclusive", "ReleaseSRWLockShared", "InitOnceExecuteOnce",
                 "InitOnceBeginInitialize", "InitOnceComplete", "CreateEventExW",
                 "CreateSemaphoreExW", "GetCurrentProcessorNumber", "GetThreadId",
                 "FlsAlloc", "FlsFree", "FlsGetValue", "FlsSetValue", "CompareStringEx",
                 "GetLocaleInfoEx", "LCIDToLocaleName", "LocaleNameToLCID",
                 "QueryFullProcessImageNameW", "CancelIoEx", "GetFileInformationByHandleEx",
                 "GetFinalPathNameByHandleW", "CreateSymbolicLinkW"],
        (6, 1): ["TryAcquireSRWLockExclusive", "TryAcquireSRWLockShared",
                 "GetCurrentProcessorNumberEx"],
        (6, 2): ["GetSystemTimePreciseAsFileTime", "WaitOnAddress", "WakeByAddressSingle",
                 "WakeByAddressAll", "SetDefaultDllDirectories", "AddDllDirectory",
                 "CreateFile2"],
        (10, 0): ["SetThreadDescription", "GetThreadDescription", "VirtualAllocFromApp"],
    },
    "user32.dll": {
        (5, 0): ["MonitorFromWindow", "MonitorFromPoint", "GetMonitorInfoW", "GetAncestor",
                 "SetLayeredWindowAttributes", "UpdateLayeredWindow", "TrackMouseEvent"],
        (5, 1): ["PrintWindow", "GetRawInputData", "RegisterRawInputDevices"],
        (6, 0): ["SetProcessDPIAware", "IsProcessDPIAware", "ChangeWindowMessageFilter",
                 "RegisterPowerSettingNotification"],
        (6, 1): ["ChangeWindowMessageFilterEx", "RegisterTouchWindow", "GetTouchInputInfo"],
        (6, 2): ["GetPointerInfo", "EnableMouseInPointer"],
        (10, 0): ["GetDpiForWindow", "GetDpiForSystem", "AdjustWindowRectExForDpi",
                  "SetProcessDpiAwarenessContext", "SetThreadDpiAwarenessContext",
                  "GetSystemMetricsForDpi", "EnableNonClientDpiScaling",
                  "SystemParametersInfoForDpi"],
    },
}
DLLS_SINCE = {"uxtheme.dll": (5, 1), "dwmapi.dll": (6, 0), "d2d1.dll": (6, 1),
              "dwrite.dll": (6, 1), "shcore.dll": (6, 3), "ucrtbase.dll": (10, 0)}

# Written for the reader of a .zip, not for a developer on Debian.
NOT_PLAIN_TEXT = [
    (r"!\[", "a Markdown image"), (r"\]\(", "a Markdown link"), (r"```", "a Markdown code block"),
    (r"(?m)^#", "a Markdown heading"), (r"`", "Markdown code"), (r"\bscripts/", "a script of the tree"),
    (r"\b(sudo|apt|apt-get|dpkg|cmake|ctest|xvfb-run)\b", "a command for Debian"),
    (r"\.sh\b", "a shell script"), (r"docs/", "a file of the tree"),
]


def commit_time() -> int:
    return int(subprocess.run(["git", "-C", str(REPO), "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True).stdout)


def words(text: str) -> str:
    return " ".join(text.split())


def extra_fields(data: bytes):
    """(id, payload) of each field in a zip entry's extra data."""
    fields, pos = [], 0
    while pos + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, pos)
        fields.append((kind, data[pos + 4:pos + 4 + size]))
        pos += 4 + size
    return fields


def oldest_windows(exe: Path):
    """The oldest Windows version that quorvel.exe's headers and import table allow, and why."""
    import pefile  # python3-pefile; imported here so the web cases do without it
    pe = pefile.PE(str(exe), fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
                               pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]])
    header = pe.OPTIONAL_HEADER
    reasons = [((header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion),
                "its OS version"),
               ((header.MajorSubsystemVersion, header.MinorSubsystemVersion),
                "its subsystem version")]
    for entry in (getattr(pe, "DIRECTORY_ENTRY_IMPORT", []) +
                  getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])):
        dll = entry.dll.decode().lower()
        if dll in DLLS_SINCE:
            reasons.append((DLLS_SINCE[dll], dll))
        if dll.startswith(("api-ms-win-", "ext-ms-win-")):
            reasons.append(((6, 1), dll))
        names = {i.name.decode() for i in entry.imports if i.name}
        for version, functions in FUNCTIONS_SINCE.get(dll, {}).items():
            reasons += [(version, f"{dll} {f}") for f in functions if f in names]
    return max(reasons)


class ZipCases:
    """What both .zip files must be; the subclasses say which .zip (its name in tools/builds,
    tests/harness/release.py) and what else."""
    release = ""

    @classmethod
    def setUpClass(cls):
        cls.archive = release_file(cls.release)
        folder = os.environ.get("QUORVEL_UNPACKED")
        if not folder:
            raise AssertionError("QUORVEL_UNPACKED is not set (ctest sets it)")
        cls.unpacked = Path(folder)
        cls.readme_bytes = (cls.unpacked / "README.txt").read_bytes()
        cls.readme = cls.readme_bytes.decode("ascii")

    def test_readme_is_plain_text_for_its_reader(self):
        for pattern, what in NOT_PLAIN_TEXT:
            with self.subTest(what):
                self.assertIsNone(re.search(pattern, self.readme), f"README.txt holds {what}")
        lines = self.readme.splitlines()
        self.assertLessEqual(max(len(line) for line in lines), 76, "a line too long to read")
        self.assertIn("MIT licence", self.readme)
        self.assertIn("LICENSE.txt", self.readme)
        self.assertTrue((self.unpacked / "LICENSE.txt").is_file())

    def test_readme_says_what_readme_md_says(self):
        # The shared text is written once (docs/readme/); README.md and the README.txt files
        # must both carry it.
        readme_md = words((REPO / "README.md").read_text())
        for name in ("about.txt", "controls.txt"):
            shared = words((REPO / "docs/readme" / name).read_text())
            with self.subTest(name):
                self.assertTrue(shared in words(self.readme), f"README.txt leaves out {name}")
                self.assertTrue(shared in readme_md, f"README.md no longer says docs/readme/{name}")

    def test_entries_carry_the_commits_time_no_owner_and_name_order(self):
        epoch = commit_time()
        # DOS times have two-second steps and no zone; the release writes them in UTC.
        dos = time.gmtime(epoch - epoch % 2)[:6]
        with zipfile.ZipFile(self.archive) as z, open(self.archive, "rb") as raw:
            infos = z.infolist()
            names = [i.filename for i in infos]
            self.assertEqual(names, sorted(names))
            for info in infos:
                raw.seek(info.header_offset + 28)
                name_size, extra_size = struct.unpack("<HH", raw.read(4))
                raw.seek(name_size, 1)
                local = raw.read(extra_size)
                with self.subTest(info.filename):
                    self.assertEqual(info.date_time, dos, "not the commit's time; a release "
                                     "made before the last commit is remade by scripts/release.sh")
                    self.assertIn(info.external_attr >> 16, (0o100644, 0o100755))
                    for header, data in (("central", info.extra), ("local", local)):
                        for kind, payload in extra_fields(data):
                            if kind == 0x5455:  # Unix times after a flags byte
                                times = struct.unpack_from(f"<{(len(payload) - 1) // 4}I",
                                                           payload, 1)
                                self.assertEqual(set(times), {epoch}, header)
                            elif kind == 0x7875:  # version, then sized uid and gid
                                uid_size = payload[1]
                                uid = int.from_bytes(payload[2:2 + uid_size], "little")
                                gid = int.from_bytes(payload[3 + uid_size:], "little")
                                self.assertEqual((uid, gid), (0, 0), header)


class WindowsZip(ZipCases, unittest.TestCase):
    release = "windows"

    def test_readme_has_windows_line_ends(self):
        self.assertGreater(self.readme_bytes.count(b"\r\n"), 10)
        self.assertEqual(self.readme_bytes.count(b"\n"), self.readme_bytes.count(b"\r\n"),
                         "a line ends without CR")
        self.assertEqual(self.readme_bytes.count(b"\r"), self.readme_bytes.count(b"\r\n"))
        self.assertTrue(self.readme_bytes.endswith(b"\r\n"))
        licence = (self.unpacked / "LICENSE.txt").read_bytes()
        self.assertEqual(licence.count(b"\n"), licence.count(b"\r\n"), "LICENSE.txt")

    def test_readme_tells_a_windows_user_how_to_start_it(self):
        for wanted in ("Double-click quorvel.exe", "nothing to install", "no DLL", "START", "Esc",
                       '"Zoomer"', '"Stretch"', "tested under Wine"):
            with self.subTest(wanted):
                self.assertIn(wanted, words(self.readme))
        self.assertNotIn("Debian", self.readme)

    def test_readme_names_the_oldest_windows_the_exe_allows(self):
        version, reason = oldest_windows(self.unpacked / "quorvel.exe")
        name = WINDOWS[version]
        self.assertTrue(f"Windows {name} or later" in words(self.readme),
                        f"README.txt does not say Windows {name} or later, which quorvel.exe "
                        f"needs ({reason})")
        # Nothing older is named as enough.
        for older, older_name in WINDOWS.items():
            if older < version:
                self.assertFalse(f"Windows {older_name}" in words(self.readme),
                                 f"README.txt names Windows {older_name}; quorvel.exe needs "
                                 f"{name} ({reason})")

    def test_exe_time_stamp_is_the_commits_or_zero_under_a_true_checksum(self):
        import pefile
        pe = pefile.PE(str(self.unpacked / "quorvel.exe"), fast_load=True)
        self.assertIn(pe.FILE_HEADER.TimeDateStamp, (0, commit_time()),
                      "time stamp neither the commit's nor zero: run scripts/release.sh")
        self.assertEqual(pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())


class WebZip(ZipCases, unittest.TestCase):
    release = "web"

    def test_readme_tells_how_to_publish_the_page(self):
        text = words(self.readme)
        for wanted in ("static web server", "index.html", "http://", "https://",
                       "application/wasm", "WebAssembly", "Firefox", "Chrome", "Safari", "START"):
            with self.subTest(wanted):
                self.assertIn(wanted, text)
