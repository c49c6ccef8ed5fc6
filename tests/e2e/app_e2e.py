#!/usr/bin/env python3
"""Whole-program tests of Lorvane itself: the real program driven through WebKitWebDriver.

Run under a display and a private session bus (CTest does: tests/support/run-on-xvfb ... dbus-run-session ...):
    app_e2e.py --program build/app/lorvane --scenario picture
Every process this starts is ended in all outcomes; every wait has a deadline.
"""

import json
import os
import signal
import stat
import subprocess
import sys
import time

import lv_e2e
from lv_e2e import (DEADLINE_S, XK_F11, check, close_window_as_user, end_process_group, png_file, press_key,
                    run_scenarios, wait_for_page, wait_until)

PICTURE = "launch picture.png"
HUGE_BODY_DEADLINE_S = 150
WIDTH, HEIGHT = 600, 300


def gradient_png(width, height):
    """Pixel (x, y) is (x mod 256, y mod 256, 7, 255): every tile tells where it was cut."""
    return png_file(width, height, lambda x, y: bytes((x % 256, y % 256, 7, 255)))


class World(lv_e2e.World):
    """The private folders of one run, with the picture the program is launched with, and what start-up
    must tidy or fix: a dead process's picture folder, a thumbnail folder others can read."""

    def __init__(self, root):
        super().__init__(root)
        self.runtime = os.path.join(root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.env["LV_MEMORY_BUDGET_MB"] = " 64 "
        self.pictures = os.path.join(root, "pictures")
        os.makedirs(self.pictures)
        self.picture = os.path.join(self.pictures, PICTURE)
        with open(self.picture, "wb") as f:
            f.write(gradient_png(WIDTH, HEIGHT))
        self.thumbs = os.path.join(self.env["XDG_CACHE_HOME"], "app.lorvane.Lorvane", "thumbs")
        os.makedirs(os.path.join(self.runtime, "lorvane", f"lv-{dead_pid()}"), mode=0o700)
        os.makedirs(self.thumbs, mode=0o755)
        os.chmod(self.thumbs, 0o755)
        # A relative launch path and one that does not exist.
        self.cwd = self.pictures
        self.launch_args = (PICTURE, "missing.png")
        self.window_manager = True


def dead_pid():
    """The id of a process that has ended."""
    proc = subprocess.Popen(["/bin/true"])
    proc.wait()
    return proc.pid


# --- scenarios ---------------------------------------------------------------------------------


def scenario_picture(driver, args, world):
    """Opens the launch picture, fetches a tile over lv: and checks its pixels and the statistics."""
    wait_for_page(driver)
    # The main window shows the launch picture itself: its open and its tiles come first.
    before = wait_until(lambda: (lambda s: s if s["openImages"] == 1 and s["tilesServed"] >= 2 else None)(
        driver.run("return await window.__LORVANE__.invoke('engine_stats');")), "the main window's picture")
    summary = driver.run(f"return await window.__LORVANE__.invoke('open_image', {{path: {json.dumps(world.picture)}}});")
    check(summary["fileName"] == PICTURE and summary["format"] == "png", f"unexpected summary {summary!r}")
    check([summary["width"], summary["height"]] == [WIDTH, HEIGHT], f"unexpected size {summary!r}")
    check(summary["levels"][0] == {"width": WIDTH, "height": HEIGHT, "cols": 2, "rows": 1},
          f"unexpected levels {summary['levels']!r}")

    # The second tile of level 0 holds columns 512 to 599: 88 x 300 pixels.
    tile = driver.run(f"""
        const r = await fetch('lv://localhost/tile/{summary["docId"]}/0/1/0');
        const px = new Uint8Array(await r.arrayBuffer());
        const at = (x, y) => Array.from(px.slice((y * 88 + x) * 4, (y * 88 + x) * 4 + 4));
        return [r.status, r.headers.get('content-type'), r.headers.get('cache-control'), px.length,
                at(0, 0), at(87, 299), at(10, 20)];""")
    check(tile == [200, "application/octet-stream", "no-store", 88 * 300 * 4,
                   [512 % 256, 0, 7, 255], [599 % 256, 299 % 256, 7, 255], [522 % 256, 20, 7, 255]],
          f"the tile came back as {tile!r}")

    failures = driver.run(f"""
        const answer = async (path) => {{
          const r = await fetch('lv://localhost' + path);
          return [r.status, await r.text()];
        }};
        return [await answer('/tile/{summary["docId"]}/0/2/0'), await answer('/tile/1/0/0/0/'),
                await answer('/thumb/999999/0'), await answer('/Tile/1/0/0/0')];""")
    check(failures == [[404, "no such tile"], [400, "expected /tile/{docId}/{level}/{col}/{row}"],
                       [404, "no such listing"], [404, "unknown route"]], f"lv: failures answered {failures!r}")

    stats = driver.run("return await window.__LORVANE__.invoke('engine_stats');")
    # The same path shares the main window's picture; the window's viewer may still be fetching tiles.
    check(stats["openImages"] == 1 and stats["tilesServed"] > before["tilesServed"],
          f"unexpected statistics {stats!r} after {before!r}")
    check(stats["budgetBytes"] == 64 << 20, f"LV_MEMORY_BUDGET_MB was not read: {stats!r}")

    mode = stat.S_IMODE(os.stat(world.thumbs).st_mode)
    check(mode == 0o700, f"the thumbnail folder has mode {mode:o}")
    check(os.listdir(os.path.join(world.runtime, "lorvane")) == [], "a dead process's folder was left")


def scenario_refusals(driver, args, world):
    """Calls the frame or the permission sets refuse, and a command failure, reach the page as such."""
    wait_for_page(driver)
    refused = driver.rejection("await window.__LORVANE__.invoke('window:set_ignore_cursor_events', {ignore: true});")
    check(refused == "shell interface window:set_ignore_cursor_events is not allowed from window main",
          f"a recording-window interface was not refused: {refused!r}")
    unknown = driver.rejection("await window.__LORVANE__.invoke('no_such_command', {});")
    check(unknown == "command no_such_command not found", f"an unknown command was answered {unknown!r}")
    unread = driver.rejection("await window.__LORVANE__.invoke('close_image', {docId: 'one'});")
    check(unread == "invalid args `docId` for command `close_image`: invalid type: string \"one\", expected u64",
          f"bad arguments were answered {unread!r}")
    missing = driver.rejection(f"""
        await window.__LORVANE__.invoke('open_image', {{path: {json.dumps(os.path.join(world.pictures, 'gone.png'))}}});""")
    check(missing == {"code": "not_found", "message": "io error: No such file or directory"},
          f"a missing picture was answered {missing!r}")

    # Only files the program prepared may be dragged out, and only while the button is held.
    drags = driver.run(f"""
        const lv = window.__LORVANE__;
        const summary = await lv.invoke('open_image', {{path: {json.dumps(world.picture)}}});
        const prepared = await lv.invoke('prepare_drag', {{docId: summary.docId, annotations: [], fileName: 'shot.png'}});
        const outcome = (items) => lv.invoke('drag:start_drag', {{item: items, icon: prepared.icon}}).then(
            (answer) => answer, (refusal) => refusal);
        return [await outcome([{json.dumps(world.picture)}]), await outcome([prepared.path])];""")
    check(drags == ["drag:start_drag refused: item 0: it is not a file prepared for dragging out",
                    "the drag could not start: the primary button is not held"], f"drags were answered {drags!r}")


def scenario_hostile_calls(driver, args, world):
    """What a careless or hostile page sends is refused by the transport and the frame, and a huge body
    does not hold up other calls."""
    wait_for_page(driver)
    cut = driver.rejection(f"""
        await window.__LORVANE__.invoke('open_image', {{path: {json.dumps(world.picture)} + '\\u0000.jpg'}});""")
    shown = world.picture + "\\0.jpg"
    check(cut == f"invalid args `path` for command `open_image`: invalid value: string \"{shown}\", expected a "
                 "path without NUL bytes", f"a path cut short at a NUL was answered {cut!r}")
    garbage = driver.run("""
        const r = await fetch('ipc://localhost/engine_stats',
                              {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{{{not json'});
        return [r.status, await r.text()];""")
    check(garbage[0] == 400 and garbage[1].startswith("invalid args for command `engine_stats`: parse error"),
          f"a body that is not JSON was answered {garbage!r}")
    null = driver.rejection("await window.__LORVANE__.invoke('selftest_report', {report: null});")
    check(null == "invalid args `report` for command `selftest_report`: invalid type: null, expected any JSON "
                  "value", f"null for a required key was answered {null!r}")
    # A preference may be set to null on purpose, and reads back as null like one never set.
    prefs = driver.run("""
        const set = await window.__LORVANE__.invoke('pref_set', {key: 'k', value: {a: [1, 'x']}});
        const got = await window.__LORVANE__.invoke('pref_get', {key: 'k'});
        await window.__LORVANE__.invoke('pref_set', {key: 'k', value: null});
        return [set, got, await window.__LORVANE__.invoke('pref_get', {key: 'k'})];""")
    check(prefs == [None, {"a": [1, "x"]}, None], f"preferences went round as {prefs!r}")

    # 600 MB: refused with 413, and a call sent after it is answered too. WebKit alone takes tens of
    # seconds to hand such a body over (and holds the page's later calls meanwhile), hence the long wait.
    answers = driver.run("""
        const huge = fetch('ipc://localhost/write_pdf_page',
                           {method: 'POST', headers: {'Content-Type': 'application/octet-stream'},
                            body: new ArrayBuffer(600 * 1024 * 1024)});
        const ping = window.__LORVANE__.invoke('edit_capabilities');
        const answer = await huge;
        return [[answer.status, await answer.text()], (await ping).maxPixels];""", deadline_s=HUGE_BODY_DEADLINE_S)
    check(answers == [[413, "the request body is larger than the limit of 536870912 bytes"], 268435456],
          f"a 600 MB body and a call after it were answered {answers!r}")


def shown_name(driver):
    """The name of the document the main window's page shows."""
    return driver.run("return document.querySelector('.lv-docname')?.textContent ?? null;")


def scenario_second_launch(driver, args, world):
    """A later launch hands its paths, resolved in its own working folder, to the running program: the
    main window's page shows the launch picture, then gets the later one once as an event."""
    wait_for_page(driver)
    picture = os.path.realpath(world.picture)
    wait_until(lambda: shown_name(driver) == PICTURE, "the launch picture in the page")
    driver.run("""
        window.__opened = [];
        await window.__LORVANE__.listen('open-paths', (e) => window.__opened.push(e.payload));""")
    second = subprocess.run([args.program, PICTURE, "missing.png", "--flag"], cwd=world.pictures, env=world.env,
                            timeout=DEADLINE_S, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(second.returncode == 0, f"the second launch ended with {second.returncode}: {second.stdout!r}")
    opened = wait_until(lambda: driver.run("return window.__opened;"), "the forwarded paths")
    check(opened == [{"paths": [picture]}], f"forwarded {opened!r}")
    # A second look after the event loop has turned again: nothing came twice, and the picture opened
    # again took the place of the first open.
    driver.run("await new Promise((done) => setTimeout(done, 300));")
    check(driver.run("return window.__opened.length;") == 1, "the paths were sent more than once")
    check(shown_name(driver) == PICTURE, f"the page shows {shown_name(driver)!r}")
    wait_until(lambda: driver.run("return (await window.__LORVANE__.invoke('engine_stats')).openImages;") == 1,
               "the first open of the picture closed")
    taken = driver.run("return await window.__LORVANE__.invoke('take_initial_paths');")
    check(taken == [], f"paths were still queued for main: {taken!r}")


def scenario_capture(driver, args, world):
    """A screenshot over ipc: the helper beside the program shoots the screen under the pointer and the
    picture opens as "Screenshot {time}"; the permission needs nothing on X11."""
    wait_for_page(driver)
    invoke = lambda call: driver.run(f"return await window.__LORVANE__.invoke({call});")
    check(invoke("'capture_permission'") == "notNeeded", "the capture permission is not notNeeded")
    check(invoke("'cancel_capture'") is None, "a cancel with nothing running did not answer null")
    shot = invoke("'capture_screen', {mode: 'screen', hideWindow: false}")
    check(shot["fileName"].startswith("Screenshot 20"), f"the screenshot is named {shot['fileName']!r}")
    check([shot["width"], shot["height"]] == [1600, 1000], f"the screenshot is {shot['width']}x{shot['height']}")


def frame_of(driver):
    return driver.run("return await window.__LORVANE__.invoke('window_frame');")


def scenario_full_screen(driver, args, world):
    """The main window goes full screen and back, by command and by F11, and its page hears of each
    change; the window keeps its frame across the round trip."""
    wait_for_page(driver)
    driver.run("""
        window.__changes = [];
        await window.__LORVANE__.listen('fullscreen-changed', (e) => window.__changes.push(e.payload));""")
    before = frame_of(driver)
    check(before["width"] == 1280 and before["height"] == 800, f"the main window starts as {before!r}")

    check(driver.run("return await window.__LORVANE__.invoke('toggle_full_screen');") is True,
          "toggle_full_screen did not ask for full screen")
    wait_until(lambda: driver.run("return window.__changes;") == [True], "the full-screen event")
    full = wait_until(lambda: (lambda f: f if (f["width"], f["height"]) == (1600, 1000) else None)(frame_of(driver)),
                      "the window to cover the screen")
    check((full["x"], full["y"]) == (0, 0), f"the full-screen window stands at {full!r}")
    check(driver.run("return await window.__LORVANE__.invoke('window:is_fullscreen');") is True,
          "the shell does not report full screen")

    check(driver.run("return await window.__LORVANE__.invoke('toggle_full_screen');") is False,
          "toggle_full_screen did not ask to leave full screen")
    wait_until(lambda: driver.run("return window.__changes;") == [True, False], "the event of leaving")
    wait_until(lambda: (lambda f: (f["width"], f["height"]) == (1280, 800))(frame_of(driver)),
               "the window's own size back")

    # F11, the desktop's full-screen key, goes to the window whatever the page does with keys.
    press_key(XK_F11)
    wait_until(lambda: driver.run("return window.__changes;") == [True, False, True], "full screen by F11")
    driver.run("await window.__LORVANE__.invoke('window:set_fullscreen', {fullscreen: false});")
    wait_until(lambda: driver.run("return window.__changes;") == [True, False, True, False],
               "the page leaving full screen itself")
    wait_until(lambda: frame_of(driver) == before, "the window back at its frame")

    # Fill screen and back puts the window where it was.
    check(driver.run("return await window.__LORVANE__.invoke('toggle_fill_screen');") is True, "fill screen")
    # The desktop may move and size the window in more than one step: unfill only once it has stopped, or
    # a loaded machine's last step can land after the window is put back.
    def filled_and_still():
        first = frame_of(driver)
        time.sleep(0.2)
        return first["width"] > 1280 and frame_of(driver) == first
    wait_until(filled_and_still, "the window to fill the screen")
    check(driver.run("return await window.__LORVANE__.invoke('toggle_fill_screen');") is False, "unfill")
    wait_until(lambda: frame_of(driver) == before, "the window back at its frame after fill screen")

    # A page asking for an absurd frame gets the most there is, and the program goes on answering.
    driver.run("await window.__LORVANE__.invoke('set_window_frame', {x: -1e300, y: 1e300, width: 1e300, height: 1e300});")
    check(frame_of(driver)["width"] >= 1280, "the window lost its size to an absurd frame")


def signal_exit(args, world, sig):
    """Without WebDriver: the program starts, then ends with status 0 on `sig`."""
    proc = subprocess.Popen([args.program, world.picture], env=world.env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        lines = []
        end = time.monotonic() + DEADLINE_S
        while not any(" starting on " in line for line in lines):
            check(time.monotonic() < end, f"the program never started: {lines!r}")
            line = proc.stdout.readline()
            check(line != "", f"the program ended before it started: {lines!r}")
            lines.append(line.strip())
        proc.send_signal(sig)
        rest, _ = proc.communicate(timeout=DEADLINE_S)
        check(proc.returncode == 0, f"exit status {proc.returncode} after {signal.Signals(sig).name}: {rest!r}")
        check(not os.path.exists(os.path.join(world.runtime, "lorvane", f"lv-{proc.pid}")),
              "the picture store's folder outlived the program")
    finally:
        end_process_group(proc)


def scenario_signal_exit(args, world):
    signal_exit(args, world, signal.SIGTERM)
    signal_exit(args, world, signal.SIGINT)


def scenario_close_request(driver, args, world):
    """The main window's page decides on the close the user asks for: with nothing unsaved it lets the
    window go, and the program ends with its last window."""
    wait_for_page(driver)
    wait_until(lambda: driver.run("return document.querySelector('.lv-docname')?.textContent;") == PICTURE,
               "the launch picture in the page")
    driver.run("""
        window.__closes = 0;
        await window.__LORVANE__.listen('window:close-requested', () => { window.__closes += 1; });""")
    close_window_as_user(world.env)

    def gone():
        try:
            driver.run("return window.__closes;")
            return False
        except (lv_e2e.Failure, OSError):
            return True
    wait_until(gone, "the program to end with its window")


DRIVEN = {
    "picture": scenario_picture,
    "refusals": scenario_refusals,
    "capture": scenario_capture,
    "hostile_calls": scenario_hostile_calls,
    "second_launch": scenario_second_launch,
    "full_screen": scenario_full_screen,
    "close_request": scenario_close_request,
}


if __name__ == "__main__":
    sys.exit(run_scenarios(DRIVEN, {"signal_exit": scenario_signal_exit}, program_flag="--program",
                           make_world=World))
