"""The built program on a desktop of its own, read and driven over the accessibility bus as an
assistive tool does: a private X server, a private accessibility bus (launched here, never
activated), optionally the local backend on a free loopback port, and the programs started
against them. Every process started here is ended here.

It runs inside a test session of its own (scripts/with-keyring), whose session bus can start
nothing by itself.
"""

import argparse
import os
import queue
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid

from gi.repository import GLib

# Imported by connect(), once the accessibility bus runs: the library connects to it on import.
pyatspi = None


def connect(desktop):
    """Points this process at the desktop's accessibility bus and gives the pyatspi module."""
    global pyatspi
    os.environ["AT_SPI_BUS_ADDRESS"] = desktop.env["AT_SPI_BUS_ADDRESS"]
    import pyatspi as module
    pyatspi = module
    return module


def wait_for(probe, what, timeout=30.0, details=None):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}" +
                                 (f"; shown: {details()}" if details else ""))
        time.sleep(0.1)


def stop(process, timeout=10.0):
    """Ends a process started here with its process group (helpers it forked end with it)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(timeout)
            return
        except subprocess.TimeoutExpired:
            continue
    process.wait()


def bus_has_owner(bus_option, name, env):
    reply = subprocess.run(
        ["dbus-send", bus_option, "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
        env=env, capture_output=True, text=True)
    return "boolean true" in reply.stdout


def click(node):
    """A left click in the middle of the node, as the pointer gives it."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                        extents.y + extents.height // 2, "b1c")


class Desktop:
    """The X server, the accessibility bus and the backend that the program runs against."""

    def __init__(self, root, kiveta, backend=None):
        self.root = root
        self.kiveta = kiveta
        self.backend = backend
        self.processes = []
        self.api_base = None
        # The secure-storage service of each computer, kept for its next start.
        self.keychains = {}
        self.env = dict(os.environ)
        # Settings are read from memory, never from a settings service.
        self.env["GSETTINGS_BACKEND"] = "memory"
        self.env.pop("AT_SPI_BUS_ADDRESS", None)

    def up(self):
        self._start_x()
        self._start_accessibility_bus()
        if self.backend:
            self._start_backend()

    def down(self):
        for process in reversed(self.processes):
            stop(process)
        self.processes.clear()

    def print_logs(self):
        for name in sorted(os.listdir(self.root)):
            if name.endswith(".log"):
                with open(os.path.join(self.root, name), encoding="utf-8",
                          errors="replace") as log:
                    print(f"--- {name}\n{log.read()[-4000:]}", file=sys.stderr)

    def spawn(self, command, name, env=None, **options):
        with open(os.path.join(self.root, name + ".log"), "ab") as log:
            process = subprocess.Popen(command, env=env or self.env, stdout=log,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                       start_new_session=True, **options)
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        # The server picks a free display and writes its number to the descriptor.
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                    "-nolisten", "tcp"], "xvfb", pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_accessibility_bus(self):
        launcher = self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately",
                               "--a11y=1"], "at-spi-bus-launcher")

        def address():
            if launcher.poll() is not None:
                raise AssertionError("the accessibility bus launcher ended")
            # Asked before the launcher holds its name, the bus would try to start one.
            if not bus_has_owner("--session", "org.a11y.Bus", self.env):
                return None
            reply = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True)
            return reply.stdout.strip() if reply.returncode == 0 else None

        bus = wait_for(address, "the accessibility bus")
        self.env["AT_SPI_BUS_ADDRESS"] = bus
        # Started before any client asks for it, so that bus never starts one either.
        self.spawn(["/usr/libexec/at-spi2-registryd"], "at-spi2-registryd")
        wait_for(lambda: bus_has_owner(f"--bus={bus}", "org.a11y.atspi.Registry", self.env),
                 "the accessibility registry")

    def _start_backend(self):
        data = os.path.join(self.root, "backend-data")
        os.mkdir(data, 0o700)
        log_path = os.path.join(self.root, "backend.log")
        backend = self.spawn(["node", self.backend, "--port", "0", "--data", data], "backend")

        def listening():
            if backend.poll() is not None:
                raise AssertionError("the backend ended")
            with open(log_path, encoding="utf-8", errors="replace") as log:
                first = log.readline().strip()
            return first[len("listening "):] if first.startswith("listening ") else None

        address = wait_for(listening, "the backend")
        if not address.startswith("127.0.0.1:"):
            raise AssertionError(f"the backend listens on {address}")
        self.api_base = f"http://{address}/api"

    def run_program(self, name):
        """Starts the program with folders and a secure-storage service of its own; a name given
        again starts it again on the same computer, with what the last run left there."""
        home = os.path.join(self.root, name)
        env = dict(self.env)
        # Qt 6.4 connects to a bus given this way but never registers the program there; through
        # the launcher's name on the session bus it does.
        env.pop("AT_SPI_BUS_ADDRESS")
        # A computer of its own: the runtime folder too, where the one running instance is kept.
        for variable in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                         "XDG_RUNTIME_DIR"):
            folder = os.path.join(home, variable.lower())
            os.makedirs(folder, 0o700, exist_ok=True)
            env[variable] = folder
        env.update({
            "KIVETA_API_BASE": self.api_base,
            "KIVETA_KEYCHAIN_SERVICE": self.keychains.setdefault(
                name, f"kiveta-atspi-test-{name}-{uuid.uuid4()}"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        return Program(self.spawn([self.kiveta], name, env))


class Seed:
    """A seeding client beside the programs: it runs the backend and plays what the test needs
    of the outside world, talking in lines (its answers are read here as they come)."""

    def __init__(self, desktop, command):
        env = dict(desktop.env)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env["QT_QPA_PLATFORM"] = "offscreen"
        with open(os.path.join(desktop.root, "seed.log"), "wb") as log:
            self.process = subprocess.Popen(
                command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                start_new_session=True)
        desktop.processes.append(self.process)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.decode("utf-8").rstrip("\n"))
        self.lines.put(None)

    def tell(self, line):
        self.process.stdin.write((line + "\n").encode("utf-8"))
        self.process.stdin.flush()

    def expect(self, prefix, timeout=120.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"the seeding client said nothing starting {prefix!r} in "
                                     f"{timeout:.0f} s")
            if line is None:
                raise AssertionError(f"the seeding client ended before {prefix!r}")
            if line.startswith(prefix):
                return line[len(prefix):]


class Program:
    """One running program as the accessibility bus shows it."""

    FIELD_ROLES = ("ROLE_TEXT", "ROLE_ENTRY", "ROLE_PASSWORD_TEXT")

    def __init__(self, process):
        self.process = process
        self.app = wait_for(self._find_app, "the program on the accessibility bus")

    def _find_app(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended")
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def shown(self):
        """Every showing node of the program, read afresh."""
        self.app.clear_cache()
        found = []

        def walk(node):
            if node is None:
                return
            try:
                if node.getRole() != pyatspi.ROLE_APPLICATION and not node.getState().contains(
                        pyatspi.STATE_SHOWING):
                    return
                children = [node.getChildAtIndex(index) for index in range(node.childCount)]
            except GLib.GError:
                # The screen was replaced while it was read; the next look reads the new one.
                return
            found.append(node)
            for child in children:
                walk(child)

        walk(self.app)
        return found

    def names(self):
        named = []
        for node in self.shown():
            try:
                named.append((node.getRoleName(), node.name))
            except GLib.GError:
                continue
        return named

    def find(self, matches, what, timeout):
        def probe():
            for node in self.shown():
                try:
                    if matches(node):
                        return node
                except GLib.GError:
                    continue
            return None
        return wait_for(probe, what, timeout, self.names)

    def control(self, role, name, timeout=30.0):
        return self.find(lambda node: node.getRole() == role and node.name == name,
                                   f"a {role} named {name!r}", timeout)

    def text(self, part, role=None, timeout=60.0):
        return self.find(
            lambda node: part in (node.name or "") and role in (None, node.getRole()),
            f"a {role or 'text'} holding {part!r}", timeout)

    def field(self, name, description=None, timeout=30.0):
        roles = {getattr(pyatspi, role) for role in self.FIELD_ROLES}
        return self.find(
            lambda node: node.getRole() in roles and node.name == name and (
                description is None or node.description == description),
            f"a field named {name!r}" +
            (f" described as {description!r}" if description is not None else ""), timeout)

    def fill(self, name, text):
        if not self.field(name).queryEditableText().setTextContents(text):
            raise AssertionError(f"the field {name!r} refused its text")

    def answer_dialog(self, title, button, timeout=3.0):
        """Presses the button of the dialog with that title, if the dialog shows within the
        time; buttons of the same name elsewhere on the page are left alone."""
        try:
            dialog = self.control(pyatspi.ROLE_DIALOG, title, timeout=timeout)
        except AssertionError:
            return False

        def buttons(node):
            for index in range(node.childCount):
                child = node.getChildAtIndex(index)
                if child is None:
                    continue
                if child.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                    yield child
                yield from buttons(child)

        for found in buttons(dialog):
            if found.name == button:
                found.queryAction().doAction(0)
        wait_for(lambda: title not in [name for _, name in self.names()],
                 f"the dialog {title!r} to close", timeout=10.0)
        return True

    def press(self, name):
        action = self.control(pyatspi.ROLE_PUSH_BUTTON, name).queryAction()
        actions = [action.getName(index) for index in range(action.nActions)]
        if "Press" not in actions:
            raise AssertionError(f"{name!r} offers no press action, only {actions}")
        action.doAction(actions.index("Press"))


class DesktopTest(unittest.TestCase):
    """Tests that share one private desktop: it is made before the first test of the class and
    taken down after the last; a failed test prints the logs of everything started on it.
    Subclasses start what else they need in start() and find the options in `args`."""

    args = None
    folder_prefix = "kiveta-atspi-"
    # The desktop runs the backend itself; otherwise the subclass's start() provides it.
    with_backend = False

    @classmethod
    def start(cls):
        pass

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix=cls.folder_prefix)
        cls.desktop = Desktop(cls.folder.name, cls.args.kiveta,
                              backend=cls.args.backend if cls.with_backend else None)
        try:
            cls.desktop.up()
            connect(cls.desktop)
            cls.start()
        except BaseException:
            cls.desktop.print_logs()
            cls.desktop.down()
            cls.folder.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.down()
        cls.folder.cleanup()

    def run(self, result=None):
        problems = (lambda: len(result.failures) + len(result.errors)) if result else (lambda: 0)
        before = problems()
        outcome = super().run(result)
        if problems() > before:
            self.desktop.print_logs()
        return outcome


def run_tests(*options):
    """The test module's main: it takes --kiveta and the options named, then runs its tests."""
    if not os.environ.get("KIVETA_IN_TEST_SESSION"):
        sys.exit("run this inside scripts/with-keyring: it starts helpers on the session bus")
    parser = argparse.ArgumentParser()
    parser.add_argument("--kiveta", required=True)
    for option in options:
        parser.add_argument(option, required=True)
    DesktopTest.args, rest = parser.parse_known_args()
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
