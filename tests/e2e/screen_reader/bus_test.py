"""The program as a screen reader's bus shows it (pyatspi, no reader running): names, roles and
values in the program's units, whole read-outs, and how many events a run raises.

python3 bus_test.py CHECK APP EMULATOR (see run_session.sh).
"""

import sys
import time

sys.path.insert(0, sys.path[0])
import bus  # noqa: E402
from session import Session  # noqa: E402


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def described(app, name, role, text):
    obj = bus.find(app, name, role)
    check(obj is not None, "no %s named %r" % (role, name))
    check(bus.text_of(obj) == text, "%s %r reads %r, not %r" % (role, name, bus.text_of(obj), text))
    return obj


def names_roles_values(session):
    app = bus.application()
    described(app, "CH1 voltage scale", "combo box", "1 V/div")
    described(app, "Time base", "combo box", "0.1 ms/div")
    described(app, "Time base up/down", "spin button", "0.1 ms/div")
    described(app, "CH1 offset", "spin button", "+0.00 V")
    check(bus.find(app, "Trigger source Auto", "radio button") is not None, "option buttons are not radio buttons")
    # A spinner's value interface still steps in its own numbers, for automation.
    value = bus.find(app, "CH1 voltage scale up/down", "spin button").queryValue()
    check(value.minimumValue <= value.currentValue <= value.maximumValue, "the gain spinner has no value")

    session.key("alt+m", "Return", pause=1.0)
    measurements = session.wait_for_window("Waveform Measurements")
    check(session.active_window() == measurements, "the Measurements window did not get the focus")
    readout = bus.find(app, "CH1 Low", "text")
    check(readout is not None, "no CH1 Low read-out")
    text = readout.queryText()
    whole = text.getText(0, -1)
    # A reader joins the attribute runs to read a line: a run short of the end drops its last character.
    attributes, start, end = text.getAttributeRun(0, False)
    check((start, end) == (0, len(whole)), "the read-out's attribute run is %d..%d of %r" % (start, end, whole))


def events_during_run(session):
    """A run with the Measurements window open: the main window and 26 read-outs change with
    every record, yet the reader is told of the focused read-out's text at most twice a second."""
    app = bus.application()
    session.key("F5", pause=0.5)
    session.key("alt+m", "Return", pause=1.0)
    session.wait_for_window("Waveform Measurements")
    seconds = 4.0
    unfocused = bus.count_events(seconds)
    total = sum(unfocused.values())
    print("events in %.0f s of a run, no read-out focused: %s" % (seconds, unfocused))
    check(total <= 4 * seconds, "%d events in %.0f s" % (total, seconds))
    # Row by row to CH1's frequency, which changes with every record.
    for _ in range(33):
        session.key("Tab", pause=0.2)
    readout = bus.find(app, "CH1 Frequency", "text")
    focus = bus.focused(app)
    check(focus == readout, "the focus is on %s, not on CH1 Frequency" % (focus and focus.name))
    focused = bus.count_events(seconds)
    print("events in %.0f s of a run, CH1 Frequency focused: %s" % (seconds, focused))
    changes = focused.get("object:text-changed", 0)
    # Each change is a deletion and an insertion; a tick every half second.
    check(changes <= 2 * 2 * seconds + 2, "%d text changes in %.0f s" % (changes, seconds))
    check(changes >= 2, "the focused read-out never told of its new text")
    session.key("Escape", pause=0.5)


CHECKS = {f.__name__: f for f in (names_roles_values, events_during_run)}


def main():
    name, app, emulator = sys.argv[1:4]
    session = Session(app, emulator)
    try:
        session.start(with_orca=False)
        started = time.monotonic()
        CHECKS[name](session)
        print("%s passed in %.1f s" % (name, time.monotonic() - started))
    finally:
        session.close()


if __name__ == "__main__":
    main()
