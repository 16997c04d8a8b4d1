# The private desktop the accessibility walk runs in: a virtual display, a session bus of its own, the AT-SPI bus
# with its registry, the local stand-in of the service and the app with its accessibility bridge on, under a
# scratch home. Every process started here runs in a process group of its own and is ended at exit, whatever
# way the walk ends.
import atexit
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time


SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def wait_for(condition, timeout, step=0.05, pump=None):
    """Polls condition() until it returns something true or timeout seconds pass; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        if pump:
            pump(step)
        else:
            time.sleep(step)


class Session:
    def __init__(self, build, log_dir=None):
        self.build = build
        self.scratch = tempfile.mkdtemp(prefix="qvl-atspi-")
        self.log_dir = log_dir or self.scratch
        self.children = []  # (name, Popen), ended in reverse order
        self.app = None
        self.env = dict(os.environ)
        atexit.register(self.close)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, self._on_signal)

    def _on_signal(self, signum, _frame):
        self.close()
        os._exit(128 + signum)

    def _log(self, name):
        # Appended to: the app started again (the walk does so to get back to a known place) keeps what it printed.
        return open(os.path.join(self.log_dir, name + ".log"), "ab")

    def _spawn(self, name, argv, env=None, **kw):
        kw.setdefault("stdout", self._log(name))
        kw.setdefault("stderr", subprocess.STDOUT)
        proc = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.children.append((name, proc))
        return proc

    def _read_line(self, fd, timeout, what):
        """Reads one line a child writes on fd (a pipe), within timeout seconds."""
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError(f"{what} did not start within {timeout} s")
            chunk = os.read(fd, 256)
            if not chunk:
                raise RuntimeError(f"{what} ended before it started")
            data += chunk
        return data.decode().strip()

    def start_desktop(self):
        home = os.path.join(self.scratch, "home")
        run = os.path.join(self.scratch, "run")
        os.makedirs(home)
        os.makedirs(run, mode=0o700)
        self.env.update(HOME=home, XDG_RUNTIME_DIR=run, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        LANG="C.UTF-8", NO_AT_BRIDGE="0")
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                    "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            self.env.pop(key, None)

        # The display: Xvfb tells the number it took on a pipe.
        rfd, wfd = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x860x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(wfd,))
        os.close(wfd)
        self.env["DISPLAY"] = ":" + self._read_line(rfd, 20, "Xvfb")
        os.close(rfd)

        # A session bus of our own, so that nothing of the caller's desktop answers, and that starts no service
        # on demand: a keyring it started would hold the app's start for its 30 s timeout before the app keeps
        # its secrets in its file.
        config = os.path.join(self.scratch, "session.conf")
        with open(config, "w") as f:
            f.write(SESSION_BUS_CONFIG % run)
        rfd, wfd = os.pipe()
        self._spawn("dbus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                             f"--print-address={wfd}"], pass_fds=(wfd,))
        os.close(wfd)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(rfd, 20, "the session bus")
        os.close(rfd)

        # The AT-SPI bus: the launcher owns org.a11y.Bus on the session bus and starts the accessibility bus;
        # the registry (the desktop's root) is started on it by activation.
        self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"])
        address = wait_for(self._a11y_address, 20, step=0.1)
        if not address:
            raise RuntimeError("the AT-SPI bus did not start within 20 s")
        # The app finds the bus through the session bus: Qt 6.4 given AT_SPI_BUS_ADDRESS connects to it before its
        # bridge listens and never registers the app.
        os.environ["AT_SPI_BUS_ADDRESS"] = address
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]
        os.environ.pop("NO_AT_BRIDGE", None)

    def _a11y_address(self):
        # Ask only once our launcher owns the name: an earlier call would have the bus start a second one.
        owned = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.a11y.Bus"], env=self.env, capture_output=True, text=True, timeout=10)
        if "true" not in owned.stdout:
            return None
        out = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True,
                             text=True, timeout=10)
        return out.stdout.strip() if out.returncode == 0 and out.stdout.strip() else None

    def start_devserver(self):
        # Its output goes to a file, read as scripts/run reads it: a pipe closed after the first line would end
        # the service with SIGPIPE at its next line.
        log = os.path.join(self.log_dir, "devserver.log")
        proc = self._spawn("devserver", [os.path.join(self.build, "devserver/quorvel-devserver"), "--port", "0",
                                         "--companion-pace", "40"], stdout=open(log, "wb"))

        def address():
            with open(log, "rb") as f:
                for line in f.read().decode(errors="replace").splitlines():
                    if line.startswith("QVL_DEVSERVER_URL="):
                        return line.split("=", 1)[1].strip()
            if proc.poll() is not None:
                raise RuntimeError("the local service ended: " + open(log, errors="replace").read())
            return None

        self.url = wait_for(address, 20)
        if not self.url:
            raise RuntimeError("the local service did not start within 20 s")
        bundle = os.path.join(self.scratch, "bundle.json")
        with open(bundle, "w") as f:
            f.write('{"QVLApiBaseURL":"%s","QVLAiBaseURL":"%s","QVLTradeBaseURL":"%s"}\n' % ((self.url,) * 3))
        self.env["QVL_BUNDLE_INFO"] = bundle

    def start_app(self):
        env = dict(self.env, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.app = self._spawn("app", [os.path.join(self.build, "src/quorvel")], env=env)
        return self.app

    def focus_app(self):
        """Gives the app's window the keyboard, as a window manager does for the window in front: the display
        runs none, and without it the keys the walk sends reach no window."""
        if not self.app:
            return False
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)], env=self.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        for window in found:
            if subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, capture_output=True,
                              timeout=10).returncode == 0:
                return True
        return False

    def stop_app(self):
        if self.app:
            self._end("app", self.app)
            self.children = [(n, p) for n, p in self.children if p is not self.app]
            self.app = None

    @staticmethod
    def _end(name, proc):
        if proc.poll() is not None:
            return
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait(timeout=5)

    def close(self):
        while self.children:
            name, proc = self.children.pop()
            try:
                self._end(name, proc)
            except Exception:
                pass
        if self.scratch and os.path.isdir(self.scratch):
            shutil.rmtree(self.scratch, ignore_errors=True)
