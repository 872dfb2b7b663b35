"""A blind user's measurement, keys only, with Orca speaking: what Orca says is what is asserted.

Each scenario is one ctest entry: python3 speech_test.py SCENARIO APP EMULATOR (see run_session.sh).
"""

import re
import sys
import time

sys.path.insert(0, sys.path[0])
from session import Session  # noqa: E402

NAVIGATE = 0.4  # seconds between Tab presses
HEAR = 1.0  # seconds after a key whose speech is asserted


def after(spoken, t):
    return [(at, text) for at, text in spoken if at >= t]


def first(spoken, pattern, since=0.0):
    """The first (time, text) at or after since whose text matches, else None."""
    for at, text in after(spoken, since):
        if re.search(pattern, text):
            return at, text
    return None


def expect(spoken, pattern, since=0.0, within=None):
    heard = first(spoken, pattern, since)
    if heard is None or (within is not None and heard[0] - since > within):
        said = "\n".join("  %.2f %s" % (at - since, text) for at, text in after(spoken, since)[-40:])
        raise AssertionError("never heard /%s/%s; said after that:\n%s"
                             % (pattern, " within %.1f s" % within if within else "", said))
    print("heard %+.2f s: %r" % (heard[0] - since, heard[1]))
    return heard


def tab(session, times, key="Tab"):
    for _ in range(times):
        session.key(key, pause=NAVIGATE)


def last_key_time(session):
    return session.keys[-1][0]


def scales_run_and_frequency(session):
    """CH1 to 0.2 V/div and the time base to 0.2 ms/div, each value heard; Run; Measurements
    opened during the run; CH1's frequency heard once Tab reaches it."""
    tab(session, 12)
    session.key("Down", pause=HEAR)
    first_step = last_key_time(session)
    session.key("Down", pause=HEAR)
    second_step = last_key_time(session)
    tab(session, 10)
    session.key("Down", pause=HEAR)
    time_base = last_key_time(session)
    session.key("F5", pause=HEAR)
    session.key("alt+m", "Return", pause=HEAR)
    opened = last_key_time(session)
    # Back from the first switch to the Frequency row's CH1 value: the three buttons, then CH2, CH1
    # and the switch of the last three rows, then CH2 of the Frequency row; slowly enough for a
    # reader that prints every step of its work to its debug file, even on a busy machine.
    tab(session, 3 + 3 * 3 + 1, key="shift+Tab")
    session.key("shift+Tab", pause=4.0)
    reached = last_key_time(session)
    spoken = session.stop_orca()
    expect(spoken, r"^CH1 voltage scale combo box")
    expect(spoken, r"^0\.5 V/div", first_step, within=HEAR)
    expect(spoken, r"^0\.2 V/div", second_step, within=HEAR)
    expect(spoken, r"^0\.2 ms/div", time_base, within=HEAR)
    expect(spoken, r"^Waveform Measurements frame", opened)
    expect(spoken, r"^CH1 Frequency read only text", reached, within=2.0)
    expect(spoken, r"^(99\d|100\d)(\.\d+)? Hz|^1\.00\d kHz", reached, within=2.0)


def cursor_speaks_dt(session):
    """Cursors on, Tab to the first time cursor, a step to the right: its place and dt are heard."""
    tab(session, 12, key="shift+Tab")
    session.key("space", pause=HEAR)
    tab(session, 13)
    session.key("Tab", pause=HEAR)
    reached = last_key_time(session)
    session.key("Right", pause=HEAR)
    moved = last_key_time(session)
    spoken = session.stop_orca()
    expect(spoken, r"^Cursors check box not checked")
    expect(spoken, r"^Cursor 1 \(time\) .*dt: .*spin button", reached, within=HEAR)
    expect(spoken, r"^\d[\d.]* [mu]?s, dt: \d[\d.]* [mu]?s, 1/dt: \d[\d.]* k?Hz", moved, within=HEAR)


def generator_frequency(session):
    """The generator's 1 kHz digit raised: the new frequency is heard as one value."""
    session.key("alt+g", "Return", pause=HEAR)
    opened = last_key_time(session)
    tab(session, 9)
    session.key("Up", pause=HEAR)
    stepped = last_key_time(session)
    spoken = session.stop_orca()
    expect(spoken, r"^Raise Frequency 1 MHz digit 2000 Hz spin button", opened, within=2.0)
    expect(spoken, r"^Raise Frequency 1 kHz digit 2000 Hz spin button")
    expect(spoken, r"^3000 Hz$", stepped, within=HEAR)


SCENARIOS = {f.__name__: f for f in (scales_run_and_frequency, cursor_speaks_dt, generator_frequency)}


def main():
    scenario, app, emulator = sys.argv[1:4]
    session = Session(app, emulator)
    try:
        session.start()
        started = time.monotonic()
        SCENARIOS[scenario](session)
        print("%s passed in %.1f s of keys" % (scenario, time.monotonic() - started))
    finally:
        session.close()


if __name__ == "__main__":
    main()
