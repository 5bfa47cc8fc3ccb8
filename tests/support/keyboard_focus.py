"""The keyboard and pointer as a person uses them, through the accessibility bus,
and where the keyboard focus is: shared by the windows' accessibility rounds."""
import pyatspi

import a11y

TAB = 23  # the X key code of Tab


def press_key(code):
    """Presses and releases a key as the keyboard would, through the accessibility bus."""
    pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESSRELEASE)


def click(node):
    """Clicks the middle of a control with the pointer."""
    x, y = node.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
    w, h = node.queryComponent().getSize()
    pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "b1c")


def focused_name(app):
    """The name of the control that has the keyboard focus (None for none). A table's
    current cell says it is focused too, whether or not its table is: cells are passed."""
    try:
        for n in a11y.walk(app):
            if n.getState().contains(pyatspi.STATE_FOCUSED) and n.getRoleName() != "table cell":
                return n.name
    except Exception:
        pass
    return None
