#!/usr/bin/env bash
# Runs one screen-reader test (a Python script and its arguments) in a desktop session of its own:
# a virtual X display and a D-Bus session bus. Skips (exit 77) with the reason when a part of the
# session is not installed; scripts/setup installs them all.
set -uo pipefail
for tool in xvfb-run dbus-run-session openbox xdotool orca; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/setup installs the screen-reader session)"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: python3-pyatspi is not installed (scripts/setup installs it)"
    exit 77
fi
if [ ! -x /usr/lib/speech-dispatcher-modules/sd_dummy ]; then
    echo "SKIP: speech-dispatcher's dummy output is not installed (scripts/setup installs it)"
    exit 77
fi
unset QT_QPA_PLATFORM
exec timeout --kill-after=5 100 xvfb-run -a -s "-screen 0 1920x1080x24" \
    dbus-run-session -- /usr/bin/python3 "$@"
