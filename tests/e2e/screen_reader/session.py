"""A desktop session with a real screen reader for the end-to-end tests.

Runs inside its own X display and D-Bus session (see run_session.sh): a window manager, the
instrument emulator on a pseudo-terminal, the program connected to it, Orca speaking through
speech-dispatcher's dummy output. Keys go in through xdotool; what Orca said is read from its
debug file once Orca has ended (it writes that file in blocks). Every wait is bounded.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

SPEECH = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?({|$)")


class SessionError(Exception):
    pass


def _seconds_of_day(t):
    lt = time.localtime(t)
    return lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + (t % 1)


class Session:
    def __init__(self, app, emulator):
        self.app_path = app
        self.emulator_path = emulator
        self.root = tempfile.mkdtemp(prefix="quarnix-reader-")
        self.processes = []
        self.keys = []  # (seconds of day, key)
        self.env = self._environment()
        self.orca = None
        self.app = None

    def _environment(self):
        env = dict(os.environ)
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(self.root, name.lower())
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        speechd = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(speechd, exist_ok=True)
        with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
            conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
            conf.write('LogDir "%s"\n' % os.path.join(self.root, "speechd"))
        env.pop("QT_QPA_PLATFORM", None)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        env["LANG"] = env["LC_ALL"] = "C.UTF-8"
        return env

    def _spawn(self, args, log, **extra):
        out = open(os.path.join(self.root, log), "w")
        process = subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT, **extra)
        self.processes.append(process)
        return process

    def _wait_for(self, condition, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        raise SessionError("gave up waiting for " + what)

    def start(self, with_orca=True):
        self._spawn(["openbox"], "openbox.log")
        emulator = self._spawn([self.emulator_path], "emulator.log")
        log = os.path.join(self.root, "emulator.log")

        def pty():
            with open(log) as f:
                found = re.search(r"serving on (/dev/pts/\d+)", f.read())
            return found and found.group(1)

        self.env["QUARNIX_DEVICE"] = self._wait_for(pty, 10, "the emulator's pseudo-terminal")
        self.app = self._spawn([self.app_path], "app.log")
        self.window = self._wait_for(lambda: self._window("Quarnix"), 20, "the main window")
        if with_orca:
            self.orca_log = os.path.join(self.root, "orca.log")
            self.orca = self._spawn(["orca", "--debug-file", self.orca_log, "-u", os.path.join(self.root, "orca")],
                                    "orca.out")
            # Orca floods itself for a few seconds after it starts; keys pressed meanwhile are lost.
            time.sleep(6)
        return self

    def _window(self, name):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                               capture_output=True, text=True, timeout=5).stdout.split()
        return found[0] if found else None

    def active_window(self):
        return subprocess.run(["xdotool", "getactivewindow"], env=self.env, capture_output=True, text=True,
                              timeout=5).stdout.strip()

    def wait_for_window(self, name, seconds=10):
        return self._wait_for(lambda: self._window(name), seconds, "the window " + name)

    def key(self, *keys, pause=0.6):
        for k in keys:
            self.keys.append((_seconds_of_day(time.time()), k))
            # A chord goes down and up in order, the modifier last: Qt's menu bar closes its menu on
            # a lone release of Alt.
            # The reader holds each key until it has looked at it, so each goes on its own.
            parts = k.split("+")
            for p in parts[:-1]:
                self._xdotool("keydown", p)
            self._xdotool("key", parts[-1])
            for p in reversed(parts[:-1]):
                self._xdotool("keyup", p)
            time.sleep(pause)

    def _xdotool(self, action, key):
        subprocess.run(["xdotool", action, key], env=self.env, timeout=5, check=True)
        time.sleep(0.25)

    def stop_orca(self):
        """Ends Orca and returns what it said: a list of (seconds of day, text)."""
        if not self.orca:
            return []
        self.orca.send_signal(signal.SIGTERM)
        try:
            self.orca.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.orca.kill()
            self.orca.wait(timeout=5)
        spoken = []
        with open(self.orca_log, errors="replace") as f:
            for line in f:
                m = SPEECH.match(line)
                if m:
                    h, mi, s, text = m.groups()[:4]
                    spoken.append((int(h) * 3600 + int(mi) * 60 + float(s), text))
        return spoken

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=5)
        # Kept for a look after a failure when QUARNIX_KEEP_SESSION is set.
        if not os.environ.get("QUARNIX_KEEP_SESSION"):
            shutil.rmtree(self.root, ignore_errors=True)
