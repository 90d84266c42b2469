#!/usr/bin/env python3
"""Checks the make-up of the 32-bit Windows program file.

    pecheck.py [--json] [--layout FILE] program.exe

Reads the PE headers, the import table and the resource tree (no Windows, no third-party module)
and checks what a clean Windows needs to run the program as we ship it: PE32 for i386, GUI
subsystem, ASLR and DEP on, only Windows system DLLs imported (the C++ runtime linked in), and the
resources MAINICON, TFORM1 (the window layout; with --layout it must equal FILE byte for byte), the
application manifest (id 1) and a version resource. Prints every failure and exits 1, else exits 0.
--json prints what was read, failures included, instead of the text report.
"""

import argparse
import hashlib
import json
import struct
import sys
import xml.etree.ElementTree as ET

IMAGE_FILE_MACHINE_I386 = 0x14C
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
PE32_MAGIC = 0x10B
SUBSYSTEM_GUI = 2
DLL_DYNAMIC_BASE = 0x0040
DLL_NX_COMPAT = 0x0100

DIR_IMPORT = 1
DIR_RESOURCE = 2
DIR_BASERELOC = 5
DIR_DELAY_IMPORT = 13

RT_ICON = 3
RT_RCDATA = 10
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
RESOURCE_TYPE_NAMES = {
    1: "RT_CURSOR", 2: "RT_BITMAP", 3: "RT_ICON", 4: "RT_MENU", 5: "RT_DIALOG", 6: "RT_STRING",
    9: "RT_ACCELERATOR", 10: "RT_RCDATA", 12: "RT_GROUP_CURSOR", 14: "RT_GROUP_ICON",
    16: "RT_VERSION", 24: "RT_MANIFEST",
}

SUBSYSTEM_NAMES = {1: "native", 2: "GUI", 3: "console"}
DLL_CHARACTERISTIC_NAMES = {
    0x0020: "HIGH_ENTROPY_VA", 0x0040: "DYNAMIC_BASE", 0x0080: "FORCE_INTEGRITY",
    0x0100: "NX_COMPAT", 0x0200: "NO_ISOLATION", 0x0400: "NO_SEH", 0x0800: "NO_BIND",
    0x1000: "APPCONTAINER", 0x2000: "WDM_DRIVER", 0x4000: "GUARD_CF",
    0x8000: "TERMINAL_SERVER_AWARE",
}

# DLLs that every supported Windows ships. Anything else (libstdc++-6, libgcc_s_dw2-1,
# libwinpthread-1, a Qt DLL...) would make the program fail to start on a clean machine.
SYSTEM_DLLS = frozenset(
    name + ".dll"
    for name in (
        "kernel32", "user32", "gdi32", "comctl32", "comdlg32", "winmm", "msvcrt", "advapi32",
        "shell32", "shlwapi", "ole32", "oleaut32", "uxtheme", "dwmapi", "imm32",
        "version", "msimg32", "ntdll", "rpcrt4", "ws2_32", "winspool", "ucrtbase",
    )) | {"winspool.drv"}
# The universal C runtime's forwarders, present from Windows 10 on.
SYSTEM_DLL_PREFIXES = ("api-ms-win-crt-", "api-ms-win-core-")

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
}


class PEError(Exception):
    """The file is not a PE image we can read."""


def is_system_dll(name):
    lower = name.lower()
    return lower in SYSTEM_DLLS or lower.startswith(SYSTEM_DLL_PREFIXES)


def check_imports(dlls):
    """Failures for imported DLLs that are not part of Windows."""
    return [f"imports {name}, which is not a Windows system DLL" for name in dlls
            if not is_system_dll(name)]


def _local(tag):
    return tag.rsplit("}", 1)[-1]


def read_manifest(data):
    """The parts of an application manifest we care about; raises ValueError if unreadable."""
    text = data.rstrip(b"\0 \t\r\n")
    try:
        root = ET.fromstring(text)
    except ET.ParseError as error:
        raise ValueError(f"manifest is not well-formed XML: {error}") from None
    dependencies = []
    for dependent in root.iter():
        if _local(dependent.tag) != "dependentAssembly":
            continue
        identities = [child.attrib for child in dependent if _local(child.tag) == "assemblyIdentity"]
        dependencies.append(dict(identities[0]) if len(identities) == 1 else {"identities": identities})
    levels = [dict(element.attrib) for element in root.iter()
              if _local(element.tag) == "requestedExecutionLevel"]
    return {
        "root": root.tag,
        "manifestVersion": root.attrib.get("manifestVersion"),
        "dependencies": dependencies,
        "requestedExecutionLevels": levels,
    }


def check_manifest(data):
    """Failures of an application manifest (its raw bytes)."""
    try:
        manifest = read_manifest(data)
    except ValueError as error:
        return [str(error)]
    failures = []
    if manifest["root"] != f"{{{ASM_V1}}}assembly" or manifest["manifestVersion"] != "1.0":
        failures.append(f"manifest root is {manifest['root']} manifestVersion="
                        f"{manifest['manifestVersion']}, want assembly in {ASM_V1}, version 1.0")
    dependencies = manifest["dependencies"]
    if len(dependencies) != 1:
        failures.append(f"manifest has {len(dependencies)} dependentAssembly elements, want exactly 1 "
                        "(Common-Controls 6.0.0.0)")
    for dependency in dependencies:
        wrong = {key: dependency.get(key) for key, value in COMMON_CONTROLS.items()
                 if dependency.get(key) != value}
        if wrong:
            failures.append(f"manifest dependentAssembly {dependency} differs from "
                            f"{COMMON_CONTROLS} in {sorted(wrong)}")
    levels = manifest["requestedExecutionLevels"]
    if len(levels) != 1:
        failures.append(f"manifest has {len(levels)} requestedExecutionLevel elements, want 1")
    for level in levels:
        if level.get("level") != "asInvoker" or level.get("uiAccess") != "false":
            failures.append(f"manifest requestedExecutionLevel is {level}, "
                            "want level asInvoker, uiAccess false")
    return failures


def _utf16z(data, offset, end):
    """A NUL-terminated UTF-16LE string at offset and the offset after its NUL."""
    position = offset
    while position + 1 < end and data[position:position + 2] != b"\0\0":
        position += 2
    if position + 1 >= end:
        raise ValueError("unterminated string")
    return data[offset:position].decode("utf-16-le"), position + 2


def _align4(offset):
    return (offset + 3) & ~3


def _version_node(data, offset):
    """One VS_VERSIONINFO-style node: (key, value, children, end)."""
    if offset + 6 > len(data):
        raise ValueError("truncated version node")
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise ValueError("bad version node length")
    key, position = _utf16z(data, offset + 6, end)
    position = _align4(position)
    if value_type == 1:  # text: the length counts UTF-16 units, NUL included
        raw = data[position:min(position + 2 * value_length, end)]
        value = raw.decode("utf-16-le").rstrip("\0")
        position += 2 * value_length
    else:
        value = data[position:position + value_length]
        position += value_length
    children = []
    position = _align4(position)
    while position + 6 <= end:
        child = _version_node(data, position)
        children.append(child[:3])
        if child[3] <= position:
            break
        position = _align4(child[3])
    return key, value, children, end


def read_version(data):
    """File and product version and the strings of a version resource; raises ValueError."""
    key, value, children, _ = _version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"version resource key is {key!r}")
    if len(value) < 52:
        raise ValueError("version resource has no VS_FIXEDFILEINFO")
    fields = struct.unpack_from("<13I", value)
    if fields[0] != 0xFEEF04BD:
        raise ValueError(f"VS_FIXEDFILEINFO signature is {fields[0]:#x}")

    def dotted(high, low):
        return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"

    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, text, _ in entries:
                    strings[name] = text
    return {"file_version": dotted(fields[2], fields[3]),
            "product_version": dotted(fields[4], fields[5]), "strings": strings}


class PEImage:
    """The headers, imports and resources of a PE file held in memory."""

    def __init__(self, data):
        self.data = data
        if len(data) < 0x40 or data[:2] != b"MZ":
            raise PEError("no MZ header: not a Windows executable")
        pe = self._u32(0x3C)
        if self._bytes(pe, 4) != b"PE\0\0":
            raise PEError("no PE signature")
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", self._bytes(pe + 4, 20))
        optional = pe + 24
        self.magic = self._u16(optional)
        if self.magic != PE32_MAGIC:
            # PE32+ moves every later field; report what was found and read no further.
            self.subsystem = self.dll_characteristics = None
            self.directories = []
            self.sections = []
            return
        self.subsystem = self._u16(optional + 68)
        self.dll_characteristics = self._u16(optional + 70)
        directory_count = min(self._u32(optional + 92), 16)
        self.directories = [struct.unpack_from("<II", self._bytes(optional + 96 + 8 * i, 8))
                            for i in range(directory_count)]
        self.sections = []
        table = optional + optional_size
        for i in range(section_count):
            raw = self._bytes(table + 40 * i, 40)
            name = raw[:8].rstrip(b"\0").decode("latin-1")
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", raw, 8)
            self.sections.append((name, rva, max(virtual_size, raw_size), raw_offset, raw_size))

    def _bytes(self, offset, size):
        if offset < 0 or offset + size > len(self.data):
            raise PEError(f"truncated file: needs bytes {offset:#x}..{offset + size:#x}")
        return self.data[offset:offset + size]

    def _u16(self, offset):
        return struct.unpack("<H", self._bytes(offset, 2))[0]

    def _u32(self, offset):
        return struct.unpack("<I", self._bytes(offset, 4))[0]

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for _, start, size, raw_offset, raw_size in self.sections:
            if start <= rva < start + size:
                if rva - start >= raw_size:
                    raise PEError(f"RVA {rva:#x} lies in uninitialised data")
                return raw_offset + rva - start
        raise PEError(f"RVA {rva:#x} is in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        end = self.data.find(b"\0", start)
        if end < 0:
            raise PEError("unterminated name")
        return self.data[start:end].decode("latin-1")

    def has_relocations(self):
        return (not self.characteristics & IMAGE_FILE_RELOCS_STRIPPED
                and self.directory(DIR_BASERELOC)[1] > 0)

    def imports(self):
        """Names of the DLLs in the import table, then the delay-load table."""
        # Each table is an array of descriptors ended by an all-zero one; they differ in the
        # descriptor's size and in which of its fields holds the RVA of the DLL's name.
        return (self._dll_names(DIR_IMPORT, "<5I", name_field=3)
                + self._dll_names(DIR_DELAY_IMPORT, "<8I", name_field=1))

    def _dll_names(self, directory, descriptor_format, name_field):
        names = []
        rva, size = self.directory(directory)
        if rva and size:
            position = self.offset(rva)
            step = struct.calcsize(descriptor_format)
            while True:
                descriptor = struct.unpack_from(descriptor_format, self._bytes(position, step))
                if not any(descriptor):
                    break
                names.append(self.c_string(descriptor[name_field]))
                position += step
        return names

    def resources(self):
        """Every resource as (type, name, language, bytes); names are str, ids int."""
        rva, size = self.directory(DIR_RESOURCE)
        if not rva or not size:
            return []
        base = self.offset(rva)
        found = []

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self._bytes(base + directory + 12, 4))
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self._bytes(base + directory + 16 + 8 * i, 8))
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    length = self._u16(at)
                    name = self._bytes(at + 2, 2 * length).decode("utf-16-le")
                yield name, target

        def walk(directory, path):
            for name, target in entries(directory):
                if target & 0x80000000:
                    if len(path) < 2:
                        walk(target & 0x7FFFFFFF, path + [name])
                elif len(path) == 2:
                    data_rva, data_size = struct.unpack_from("<II", self._bytes(base + target, 8))
                    found.append((path[0], path[1], name,
                                  self._bytes(self.offset(data_rva), data_size)))

        walk(0, [])
        return found


def _same_name(name, wanted):
    # Windows upper-cases resource names when it looks them up.
    return isinstance(name, str) and name.upper() == wanted


def examine(data, layout=None):
    """What the file holds (a dict for --json) and the list of failures."""
    report = {"failures": []}
    failures = report["failures"]
    try:
        image = PEImage(data)
        report.update({
            "machine": f"{image.machine:#06x}",
            "optional_header_magic": f"{image.magic:#05x}",
        })
        if image.machine != IMAGE_FILE_MACHINE_I386:
            failures.append(f"machine is {image.machine:#06x}, want {IMAGE_FILE_MACHINE_I386:#06x} (i386)")
        if image.magic != PE32_MAGIC:
            failures.append(f"optional header magic is {image.magic:#x}, want {PE32_MAGIC:#x} (PE32)")
            return report
        flags = image.dll_characteristics
        report.update({
            "subsystem": SUBSYSTEM_NAMES.get(image.subsystem, str(image.subsystem)),
            "dll_characteristics": [name for bit, name in sorted(DLL_CHARACTERISTIC_NAMES.items())
                                    if flags & bit],
            "base_relocations": image.has_relocations(),
        })
        if image.subsystem != SUBSYSTEM_GUI:
            failures.append(f"subsystem is {report['subsystem']}, want GUI ({SUBSYSTEM_GUI})")
        if not flags & DLL_DYNAMIC_BASE:
            failures.append("DllCharacteristics lacks DYNAMIC_BASE (ASLR)")
        elif not image.has_relocations():
            failures.append("DYNAMIC_BASE is set but the base relocations are stripped: no ASLR")
        if not flags & DLL_NX_COMPAT:
            failures.append("DllCharacteristics lacks NX_COMPAT (DEP)")

        report["imports"] = image.imports()
        failures.extend(check_imports(report["imports"]))

        resources = image.resources()
        report["resources"] = [
            {"type": RESOURCE_TYPE_NAMES.get(kind, kind), "name": name, "language": language,
             "size": len(blob), "sha256": hashlib.sha256(blob).hexdigest()}
            for kind, name, language, blob in resources]
        examine_resources(resources, layout, report, failures)
    except PEError as error:
        failures.append(str(error))
    return report


def examine_resources(resources, layout, report, failures):
    def named(kind, wanted):
        return [blob for k, name, _, blob in resources if k == kind and _same_name(name, wanted)]

    groups = named(RT_GROUP_ICON, "MAINICON")
    if len(groups) != 1:
        failures.append(f"{len(groups)} RT_GROUP_ICON resources named MAINICON, want 1")
    else:
        # The group only lists icon images by id; each must be there as an RT_ICON.
        group = groups[0]
        icons = {name for kind, name, _, _ in resources if kind == RT_ICON}
        count = struct.unpack_from("<H", group, 4)[0] if len(group) >= 6 else 0
        members = [struct.unpack_from("<H", group, 6 + 14 * i + 12)[0]
                   for i in range(count) if 6 + 14 * (i + 1) <= len(group)]
        report["main_icon_images"] = members
        if not members:
            failures.append("MAINICON lists no icon image")
        missing = [member for member in members if member not in icons]
        if missing:
            failures.append(f"MAINICON lists icon images {missing} that are not in the file")

    forms = named(RT_RCDATA, "TFORM1")
    if len(forms) != 1:
        failures.append(f"{len(forms)} RT_RCDATA resources named TFORM1, want 1")
    elif not forms[0].strip():
        failures.append("TFORM1 is empty")
    elif layout is not None and forms[0] != layout:
        failures.append("TFORM1 differs from the layout file")

    manifests = [blob for kind, name, _, blob in resources if kind == RT_MANIFEST and name == 1]
    other = [name for kind, name, _, _ in resources if kind == RT_MANIFEST and name != 1]
    if other:
        failures.append(f"RT_MANIFEST resources with ids {other}; the program's own must be id 1")
    if len(manifests) != 1:
        failures.append(f"{len(manifests)} RT_MANIFEST resources with id 1, want 1")
    else:
        try:
            report["manifest"] = read_manifest(manifests[0])
        except ValueError:
            pass
        failures.extend(check_manifest(manifests[0]))

    versions = [blob for kind, _, _, blob in resources if kind == RT_VERSION]
    if len(versions) != 1:
        failures.append(f"{len(versions)} RT_VERSION resources, want 1")
    else:
        try:
            report["version"] = read_version(versions[0])
        except (ValueError, struct.error, UnicodeDecodeError) as error:
            failures.append(f"RT_VERSION is unreadable: {error}")


def print_report(path, report):
    print(f"{path}:")
    for key in ("machine", "optional_header_magic", "subsystem", "dll_characteristics",
                "base_relocations", "imports"):
        if key in report:
            value = report[key]
            print(f"  {key}: {', '.join(value) if isinstance(value, list) else value}")
    for resource in report.get("resources", []):
        print(f"  resource {resource['type']} {resource['name']!r} lang {resource['language']}: "
              f"{resource['size']} bytes")
    if "version" in report:
        print(f"  version: {report['version']['file_version']} {report['version']['strings']}")
    for failure in report["failures"]:
        print(f"FAIL: {failure}")
    print("FAILED" if report["failures"] else "OK")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the .exe to check")
    parser.add_argument("--json", action="store_true", help="print what was read as JSON")
    parser.add_argument("--layout", help="file TFORM1 must equal byte for byte")
    args = parser.parse_args(argv)
    try:
        with open(args.program, "rb") as file:
            data = file.read()
        layout = None
        if args.layout:
            with open(args.layout, "rb") as file:
                layout = file.read()
    except OSError as error:
        print(f"pecheck: {error}", file=sys.stderr)
        return 2
    report = examine(data, layout)
    if args.json:
        json.dump(report, sys.stdout, indent=2, default=str)
        print()
    else:
        print_report(args.program, report)
    return 1 if report["failures"] else 0


if __name__ == "__main__":
    sys.exit(main())
