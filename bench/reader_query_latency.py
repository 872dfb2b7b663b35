#!/usr/bin/python3
"""How long a screen reader's question to the program waits, idle and during a scope run, and how
many events the run raises with the Measurements window open. Needs the screen-reader session's
packages (scripts/setup); runs the program and the emulator on a virtual display of its own:

  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \\
      bench/reader_query_latency.py build/app/quarnix build/emulator/quarnix-emulator [QUERIES]

Each query is one round trip (the time-base list's place on screen); it prints the 50th, 95th and 99th
percentile in milliseconds.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "screen_reader"))
import bus  # noqa: E402
from session import Session  # noqa: E402


def report(label, latencies):
    print("%-28s p50 %6.2f ms  p95 %6.2f ms  p99 %6.2f ms  (%d queries)"
          % (label, *(1000 * bus.percentile(latencies, p) for p in (50, 95, 99)), len(latencies)))


def main():
    app, emulator = sys.argv[1:3]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    session = Session(app, emulator).start(with_orca=False)
    try:
        program = bus.application()
        time_base = bus.find(program, "Time base", "combo box")
        report("idle", bus.query_latencies(time_base, count))
        session.key("F5", pause=1.0)
        report("scope run, 0.1 ms/div", bus.query_latencies(time_base, count))
        session.key("alt+m", "Return", pause=1.0)
        report("run, Measurements open", bus.query_latencies(time_base, count))
        seconds = 5
        events = bus.count_events(seconds)
        print("events during the run: %.1f/s %s" % (sum(events.values()) / seconds, events))
        # Roll mode at its fastest rate, chosen the way automation would.
        session.key("Escape", "Escape", pause=1.0)
        roll = bus.find(program, "Datalogger (Roll) Mode", "radio button")
        roll.queryAction().doAction(0)
        session.key("F5", pause=1.0)
        report("roll run, %s" % bus.text_of(time_base), bus.query_latencies(time_base, count))
        session.key("Escape", pause=0.5)
    finally:
        session.close()


if __name__ == "__main__":
    main()
