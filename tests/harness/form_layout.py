"""Where the program's controls are, read from the window's own layout (app/resources/Form1.layout),
so every script that clicks them follows the layout instead of keeping a copy of its numbers.

    from harness.form_layout import BACKGROUND, CLIENT, IMAGE, START, ZOOMER, STRETCH

All in client coordinates at the design's 96 pixels per inch: CLIENT is the client area's size,
IMAGE the image area's bounds, START the middle of the START button, ZOOMER and STRETCH a point
on each check box's mark, BACKGROUND a point that only the form's own background paints.
Python 3 standard library only.
"""

import re
from dataclasses import dataclass
from pathlib import Path
from typing import Dict, Tuple

LAYOUT = Path(__file__).resolve().parents[2] / "app" / "resources" / "Form1.layout"

# A check box draws its mark at its left end, about 13 pixels square at 96 dpi in the styles these
# scripts meet (Qt's and Wine's): 7 pixels in is on it, whatever the caption's width.
MARK_X = 7


class LayoutError(Exception):
    """The layout file is not what these scripts can read, or lacks what they need."""


@dataclass(frozen=True)
class Bounds:
    left: int
    top: int
    width: int
    height: int

    def right(self) -> int:
        return self.left + self.width

    def bottom(self) -> int:
        return self.top + self.height

    def holds(self, point: Tuple[int, int]) -> bool:
        return self.left <= point[0] < self.right() and self.top <= point[1] < self.bottom()

    def centre(self) -> Tuple[int, int]:
        return self.left + self.width // 2, self.top + self.height // 2

    def mark(self) -> Tuple[int, int]:
        """A point on a check box's mark."""
        return self.left + MARK_X, self.top + self.height // 2


@dataclass(frozen=True)
class FormLayout:
    client: Tuple[int, int]
    controls: Dict[str, Bounds]

    def control(self, name: str) -> Bounds:
        if name not in self.controls:
            raise LayoutError(f"the layout has no control {name!r} (it has {sorted(self.controls)})")
        return self.controls[name]


_OBJECT = re.compile(r"object\s+(\w+)\s*:\s*\w+$")
_PROPERTY = re.compile(r"([\w.]+)\s*=\s*(.*)$")


def read(path: Path = LAYOUT) -> FormLayout:
    """The form's client size and the bounds of each control, from a layout file.

    Reads the nesting of objects and their one-line properties; only the integers it needs are
    interpreted, every other value is passed over."""
    stack = []  # (name, properties) of the objects open at this line
    objects = []
    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line:
            continue
        opened = _OBJECT.match(line)
        assigned = _PROPERTY.match(line)
        if opened:
            stack.append((opened.group(1), {}))
            objects.append((len(stack), *stack[-1]))
        elif line == "end" and stack:
            stack.pop()
        elif assigned and stack:
            stack[-1][1][assigned.group(1)] = assigned.group(2)
        else:
            raise LayoutError(f"{path}:{number}: cannot read {line!r}")
    if stack or not objects or objects[0][0] != 1:
        raise LayoutError(f"{path}: objects are not nested in one form")

    def integer(name: str, properties: Dict[str, str], key: str) -> int:
        value = properties.get(key)
        if value is None or not re.fullmatch(r"-?\d+", value):
            raise LayoutError(f"{path}: {name}.{key} is {value!r}, not a number")
        return int(value)

    form_name, form = objects[0][1:]
    client = (integer(form_name, form, "ClientWidth"), integer(form_name, form, "ClientHeight"))
    controls = {
        name: Bounds(*(integer(name, props, key) for key in ("Left", "Top", "Width", "Height")))
        for depth, name, props in objects[1:] if depth == 2
    }
    return FormLayout(client, controls)


def background(form: FormLayout) -> Tuple[int, int]:
    """A point of the client area that only the form's background paints: right of the image
    area and below every control, halfway to the client area's edges, far from any control's
    focus frame or shadow."""
    image = form.control("Image1")
    below = max(b.bottom() for b in form.controls.values() if b.right() > image.right())
    point = ((image.right() + form.client[0]) // 2, (below + form.client[1]) // 2)
    covered = [name for name, b in form.controls.items() if b.holds(point)]
    if covered or not below < point[1] < form.client[1]:
        raise LayoutError(f"no background below the controls at {point} (on {covered}, client {form.client})")
    return point


_FORM = read()
CLIENT = _FORM.client
IMAGE = _FORM.control("Image1")
START = _FORM.control("Button1").centre()
ZOOMER = _FORM.control("Zoom1").mark()
STRETCH = _FORM.control("Stretch1").mark()
BACKGROUND = background(_FORM)
