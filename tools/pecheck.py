#!/usr/bin/env python3
"""Checks the make-up of the 32-bit Windows program file.

    pecheck.py [--json] [--layout FILE] program.exe

Reads the file with pefile (Debian: python3-pefile) and checks what a clean Windows needs to run
the program as we ship it: PE32 for i386, GUI subsystem, ASLR and DEP on, only Windows system
DLLs imported (the C++ runtime linked in), and the resources MAINICON (in colour at 16, 24, 32,
48 and 256 px, the 256 px image a PNG), TFORM1 (the window layout; with --layout it must equal
FILE byte for byte), the application manifest (id 1) and a version resource. Prints every
failure and exits 1, else exits 0. --json prints what was read, failures included, instead of the
text report.
"""

import argparse
import hashlib
import json
import struct
import sys
import xml.etree.ElementTree as ET

try:
    import pefile
except ImportError:
    sys.exit("pecheck: needs Python's pefile module (Debian package python3-pefile; "
             "scripts/install-deps.sh test installs it)")

I386 = pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]
PE32 = pefile.OPTIONAL_HEADER_MAGIC_PE
GUI = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
RELOCS_STRIPPED = pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
DYNAMIC_BASE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]
NX_COMPAT = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]
RT = pefile.RESOURCE_TYPE
DIRECTORIES = [pefile.DIRECTORY_ENTRY[name] for name in (
    "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT",
    "IMAGE_DIRECTORY_ENTRY_RESOURCE")]
BASERELOC = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]

SUBSYSTEM_NAMES = {1: "native", 2: "GUI", 3: "console"}
DLL_CHARACTERISTIC_NAMES = sorted(
    ((name[len("IMAGE_DLLCHARACTERISTICS_"):], bit)
     for name, bit in pefile.retrieve_flags(pefile.DLL_CHARACTERISTICS, "IMAGE_DLLCHARACTERISTICS_")),
    key=lambda pair: pair[1])

# DLLs that every supported Windows ships. Anything else (libstdc++-6, libgcc_s_dw2-1,
# libwinpthread-1, a Qt DLL...) would make the program fail to start on a clean machine.
SYSTEM_DLLS = frozenset(
    name + ".dll"
    for name in (
        "kernel32", "user32", "gdi32", "comctl32", "comdlg32", "winmm", "msvcrt", "advapi32",
        "shell32", "shlwapi", "ole32", "oleaut32", "oleacc", "uxtheme", "dwmapi", "imm32",
        "version", "msimg32", "ntdll", "rpcrt4", "ws2_32", "winspool", "ucrtbase",
    )) | {"winspool.drv"}
# The universal C runtime's forwarders, present from Windows 10 on.
SYSTEM_DLL_PREFIXES = ("api-ms-win-crt-", "api-ms-win-core-")

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
DPI_SETTINGS = {
    "dpiAware": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "dpiAwareness": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
}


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
    # DPI settings count only in their own namespaces, inside application/windowsSettings.
    dpi = {"dpiAware": [], "dpiAwareness": []}
    for application in root.findall(f"{{{ASM_V3}}}application"):
        for settings in application.findall(f"{{{ASM_V3}}}windowsSettings"):
            for name, namespace in DPI_SETTINGS.items():
                dpi[name] += [(element.text or "").strip() for element in settings.findall(f"{{{namespace}}}{name}")]
    return {
        "root": root.tag,
        "manifestVersion": root.attrib.get("manifestVersion"),
        "dependencies": dependencies,
        "requestedExecutionLevels": levels,
        **dpi,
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
    # Per-monitor DPI awareness: "true/pm" for Windows 8.1 to 10 1511 (older ones read it as
    # system-aware), and from 10 1607 on the list, per-monitor v2 first, per-monitor after it
    # for the versions that know only that.
    aware = manifest["dpiAware"]
    if [value.lower() for value in aware] != ["true/pm"]:
        failures.append(f"manifest dpiAware is {aware}, want one, true/pm")
    awareness = manifest["dpiAwareness"]
    wanted = ["permonitorv2", "permonitor"]
    if len(awareness) != 1 or [v.strip().lower() for v in awareness[0].split(",")] != wanted:
        failures.append(f"manifest dpiAwareness is {awareness}, want one, PerMonitorV2, PerMonitor")
    return failures


# The icon sizes Windows picks from: the small and big icon at 96 to 144 dpi, and Explorer's
# largest view. A missing size is scaled from another; a 1-bit image shows the generic icon.
ICON_SIZES = (16, 24, 32, 48, 256)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _icon_image(data):
    """(width, height, bits per pixel, 'png' or 'dib') of one RT_ICON image, or ValueError."""
    if data.startswith(PNG_SIGNATURE):
        if len(data) < 33 or data[12:16] != b"IHDR":
            raise ValueError("PNG without its header")
        width, height, depth, colour = struct.unpack_from(">IIBB", data, 16)
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour, 0)
        # A palette image is as deep as one index; the palette's colours do not count.
        return width, height, depth * channels, "png"
    if len(data) < 16 or struct.unpack_from("<I", data)[0] != 40:
        raise ValueError("neither a PNG nor a BITMAPINFOHEADER")
    width, height2, _, bits = struct.unpack_from("<iiHH", data, 4)
    return width, height2 // 2, bits, "dib"  # the height counts the AND mask's rows too


def check_main_icon(images):
    """Failures of MAINICON's images, given as the bytes of each RT_ICON the group lists."""
    failures = []
    sizes = {}
    for index, data in enumerate(images):
        try:
            width, height, bits, kind = _icon_image(data)
        except ValueError as error:
            failures.append(f"MAINICON image {index + 1} is unreadable: {error}")
            continue
        sizes[width] = (height, bits, kind)
        if width != height:
            failures.append(f"MAINICON image {index + 1} is {width} x {height}, not square")
        if bits < 24:
            failures.append(f"MAINICON's {width} px image has {bits} bits per pixel, want colour "
                            "(24 or 32)")
    missing = [size for size in ICON_SIZES if size not in sizes]
    if missing:
        failures.append(f"MAINICON lacks the sizes {missing} (has {sorted(sizes)})")
    if 256 in sizes and sizes[256][2] != "png":
        failures.append("MAINICON's 256 px image is not a PNG")
    return failures


def _name(entry):
    """A resource directory entry's name (str) or id (int)."""
    return str(entry.name) if entry.name is not None else entry.id


def _children(entry):
    directory = getattr(entry, "directory", None)
    return directory.entries if directory else []


def resources(pe):
    """Every resource as (type, name, language, bytes); names are str, ids int."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    found = []
    for kind in root.entries if root else []:
        for name in _children(kind):
            for language in _children(name):
                if hasattr(language, "data"):
                    where = language.data.struct
                    found.append((_name(kind), _name(name), language.id,
                                  pe.get_data(where.OffsetToData, where.Size)))
    return found


def imports(pe):
    """Names of the DLLs in the import table, then the delay-load table."""
    return [entry.dll.decode("latin-1")
            for table in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT")
            for entry in getattr(pe, table, [])]


def read_version(pe):
    """File and product version and the strings of the version resource; raises ValueError."""
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        raise ValueError("it has no VS_FIXEDFILEINFO")
    fixed = fixed[0]
    if fixed.Signature != 0xFEEF04BD:
        raise ValueError(f"VS_FIXEDFILEINFO signature is {fixed.Signature:#x}")

    def dotted(high, low):
        return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"

    strings = {}
    for info in (getattr(pe, "FileInfo", None) or [[]])[0]:
        for table in getattr(info, "StringTable", []):
            for key, value in table.entries.items():
                strings[key.decode("utf-8")] = value.decode("utf-8")
    return {"file_version": dotted(fixed.FileVersionMS, fixed.FileVersionLS),
            "product_version": dotted(fixed.ProductVersionMS, fixed.ProductVersionLS),
            "strings": strings}


def _same_name(name, wanted):
    # Windows upper-cases resource names when it looks them up.
    return isinstance(name, str) and name.upper() == wanted


def examine(data, layout=None):
    """What the file holds (a dict for --json) and the list of failures."""
    report = {"failures": []}
    failures = report["failures"]
    try:
        pe = pefile.PE(data=data, fast_load=True)
    except pefile.PEFormatError as error:
        failures.append(f"not a readable PE file: {error.value}")
        return report
    machine, magic = pe.FILE_HEADER.Machine, pe.OPTIONAL_HEADER.Magic
    report.update({"machine": f"{machine:#06x}", "optional_header_magic": f"{magic:#05x}"})
    if machine != I386:
        failures.append(f"machine is {machine:#06x}, want {I386:#06x} (i386)")
    if magic != PE32:
        # PE32+ is another program altogether; its other fields say nothing about ours.
        failures.append(f"optional header magic is {magic:#x}, want {PE32:#x} (PE32)")
        return report
    for section in pe.sections:
        end = section.PointerToRawData + section.SizeOfRawData
        if end > len(data):
            name = section.Name.rstrip(b"\0").decode("latin-1")
            failures.append(f"truncated file: section {name} ends at {end:#x}, the file at {len(data):#x}")
            return report

    pe.parse_data_directories(directories=DIRECTORIES)
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    directories = pe.OPTIONAL_HEADER.DATA_DIRECTORY
    relocations = (not pe.FILE_HEADER.Characteristics & RELOCS_STRIPPED and len(directories) > BASERELOC
                   and directories[BASERELOC].Size > 0)
    subsystem = pe.OPTIONAL_HEADER.Subsystem
    report.update({
        "subsystem": SUBSYSTEM_NAMES.get(subsystem, str(subsystem)),
        "dll_characteristics": [name for name, bit in DLL_CHARACTERISTIC_NAMES if flags & bit],
        "base_relocations": relocations,
    })
    if subsystem != GUI:
        failures.append(f"subsystem is {report['subsystem']}, want GUI ({GUI})")
    if not flags & DYNAMIC_BASE:
        failures.append("DllCharacteristics lacks DYNAMIC_BASE (ASLR)")
    elif not relocations:
        failures.append("DYNAMIC_BASE is set but the base relocations are stripped: no ASLR")
    if not flags & NX_COMPAT:
        failures.append("DllCharacteristics lacks NX_COMPAT (DEP)")

    report["imports"] = imports(pe)
    failures.extend(check_imports(report["imports"]))

    found = resources(pe)
    report["resources"] = [
        {"type": RT.get(kind, kind), "name": name, "language": language,
         "size": len(blob), "sha256": hashlib.sha256(blob).hexdigest()}
        for kind, name, language, blob in found]
    examine_resources(pe, found, layout, report, failures)
    return report


def examine_resources(pe, found, layout, report, failures):
    def named(kind, wanted):
        return [blob for k, name, _, blob in found if k == RT[kind] and _same_name(name, wanted)]

    groups = named("RT_GROUP_ICON", "MAINICON")
    if len(groups) != 1:
        failures.append(f"{len(groups)} RT_GROUP_ICON resources named MAINICON, want 1")
    else:
        # The group (a GRPICONDIR) only lists icon images by id; each must be there as an RT_ICON.
        group = groups[0]
        icons = {name: blob for kind, name, _, blob in found if kind == RT["RT_ICON"]}
        count = struct.unpack_from("<H", group, 4)[0] if len(group) >= 6 else 0
        members = [struct.unpack_from("<H", group, 6 + 14 * i + 12)[0]
                   for i in range(count) if 6 + 14 * (i + 1) <= len(group)]
        report["main_icon_images"] = members
        if not members:
            failures.append("MAINICON lists no icon image")
        missing = [member for member in members if member not in icons]
        if missing:
            failures.append(f"MAINICON lists icon images {missing} that are not in the file")
        elif members:
            failures.extend(check_main_icon([icons[member] for member in members]))

    forms = named("RT_RCDATA", "TFORM1")
    if len(forms) != 1:
        failures.append(f"{len(forms)} RT_RCDATA resources named TFORM1, want 1")
    elif not forms[0].strip():
        failures.append("TFORM1 is empty")
    elif layout is not None and forms[0] != layout:
        failures.append("TFORM1 differs from the layout file")

    manifests = [blob for kind, name, _, blob in found if kind == RT["RT_MANIFEST"] and name == 1]
    other = [name for kind, name, _, _ in found if kind == RT["RT_MANIFEST"] and name != 1]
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

    versions = [blob for kind, _, _, blob in found if kind == RT["RT_VERSION"]]
    if len(versions) != 1:
        failures.append(f"{len(versions)} RT_VERSION resources, want 1")
    else:
        try:
            report["version"] = read_version(pe)
        except (ValueError, UnicodeDecodeError) as error:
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
