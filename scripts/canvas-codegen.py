#!/usr/bin/env python3
"""What the compilers make of the renderer's clones on the program's canvas: per loop, its stores
and every memory read that is not the stack (through the stack pointer) or a constant.

Compiles app/render_clones.cpp (RenderFrame<TCanvas>, portable and per clone) to assembly with
g++ 12, clang++-14 and the i686 mingw-w64 g++ (-msse2 -mfpmath=sse, as the windows preset), -O3,
and reads the loops off it: a backward conditional jump closes one. A canvas whose stores could
alias its own fields shows its pointer and stride (offsets 0 and 8, or 0 and 4 on i686) read
again inside the loops; with the pixels as char8_t no loop reads anything but the stack.
  scripts/canvas-codegen.py [--pixel-type 'unsigned char']   the second: the canvas as it was
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
COMPILERS = {"g++ 12": ["g++"], "clang++ 14": ["clang++-14"],
             "mingw g++ (i686)": ["i686-w64-mingw32-g++-posix", "-msse2", "-mfpmath=sse"]}
WANTED = ("RenderFrameI7TCanvas", "RenderPortable", "RenderSsse3", "RenderAvx2")


def loops_of(assembly: str):
    functions, current = {}, None
    for line in assembly.splitlines():
        m = re.match(r"^(_[\w.$]*):", line)  # functions; local labels are (.)L...
        if m:
            current = m.group(1)
            functions[current] = []
        elif current:
            functions[current].append(line)
    for name, body in functions.items():
        if not any(w in name for w in WANTED):
            continue
        labels = {m.group(1): i for i, l in enumerate(body) if (m := re.match(r"^(\.?L\w+):", l))}
        loops = [(labels[m.group(1)], i) for i, l in enumerate(body)
                 if (m := re.match(r"^\s+j(?!mp)\w+\s+(\.?L\w+)", l)) and labels.get(m.group(1), i) < i]
        stores, reads = 0, set()
        for start, end in loops:
            for line in body[start:end + 1]:
                parts = line.split("\t")
                if len(parts) < 3 or parts[1].startswith((".", "lea")):
                    continue
                op, args = parts[1], parts[2]
                for operand, base in re.findall(r"(-?\w*\((%\w+)[^)]*\))", args):
                    if args.strip().endswith(operand) and op.startswith(("mov", "vmov")):
                        stores += 1
                    elif base not in ("%rsp", "%esp", "%rip"):
                        reads.add(f"{op} {operand}")
        yield name, len(loops), stores, sorted(reads)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--pixel-type", help="compile with native::PixelByte as this type instead")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        source = REPO
        if args.pixel_type:
            source = Path(tmp) / "src"
            for folder in ("app", "platform", "pattern"):
                shutil.copytree(REPO / folder, source / folder)
            native = source / "platform" / "native" / "native.h"
            native.write_text(native.read_text().replace("using PixelByte = char8_t;",
                                                         f"using PixelByte = {args.pixel_type};"))
        for label, compiler in COMPILERS.items():
            if shutil.which(compiler[0]) is None:
                print(f"== {label}: {compiler[0]} not installed")
                continue
            out = Path(tmp) / "clones.s"
            subprocess.run([*compiler, "-std=c++20", "-O3", "-DNDEBUG", "-S", "-o", str(out),
                            *(f"-I{source / d}"
                              for d in ("app", "platform", "platform/native", "pattern")),
                            str(source / "app" / "render_clones.cpp")], check=True)
            print(f"== {label}")
            for name, loops, stores, reads in loops_of(out.read_text()):
                print(f"  {name[:46]:46} loops {loops}, stores in them {stores:3}, "
                      f"other reads in them: {', '.join(reads) or 'none'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
