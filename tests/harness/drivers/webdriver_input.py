"""Input as WebDriver's actions give it, the same in BiDi's input.performActions (Firefox) and
the HTTP protocol's /actions (WebKitWebDriver): one source of pointer or key steps."""

from typing import Dict, Sequence, Tuple

# WebDriver's code points for the keys that are no characters.
KEYS = {"Escape": "\ue00c", "Tab": "\ue004", "Enter": "\ue007", "Backspace": "\ue003", "Delete": "\ue017"}
SHIFT = "\ue008"


def clicks(x: float, y: float, times: int) -> Dict:
    """The mouse to (x, y) of the viewport, CSS pixels, then ``times`` left clicks there."""
    steps = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}]
    steps += [{"type": kind, "button": 0} for _ in range(times) for kind in ("pointerDown", "pointerUp")]
    return {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}


def keys(pressed: Sequence[Tuple[str, bool]]) -> Dict:
    """Each (the page's key name, with Shift) pressed and released in turn."""
    steps = []
    for key, shift in pressed:
        value = KEYS.get(key, key)
        typed = [SHIFT, value] if shift else [value]
        steps += [{"type": "keyDown", "value": v} for v in typed]
        steps += [{"type": "keyUp", "value": v} for v in reversed(typed)]
    return {"type": "key", "id": "keyboard", "actions": steps}
