#!/usr/bin/env python3
"""Whole-program tests of the desktop shell: lv_shell_demo driven through WebKitWebDriver.

Run under a display and a private session bus (CTest does: xvfb-run ... dbus-run-session ...):
    shell_e2e.py --demo build/platform/shell/lv_shell_demo --scenario page
Every process this starts is ended in all outcomes; every wait has a deadline.
"""

import argparse
import json
import os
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

DEADLINE_S = 20



def one_pixel_png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    pixels = zlib.compress(b"\x00\xff\x00\x00\xff")
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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

    def __init__(self, driver, env, log):
        self.base = f"http://127.0.0.1:{free_port()}"
        self.session = None
        self.proc = subprocess.Popen([driver, f"--port={self.base.rsplit(':', 1)[1]}"], env=env, stdout=log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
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

    def start(self, binary):
        options = {"binary": binary, "args": ["--automation"]}
        value = self.call("POST", "/session",
                          {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})
        self.session = value["sessionId"]
        self.call("POST", f"/session/{self.session}/timeouts", {"script": DEADLINE_S * 1000})

    def url(self):
        return self.call("GET", f"/session/{self.session}/url")

    def _settle(self, body):
        """Runs `body` as the body of an async function in the page: {"ok": value} or {"error": reason}."""
        script = ("const done = arguments[arguments.length - 1];\n"
                  "(async () => {\n" + body + "\n})().then((value) => done({ok: value === undefined ? null : value}),"
                  " (error) => done({error: error instanceof Error ? 'Error: ' + error.message : error}));")
        return self.call("POST", f"/session/{self.session}/execute/async", {"script": script, "args": []})

    def run(self, body):
        """The value `body` resolves with; a failure if it rejects."""
        result = self._settle(body)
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
               "the built-in page")


# --- scenarios ---------------------------------------------------------------------------------


def scenario_page(driver, args, env):
    wait_for_page(driver)
    check(driver.url() == "lorvane://localhost/index.html", f"unexpected address {driver.url()}")
    check(driver.run("return window.__LORVANE__.label;") == "main", "the shim names another window")
    wait_until(lambda: driver.run("return document.getElementById('version').textContent;") == "0.1.3",
               "the version on the page")
    text = driver.run("return document.body.innerText;")
    check("Lorvane is running." in text and "Window main" in text, f"unexpected page text {text!r}")
    check(driver.run("return document.title;") == "Lorvane", "unexpected title")

    # The content-security policy is in force: a picture from the product's site is refused.
    directive = driver.run("""
        return await new Promise((resolve) => {
          document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective), {once: true});
          const img = document.createElement('img');
          img.src = 'https://lorvane.app/picture.png';
          document.body.appendChild(img);
        });""")
    check(directive == "img-src", f"expected an img-src violation, got {directive!r}")

    # Navigation away from the app origin is refused: the document (and its marker) stays.
    driver.run("window.__marker = 'kept'; location.href = 'https://example.com/';")
    state = driver.run("""
        await new Promise((resolve) => setTimeout(resolve, 300));
        return [location.href, window.__marker];""")
    check(state == ["lorvane://localhost/index.html", "kept"], f"the page navigated away: {state!r}")


def scenario_ipc(driver, args, env):
    wait_for_page(driver)
    # Answers are data: a text that looks like script comes back as the same text, never run.
    tricky = "</script><script>window.__pwned=1</script>\"); window.__pwned = 1; (\"\u2028"
    answer = driver.run(f"return await window.__LORVANE__.invoke('echo', {{text: {json.dumps(tricky)}, n: 1.5}});")
    check(answer == {"text": tricky, "n": 1.5}, f"echo answered {answer!r}")
    later = driver.run("return await window.__LORVANE__.invoke('echo_later', {n: [1, 2]});")
    check(later == {"n": [1, 2]}, f"echo_later answered {later!r}")
    check(driver.run("return window.__pwned === undefined;"), "an answer was run as code")

    raw = driver.run("""
        const bytes = new Uint8Array([0, 1, 2, 255]);
        const back = await window.__LORVANE__.invoke('echo_bytes', bytes.buffer);
        const facts = await window.__LORVANE__.invoke('describe_raw', bytes,
            {headers: {'x-pdf': encodeURIComponent('/tmp/a b.pdf'), 'x-index': '3'}});
        return [Array.from(new Uint8Array(back)), facts];""")
    check(raw == [[0, 1, 2, 255], {"length": 4, "xIndex": "3", "xPdf": "%2Ftmp%2Fa%20b.pdf"}],
          f"raw bodies went wrong: {raw!r}")

    served = driver.run("const r = await fetch('lv://localhost/tile/1/0/2/3'); return [r.status, await r.text()];")
    check(served == [200, "lv /tile/1/0/2/3 for main"], f"the lv: scheme answered {served!r}")

    # Pictures reach pages through asset: only once the core admitted the file.
    admitted = os.path.join(env["HOME"], "dot one.png")
    with open(admitted, "wb") as f:
        f.write(one_pixel_png())
    assets = driver.run(f"""
        const lv = window.__LORVANE__;
        const path = {json.dumps(admitted)};
        const load = (address) => new Promise((resolve) => {{
          const img = new Image();
          img.onload = () => resolve('loaded ' + img.naturalWidth + 'x' + img.naturalHeight);
          img.onerror = () => resolve('refused');
          img.src = address;
        }});
        const before = await load(lv.convertFileSrc(path) + '?before');
        await lv.invoke('admit_demo', {{path}});
        return [before, await load(lv.convertFileSrc(path) + '?after')];""")
    check(assets == ["refused", "loaded 1x1"], f"the asset: scheme answered {assets!r}")

    failed = driver.rejection("await window.__LORVANE__.invoke('fail_demo');")
    check(failed == {"code": "invalid", "message": "demo failure"}, f"fail_demo rejected with {failed!r}")
    unknown = driver.rejection("await window.__LORVANE__.invoke('no_such_command', {});")
    check(unknown == "command no_such_command not found", f"unknown command rejected with {unknown!r}")
    dropped = driver.rejection("await window.__LORVANE__.invoke('drop_demo', {});")
    check(dropped == "command drop_demo ended without an answer", f"dropped call rejected with {dropped!r}")

    # Events from the core: to this window, to another window (only "everywhere" hears it), to all.
    events = driver.run("""
        const lv = window.__LORVANE__;
        const heard = [];
        const here = await lv.listen('demo-event', (e) => heard.push(['here', e.payload]));
        const anywhere = await lv.listenEverywhere('demo-event', (e) => heard.push(['everywhere', e.payload]));
        await lv.invoke('emit_demo', {event: 'demo-event', target: 'main', payload: {n: 1}});
        await lv.invoke('emit_demo', {event: 'demo-event', target: 'w7', payload: {n: 2}});
        await lv.invoke('emit_demo', {event: 'demo-event', payload: '");alert(1);("'});
        await lv.emitTo('main', 'demo-event', {n: 3});
        while (heard.length < 7) await new Promise((resolve) => setTimeout(resolve, 20));
        here();
        anywhere();
        await lv.invoke('emit_demo', {event: 'demo-event', payload: 'after unlisten'});
        await new Promise((resolve) => setTimeout(resolve, 100));
        return heard;""")
    expected = [["here", {"n": 1}], ["everywhere", {"n": 1}], ["everywhere", {"n": 2}],
                ["here", '");alert(1);("'], ["everywhere", '");alert(1);("'],
                ["here", {"n": 3}], ["everywhere", {"n": 3}]]
    check(events == expected, f"events arrived as {events!r}")


def scenario_permissions(driver, args, env):
    wait_for_page(driver)
    refused = driver.rejection("await window.__LORVANE__.invoke('window:set_ignore_cursor_events', {ignore: true});")
    check(refused == "shell interface window:set_ignore_cursor_events is not allowed from window main",
          f"a recording-window interface was not refused: {refused!r}")
    unknown = driver.rejection("await window.__LORVANE__.invoke('window:no_such_thing', {});")
    check(unknown == "shell interface window:no_such_thing not found", f"unexpected {unknown!r}")
    title = driver.run("""
        await window.__LORVANE__.invoke('window:set_title', {title: 'Renamed'});
        return await window.__LORVANE__.invoke('window:title');""")
    check(title == "Renamed", f"a document-window interface failed: {title!r}")


def scenario_second_launch(driver, args, env):
    wait_for_page(driver)
    driver.run("""
        window.__launches = [];
        await window.__LORVANE__.listen('second-launch', (e) => window.__launches.push(e.payload));""")
    folder = tempfile.mkdtemp(prefix="lv-e2e-cwd-")
    try:
        second = subprocess.run([args.demo, "picture.png", "--flag"], cwd=folder, env=env, timeout=DEADLINE_S,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(second.returncode == 0, f"the second launch ended with {second.returncode}: {second.stdout!r}")
        launches = wait_until(lambda: driver.run("return window.__launches;"), "the forwarded launch")
        check(launches == [{"args": ["picture.png", "--flag"], "cwd": folder}], f"forwarded {launches!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def signal_exit(args, env, sig):
    """Without WebDriver: the demo ends cleanly (its exit run event runs) on `sig`."""
    proc = subprocess.Popen([args.demo], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            start_new_session=True)
    try:
        lines = []
        end = time.monotonic() + DEADLINE_S
        while "run-event: ready" not in lines:
            check(time.monotonic() < end, "the demo never became ready")
            line = proc.stdout.readline()
            check(line != "", f"the demo ended before it was ready: {lines!r}")
            lines.append(line.strip())
        proc.send_signal(sig)
        rest, _ = proc.communicate(timeout=DEADLINE_S)
        lines += rest.split()
        check(proc.returncode == 0, f"exit status {proc.returncode} after {signal.Signals(sig).name}")
        check("exit" in " ".join(lines).split("run-event: ")[-1], f"no exit run event: {lines!r}")
    finally:
        end_process_group(proc)


SCENARIOS = {
    "page": scenario_page,
    "ipc": scenario_ipc,
    "permissions": scenario_permissions,
    "second_launch": scenario_second_launch,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--driver", default="/usr/bin/WebKitWebDriver")
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS) + ["signal_exit"])
    args = parser.parse_args()
    args.demo = os.path.abspath(args.demo)
    root = tempfile.mkdtemp(prefix="lv-e2e-")
    env = private_environment(root)
    driver = None
    log_path = os.path.join(root, "driver.log")
    try:
        if args.scenario == "signal_exit":
            signal_exit(args, env, signal.SIGTERM)
            signal_exit(args, env, signal.SIGINT)
        else:
            with open(log_path, "w") as log:
                driver = WebDriver(args.driver, env, log)
                driver.start(args.demo)
                SCENARIOS[args.scenario](driver, args, env)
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
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
