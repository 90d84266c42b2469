#!/usr/bin/env python3
"""Reads the exploit mitigations off built ELF executables with readelf.

    check_elf.py EXECUTABLE...

For each file: PIE (an ELF of type DYN with the PIE flag), full RELRO (a GNU_RELRO segment and
BIND_NOW, so the whole relocation table is read-only before main), the stack protector (it calls
__stack_chk_fail) and _FORTIFY_SOURCE (no plain printf-family call that fortification would have
replaced; checked variants such as __memcpy_chk are listed). Prints one line per file and
mitigation and exits 1 if any is missing, 2 if a file cannot be read.
"""
import re
import subprocess
import sys


# With _FORTIFY_SOURCE=2 and optimisation, glibc's headers route every call of these to __*_chk.
ALWAYS_CHECKED = {"printf", "fprintf", "vprintf", "vfprintf", "dprintf", "vdprintf"}


def readelf(*args):
    result = subprocess.run(["readelf", "-W", *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.strip() or f"readelf {' '.join(args)} failed")
    return result.stdout


def mitigations(path):
    header = readelf("-h", path)
    segments = readelf("-l", path)
    dynamic = readelf("-d", path)
    symbols = readelf("--dyn-syms", path)

    elf_type = re.search(r"^\s*Type:\s*(\S+)", header, re.M)
    flags_1 = " ".join(re.findall(r"\(FLAGS_1\)\s+Flags:(.*)$", dynamic, re.M))
    flags = " ".join(re.findall(r"\(FLAGS\)\s+(.*)$", dynamic, re.M))
    bind_now = "BIND_NOW" in flags or re.search(r"\bNOW\b", flags_1) or "(BIND_NOW)" in dynamic
    # Num: Value Size Type Bind Vis Ndx Name[@version] [(n)]
    imported = {f[7].split("@")[0] for f in (line.split() for line in symbols.splitlines())
                if len(f) >= 8 and f[6] == "UND"}
    checked = sorted(s for s in imported if re.fullmatch(r"__\w+_chk", s) and s != "__stack_chk_fail")

    # Fortification leaves a mark only where it could check something: a call with a buffer size
    # known at compile time becomes __memcpy_chk and the like. A program may have no such call, so
    # "none" is no proof. The printf family is different: at level 2 every call goes to its checked
    # variant, so a plain printf in the import table proves the checks were off.
    unchecked = sorted(imported & ALWAYS_CHECKED)
    if checked:
        fortify_detail = "calls " + ", ".join(checked[:4]) + (" ..." if len(checked) > 4 else "")
    elif unchecked:
        fortify_detail = "calls unchecked " + ", ".join(unchecked)
    else:
        fortify_detail = "no call it would check"

    return [
        ("PIE", bool(elf_type and elf_type.group(1) == "DYN" and re.search(r"\bPIE\b", flags_1)),
         f"type {elf_type.group(1) if elf_type else '?'}, FLAGS_1:{flags_1 or ' none'}"),
        ("full RELRO", bool(re.search(r"^\s*GNU_RELRO\b", segments, re.M) and bind_now),
         "GNU_RELRO " + ("present" if "GNU_RELRO" in segments else "missing") +
         ", BIND_NOW " + ("set" if bind_now else "not set")),
        ("stack protector", "__stack_chk_fail" in imported,
         "calls __stack_chk_fail" if "__stack_chk_fail" in imported else "no __stack_chk_fail"),
        ("_FORTIFY_SOURCE", bool(checked) or not unchecked, fortify_detail),
    ]


def main(paths):
    if not paths:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = False
    for path in paths:
        try:
            found = mitigations(path)
        except (OSError, RuntimeError) as error:
            print(f"{path}: cannot read: {error}", file=sys.stderr)
            return 2
        for name, ok, detail in found:
            print(f"{path}: {name}: {'yes' if ok else 'NO'} ({detail})")
            failed |= not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
