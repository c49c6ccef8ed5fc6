#!/usr/bin/env python3
"""Whole-program tests of the desktop shell: lv_shell_demo driven through WebKitWebDriver.

Run under a display and a private session bus (CTest does: tests/support/run-on-xvfb ... dbus-run-session ...):
    shell_e2e.py --demo build/platform/shell/lv_shell_demo --scenario page
Every process this starts is ended in all outcomes; every wait has a deadline.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from lv_e2e import (DEADLINE_S, Failure, check, end_process_group, one_pixel_png, run_scenarios, wait_for_page,
                    wait_until)


# --- scenarios ---------------------------------------------------------------------------------


def scenario_page(driver, args, world):
    wait_for_page(driver)
    check(driver.url() == "lorvane://localhost/index.html", f"unexpected address {driver.url()}")
    check(driver.run("return window.__LORVANE__.label;") == "main", "the shim names another window")
    check(driver.run("return window.__LORVANE__.version;") == "0.1.3", "the shim names another version")
    # The product's site, where the page posts feedback: an https origin, nothing after it.
    site = driver.run("return window.__LORVANE__.site;")
    check(isinstance(site, str) and site.startswith("https://") and "/" not in site[len("https://"):],
          f"the shim names the site {site!r}")
    version = driver.run("return await window.__LORVANE__.invoke('app:version');")
    check(version == "0.1.3", f"app:version answered {version!r}")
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


def scenario_ipc(driver, args, world):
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
    admitted = os.path.join(world.env["HOME"], "dot one.png")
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


def scenario_permissions(driver, args, world):
    wait_for_page(driver)
    refused = driver.rejection("await window.__LORVANE__.invoke('window:set_ignore_cursor_events', {ignore: true});")
    check(refused == "shell interface window:set_ignore_cursor_events is not allowed from window main",
          f"a recording-window interface was not refused: {refused!r}")
    unknown = driver.rejection("await window.__LORVANE__.invoke('window:no_such_thing', {});")
    check(unknown == "shell interface window:no_such_thing not found", f"unexpected {unknown!r}")
    # The editor names its window once it shows, from an effect after its first paint: rename the window
    # only after that, or the editor's naming can land after this one on a loaded machine.
    wait_until(lambda: driver.run("return document.querySelector('[data-view]')?.dataset.view === 'App';"),
               "the editor")
    title = driver.run("""
        await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
        await window.__LORVANE__.invoke('window:set_title', {title: 'Renamed'});
        return await window.__LORVANE__.invoke('window:title');""")
    check(title == "Renamed", f"a document-window interface failed: {title!r}")


def scenario_drag_out(driver, args, world):
    """A prepared file is dragged out while the button is held; Escape ends the drag and answers the call."""
    wait_for_page(driver)
    folder = os.path.join(world.env["HOME"], "drag-out", "1-0-0")
    os.makedirs(folder)
    prepared, icon = os.path.join(folder, "shot.png"), os.path.join(folder, ".drag-preview.png")
    users_own = os.path.join(world.env["HOME"], "own.png")
    for path in (prepared, icon, users_own):
        with open(path, "wb") as f:
            f.write(one_pixel_png())

    refused = driver.rejection(
        f"await window.__LORVANE__.invoke('drag:start_drag', {{item: [{json.dumps(users_own)}], icon: {json.dumps(icon)}}});")
    check(refused == "drag:start_drag refused: item 0: it is not a file prepared for dragging out",
          f"the user's own file was not refused: {refused!r}")

    xdotool = shutil.which("xdotool")
    check(xdotool is not None, "xdotool is needed")
    subprocess.run([xdotool, "mousemove", "200", "200", "mousedown", "1"], check=True, timeout=DEADLINE_S)
    during = driver.run(f"""
        window.__dragAnswer = null;
        window.__LORVANE__.invoke('drag:start_drag', {{item: [{json.dumps(prepared)}], icon: {json.dumps(icon)}}})
          .then((answer) => {{ window.__dragAnswer = answer; }}, (error) => {{ window.__dragAnswer = {{error}}; }});
        await new Promise((resolve) => setTimeout(resolve, 500));
        return window.__dragAnswer;""")
    check(during is None, f"the drag did not start or ended at once: {during!r}")
    busy = driver.rejection(
        f"await window.__LORVANE__.invoke('drag:start_drag', {{item: [{json.dumps(prepared)}], icon: {json.dumps(icon)}}});")
    check(busy == "another drag is still running", f"a second drag was not refused: {busy!r}")
    subprocess.run([xdotool, "key", "Escape"], check=True, timeout=DEADLINE_S)
    answer = wait_until(lambda: driver.run("return window.__dragAnswer;"), "the drag's answer")
    subprocess.run([xdotool, "mouseup", "1"], check=True, timeout=DEADLINE_S)
    check(answer == {"result": "cancelled"}, f"the drag answered {answer!r}")


def scenario_second_launch(driver, args, world):
    wait_for_page(driver)
    driver.run("""
        window.__launches = [];
        await window.__LORVANE__.listen('second-launch', (e) => window.__launches.push(e.payload));""")
    folder = tempfile.mkdtemp(prefix="lv-e2e-cwd-")
    try:
        second = subprocess.run([args.program, "picture.png", "--flag"], cwd=folder, env=world.env, timeout=DEADLINE_S,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(second.returncode == 0, f"the second launch ended with {second.returncode}: {second.stdout!r}")
        launches = wait_until(lambda: driver.run("return window.__launches;"), "the forwarded launch")
        check(launches == [{"args": ["picture.png", "--flag"], "cwd": folder}], f"forwarded {launches!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def signal_exit(args, world, sig):
    """Without WebDriver: the demo ends cleanly (its exit run event runs) on `sig`."""
    proc = subprocess.Popen([args.program], env=world.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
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
    "drag_out": scenario_drag_out,
    "second_launch": scenario_second_launch,
}


def signal_exits(args, world):
    signal_exit(args, world, signal.SIGTERM)
    signal_exit(args, world, signal.SIGINT)


if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS, {"signal_exit": signal_exits}))
