"""The builds and the release's files, as tools/builds lists them: one row a preset, and one a
release file of no preset (the source package's)."""

import functools
import subprocess
from dataclasses import dataclass
from pathlib import Path
from typing import List

TABLE = Path(__file__).resolve().parents[2] / "tools" / "builds"
KINDS = ("deb", "windows", "web", "source")


@dataclass(frozen=True)
class Build:
    """One row of tools/builds; "-" where it has nothing."""

    preset: str
    backend: str
    kind: str
    arch: str
    file: str
    program: str

    @property
    def deb_arch(self) -> str:
        """A .deb's Debian architecture, the build machine's for "native"."""
        return native_arch() if self.arch == "native" else self.arch

    @property
    def name(self) -> str:
        """The release file's name in the release tests: deb-ARCH, or its kind."""
        return f"deb-{self.deb_arch}" if self.kind == "deb" else self.kind

    @property
    def pattern(self) -> str:
        """The release file's name as a glob pattern: any version, the row's architecture."""
        pattern = self.file.replace("VERSION", "*")
        return pattern.replace("ARCH", self.deb_arch) if self.kind == "deb" else pattern


@functools.lru_cache(maxsize=None)
def native_arch() -> str:
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()


def builds() -> List[Build]:
    """Every row, in the table's order; a row that cannot be read, or of an unknown kind, raises."""
    rows = []
    for number, line in enumerate(TABLE.read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        columns = line.split()
        if len(columns) != 6:
            raise ValueError(f"{TABLE}:{number}: {len(columns)} columns, want 6: {line!r}")
        row = Build(*columns)
        if row.kind != "-" and row.kind not in KINDS:
            raise ValueError(f"{TABLE}:{number}: unknown kind {row.kind!r}, none of {', '.join(KINDS)}")
        rows.append(row)
    return rows


def presets() -> List[str]:
    """The presets, in the table's order."""
    return [row.preset for row in builds() if row.preset != "-"]
