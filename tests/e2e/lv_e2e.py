"""Shared pieces of the whole-program tests: a small WebDriver client over plain HTTP, a private home,
deadlines, and the runner that starts the program under test and ends every process it started.
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import zlib

# How long any one step may take before the test gives up: what a page load takes on a loaded 2-core
# machine, with room to spare; a step that passes takes a fraction of it.
DEADLINE_S = 40
XK_F11 = 0xFFC8


def png_file(width, height, pixel):
    """A PNG of 8-bit RGBA whose pixel (x, y) is `pixel(x, y)`, a 4-byte value."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def one_pixel_png():
    return png_file(1, 1, lambda x, y: b"\xff\x00\x00\xff")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(probe, what, deadline_s=DEADLINE_S):
    end = time.monotonic() + deadline_s
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def free_address():
    """A free port on a loopback address picked at random. Tests run side by side, and a port found free on
    127.0.0.1 can be taken by another test before this one's driver binds it; on an address of its own
    among the sixteen million of 127/8 that stays all but impossible."""
    host = "127." + ".".join(str(random.randint(1, 254)) for _ in range(3))
    with socket.socket() as s:
        s.bind((host, 0))
        return host, s.getsockname()[1]


def private_environment(root):
    """A home of its own, so that no test reads or writes the user's files."""
    env = dict(os.environ)
    for name, sub in [("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_STATE_HOME", "state"), ("XDG_CONFIG_HOME", "config")]:
        path = os.path.join(root, sub)
        os.makedirs(path, exist_ok=True)
        env[name] = path
    env["NO_AT_BRIDGE"] = "1"
    env["GDK_BACKEND"] = "x11"
    return env


def end_process_group(proc):
    """Ends a process started with start_new_session=True and everything it started."""
    if proc is None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(timeout=3)
            return
        except subprocess.TimeoutExpired:
            continue


class WebDriver:
    """The few WebDriver calls the tests need, over plain HTTP."""

    def __init__(self, driver, env, log, cwd=None):
        """`cwd` is the working folder of the driver, and so of the program it starts."""
        host, port = free_address()
        self.base = f"http://{host}:{port}"
        self.session = None
        self.proc = subprocess.Popen([driver, f"--host={host}", f"--port={port}"], env=env, stdout=log,
                                     stderr=subprocess.STDOUT, start_new_session=True, cwd=cwd)
        wait_until(self._ready, "WebKitWebDriver to listen")

    def _ready(self):
        try:
            return self.call("GET", "/status", timeout=1)["ready"]
        except (OSError, Failure):
            return False

    def call(self, method, path, body=None, timeout=DEADLINE_S):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null")["value"]
        except urllib.error.HTTPError as error:
            raise Failure(f"{method} {path}: {error.code} {error.read().decode(errors='replace')}")

    def start(self, binary, args=(), browser_options=None):
        options = {"binary": binary, "args": ["--automation", *args], **(browser_options or {})}
        value = self.call("POST", "/session",
                          {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})
        self.session = value["sessionId"]
        self.call("POST", f"/session/{self.session}/timeouts", {"script": DEADLINE_S * 1000})

    def url(self):
        return self.call("GET", f"/session/{self.session}/url")

    def go(self, address):
        self.call("POST", f"/session/{self.session}/url", {"url": address})

    def _settle(self, body, deadline_s=DEADLINE_S):
        """Runs `body` as the body of an async function in the page: {"ok": value} or {"error": reason}."""
        script = ("const done = arguments[arguments.length - 1];\n"
                  "(async () => {\n" + body + "\n})().then((value) => done({ok: value === undefined ? null : value}),"
                  " (error) => done({error: error instanceof Error ? 'Error: ' + error.message : error}));")
        if deadline_s == DEADLINE_S:
            return self.call("POST", f"/session/{self.session}/execute/async", {"script": script, "args": []})
        self.call("POST", f"/session/{self.session}/timeouts", {"script": deadline_s * 1000})
        try:
            return self.call("POST", f"/session/{self.session}/execute/async", {"script": script, "args": []},
                             timeout=deadline_s + 5)
        finally:
            self.call("POST", f"/session/{self.session}/timeouts", {"script": DEADLINE_S * 1000})

    def run(self, body, deadline_s=DEADLINE_S):
        """The value `body` resolves with; a failure if it rejects. `deadline_s` for the rare slow script."""
        result = self._settle(body, deadline_s)
        if "error" in result:
            raise Failure(f"page script failed: {result['error']!r}")
        return result["ok"]

    def rejection(self, body):
        """What `body` rejects with; a failure if it resolves."""
        result = self._settle(body)
        if "error" not in result:
            raise Failure(f"expected a rejection, got {result['ok']!r}")
        return result["error"]

    def close(self):
        try:
            if self.session:
                self.call("DELETE", f"/session/{self.session}", timeout=5)
        except (OSError, Failure):
            pass
        end_process_group(self.proc)


def wait_for_page(driver):
    wait_until(lambda: driver.run("return document.readyState === 'complete' && !!window.__LORVANE__;"),
               "the page")


class World:
    """The private folders of one run: a home of its own, and the working folder and arguments the
    program under test is started with. A run that needs window states (full screen, focus) sets
    `window_manager` so that openbox manages the display first; one whose browser must trust a test
    server's certificate adds WebKit's browser options (`certificates`) to `browser_options`."""

    def __init__(self, root):
        self.env = private_environment(root)
        self.cwd = None
        self.launch_args = ()
        self.window_manager = False
        self.browser_options = {}


def _fake_input(send):
    """Runs `send(x11, xtst, display)` on a connection of its own to the display and waits until the server
    has handled every event it sent (XTest: the input reaches windows as the desktop delivers it)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    check(display, "cannot open the display")
    try:
        send(x11, xtst, display)
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def press_key(keysym):
    """Presses and releases one key, as the keyboard would: the key goes to the focused window the way the
    desktop delivers it, not through WebDriver, which hands keys to the page directly."""
    def send(x11, xtst, display):
        code = x11.XKeysymToKeycode(display, keysym)
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    _fake_input(send)


def double_click(interval_ms=80):
    """Two clicks of the first button where the pointer is. They go out in one batch and the server
    itself waits `interval_ms` between them: two clicks sent apart (xdotool's) can be stretched past the
    double-click time by a loaded machine, and then count as two single clicks."""
    def send(x11, xtst, display):
        for delay in (0, interval_ms):
            xtst.XTestFakeButtonEvent(display, 1, 1, delay)
            xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    _fake_input(send)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_window_as_user(env):
    """Asks the window manager to close the first window it manages, as its close button would
    (_NET_CLOSE_WINDOW): the program gets the close request the desktop sends."""
    listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=env, capture_output=True, text=True)
    check("#" in listed.stdout, f"the window manager lists no window: {listed.stdout!r}")
    window = int(listed.stdout.split("#", 1)[1].split(",")[0].strip(), 16)
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_ClientMessage)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    check(display, "cannot open the display")
    try:
        client_message, source_pager = 33, 2
        substructure_redirect_and_notify = (1 << 20) | (1 << 19)
        event = _ClientMessage(type=client_message, send_event=1, window=window, format=32,
                               message_type=x11.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0))
        event.data[1] = source_pager
        x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, substructure_redirect_and_notify,
                       ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def start_window_manager(env, log):
    """Starts openbox on the display and waits until it has taken the screen (it sets the root
    window's _NET_SUPPORTING_WM_CHECK, which xprop then shows)."""
    proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)

    def managing():
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                               text=True)
        return "window id" in probe.stdout

    try:
        wait_until(managing, "openbox to manage the display")
    except Failure:
        end_process_group(proc)
        raise
    return proc


def run_scenarios(scenarios, plain=None, program_flag="--demo", make_world=World):
    """Parses the common options and runs one scenario: with WebDriver driving the program named by
    `program_flag`, or, for the names in `plain`, with (args, world) alone. Every scenario gets the
    run's `make_world(root)`. Returns the exit status."""
    plain = plain or {}
    parser = argparse.ArgumentParser()
    parser.add_argument(program_flag, dest="program", required=True)
    parser.add_argument("--driver", default="/usr/bin/WebKitWebDriver")
    parser.add_argument("--scenario", required=True, choices=sorted(scenarios) + sorted(plain))
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    root = tempfile.mkdtemp(prefix="lv-e2e-")
    world = make_world(root)
    driver = None
    window_manager = None
    log_path = os.path.join(root, "driver.log")
    try:
        if world.window_manager:
            window_manager = start_window_manager(world.env, subprocess.DEVNULL)
        if args.scenario in plain:
            plain[args.scenario](args, world)
        else:
            with open(log_path, "w") as log:
                driver = WebDriver(args.driver, world.env, log, cwd=world.cwd)
                driver.start(args.program, world.launch_args, world.browser_options)
                scenarios[args.scenario](driver, args, world)
        print(f"{args.scenario}: passed")
        return 0
    except (Failure, subprocess.TimeoutExpired, OSError) as failure:
        print(f"{args.scenario}: FAILED: {failure}", file=sys.stderr)
        if os.path.exists(log_path):
            with open(log_path) as log:
                sys.stderr.write(log.read()[-4000:])
        return 1
    finally:
        if driver:
            driver.close()
        end_process_group(window_manager)
        shutil.rmtree(root, ignore_errors=True)
