"""What the accessibility bus shows of the program, seen as a screen reader sees it (pyatspi)."""

import time

import pyatspi  # noqa: F401 (also for the callers: bus.pyatspi)
from gi.repository import GLib


def application(name="quarnix", seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    raise RuntimeError("the program never showed on the accessibility bus")


def find(root, name, role=None, depth=12):
    """The first object below root with this name (and role name), breadth first."""
    level = [root]
    for _ in range(depth):
        below = []
        for obj in level:
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child is None:
                    continue
                if child.name == name and (role is None or child.getRoleName() == role):
                    return child
                below.append(child)
        level = below
    return None


def focused(root, depth=12):
    """The focused object below root, or None."""
    level = [root]
    for _ in range(depth):
        below = []
        for obj in level:
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child is None:
                    continue
                if child.getState().contains(pyatspi.STATE_FOCUSED):
                    return child
                below.append(child)
        level = below
    return None


def text_of(obj):
    text = obj.queryText()
    return text.getText(0, text.characterCount)


def query_latencies(obj, count):
    """Seconds each of count queries of the object's place on screen took (one round trip to the
    program each, never answered from a cache)."""
    component = obj.queryComponent()
    out = []
    for _ in range(count):
        start = time.perf_counter()
        component.getExtents(pyatspi.DESKTOP_COORDS)
        out.append(time.perf_counter() - start)
    return out


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def count_events(seconds, kinds=("object:text-changed", "object:property-change", "object:state-changed",
                                 "object:text-caret-moved", "object:selection-changed")):
    """Events per kind the program raised within the next seconds."""
    counts = {}

    def seen(event):
        key = event.type.split(":")[0] + ":" + event.type.split(":")[1]
        counts[key] = counts.get(key, 0) + 1

    for kind in kinds:
        pyatspi.Registry.registerEventListener(seen, kind)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    for kind in kinds:
        pyatspi.Registry.deregisterEventListener(seen, kind)
    return counts
