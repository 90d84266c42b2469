"""What a screen reader finds on the session bus of this process's environment: every accessible
object of every program there, depth first, one JSON list [role, name, states] a line, the roles
in the words harness.driver.Node uses.

    DBUS_SESSION_BUS_ADDRESS=... /usr/bin/python3 atspi_tree.py

Debian's pyatspi (python3-pyatspi), so the distribution's own interpreter.
"""

import json

import pyatspi

# AT-SPI's role names for what a browser's tree calls window, image, button and checkbox.
ROLES = {"frame": "window", "window": "window", "image": "image", "push button": "button",
         "check box": "checkbox"}
STATES = {pyatspi.STATE_FOCUSED: "focused", pyatspi.STATE_CHECKED: "checked", pyatspi.STATE_RESIZABLE: "resizable"}


def walk(node, depth=0):
    if depth > 20:  # a tree loops only when the program's bridge is broken; say so, once
        raise SystemExit("the accessible tree nests deeper than 20")
    role = node.getRoleName()
    states = node.getState()
    print(json.dumps([ROLES.get(role, role), node.name or "",
                      sorted(word for state, word in STATES.items() if states.contains(state))]))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


for app in pyatspi.Registry.getDesktop(0):
    if app is not None:
        for i in range(app.childCount):
            walk(app.getChildAtIndex(i))
