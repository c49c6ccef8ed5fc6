#!/usr/bin/env python3
"""Lorvane as a new user meets it: started with a photo, which the main window shows with the photos of
its folder in the filmstrip; a second launch with another photo shows that one in the same window; a
click on a filmstrip cell goes back; closing the window quits the program. The window has no frame of
the desktop's: its own title area moves it (and a double click on it fills the screen) and its own edges
resize it, under real pointer events.

Run under a display and a private session bus (CTest does):
    main_window_e2e.py --program build/app/lorvane --scenario photos
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import zlib

import lv_e2e
from lv_e2e import DEADLINE_S, Failure, check, close_window_as_user, run_scenarios, wait_for_page, wait_until

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "jpeg-exif")
# In name order: the strip lists them so, and the middle one is preloaded beside either end.
FIRST, MIDDLE, SECOND = "Landscape_1.jpg", "Landscape_2.jpg", "tokyo.jpg"


class World(lv_e2e.World):
    """A pictures folder holding three photos; the program starts with the first."""

    def __init__(self, root):
        super().__init__(root)
        self.root = root
        self.pictures = os.path.join(root, "pictures")
        os.makedirs(self.pictures)
        for name in (FIRST, MIDDLE, SECOND):
            shutil.copy(os.path.join(FIXTURES, name), self.pictures)
        self.cwd = self.pictures
        self.launch_args = (FIRST,)
        self.window_manager = True


def rgb_rows(png):
    """The rows of an 8-bit RGB or RGBA PNG without interlacing, each a list of (r, g, b)."""
    check(png[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    at, idat, header = 8, b"", None
    while at < len(png):
        length = int.from_bytes(png[at:at + 4], "big")
        kind, body = png[at + 4:at + 8], png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    check(depth == 8 and colour in (2, 6) and interlace == 0, f"unexpected PNG kind {header!r}")
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def stage_colours(driver):
    """The distinct colours of a coarse grid over the stage, as the page shows it on screen."""
    box = driver.run("const r = document.querySelector('.lv-stage').getBoundingClientRect();"
                     "return [r.left, r.top, r.width, r.height];")
    shot = driver.call("GET", f"/session/{driver.session}/screenshot")
    rows = rgb_rows(base64.b64decode(shot))
    scale = len(rows[0]) / driver.run("return window.innerWidth;")
    left, top, width, height = (v * scale for v in box)
    return {rows[int(top + height * (j + 0.5) / 24)][int(left + width * (i + 0.5) / 24)]
            for j in range(24) for i in range(24)}


def shown_name(driver):
    return driver.run("return document.querySelector('.lv-docname')?.textContent ?? null;")


def picture_drawn(driver, name):
    """The colours of the stage once `name` is the shown document and more than a flat fill is drawn."""
    if shown_name(driver) != name:
        return None
    colours = stage_colours(driver)
    return colours if len(colours) > 40 else None


ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def filmstrip(driver):
    """The strip's label, its cells' labels, the shown cell and the names of the cells whose thumbnail
    has arrived."""
    return driver.run("""
        const strip = document.querySelector('.lv-filmstrip');
        if (!strip) return null;
        const cells = [...strip.querySelectorAll('button')];
        return [strip.getAttribute('aria-label'), cells.map((c) => c.getAttribute('aria-label')),
                cells.findIndex((c) => c.getAttribute('aria-current') === 'true'),
                cells.filter((c) => c.querySelector('img').complete && c.querySelector('img').naturalWidth > 0)
                     .map((c) => c.title)];""")


def strip_shows(driver, world, current):
    names = (FIRST, MIDDLE, SECOND)
    expected = [f"Folder {world.pictures}, 3 images", [f"{n}, {i + 1} of 3" for i, n in enumerate(names)], current,
                list(names)]
    seen = []

    def probe():
        seen[:] = [filmstrip(driver)]
        return seen[0] == expected
    try:
        wait_until(probe, f"the filmstrip with every thumbnail and entry {current} shown")
    except Failure as failure:
        raise Failure(f"{failure}; it shows {seen[0]!r}")


def holds_two(driver, what):
    seen = []

    def probe():
        seen[:] = [driver.run("return await window.__LORVANE__.invoke('engine_stats');")["openImages"]]
        return seen[0] == 2
    try:
        wait_until(probe, f"the engine to hold {what}")
    except Failure as failure:
        raise Failure(f"{failure}; it holds {seen[0]} pictures")


def click(driver, selector):
    """A click as WebDriver makes it: the pointer moved onto the element, pressed and released."""
    found = driver.call("POST", f"/session/{driver.session}/element", {"using": "css selector", "value": selector})
    driver.call("POST", f"/session/{driver.session}/element/{found[ELEMENT]}/click", {})


def scenario_photos(driver, args, world):
    wait_for_page(driver)
    first = wait_until(lambda: picture_drawn(driver, FIRST), "the launch photo drawn in the main window")
    # The photo's folder is browsed from it.
    strip_shows(driver, world, 0)
    # The engine holds the photo once, and its neighbour in the folder read ahead.
    holds_two(driver, "the launch photo and the photo after it")

    second = subprocess.run([args.program, SECOND], cwd=world.pictures, env=world.env, timeout=DEADLINE_S,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(second.returncode == 0, f"the second launch ended with {second.returncode}: {second.stdout!r}")
    # The name changes first; the stage shows the second photo once its tiles are in.
    def second_drawn():
        shown = picture_drawn(driver, SECOND)
        return shown if shown and len(shown & first) < len(shown) / 2 else None
    wait_until(second_drawn, "the second photo drawn in the same window, not the first")
    strip_shows(driver, world, 2)
    holds_two(driver, "the second photo and the one before it, the first photo being closed")

    # Back to the first photo by its cell in the strip.
    click(driver, ".lv-filmstrip button[aria-label^='" + FIRST + "']")
    wait_until(lambda: picture_drawn(driver, FIRST), "the first photo drawn again from the filmstrip")
    strip_shows(driver, world, 0)

    close_window_as_user(world.env)

    def gone():
        try:
            driver.run("return 1;")
            return False
        except (Failure, OSError):
            return True
    wait_until(gone, "the program to quit with its last window")


def x_tool(world, *args):
    done = subprocess.run([str(a) for a in args], env=world.env, capture_output=True, text=True, timeout=DEADLINE_S)
    check(done.returncode == 0, f"{args[0]} failed: {done.stderr!r}")
    return done.stdout


def managed_window(world):
    listed = x_tool(world, "xprop", "-root", "_NET_CLIENT_LIST")
    check("#" in listed, f"the window manager lists no window: {listed!r}")
    return int(listed.split("#", 1)[1].split(",")[0].strip(), 16)


def geometry(world, window):
    """(x, y, width, height) of the window on the screen."""
    shell = dict(line.split("=", 1) for line in x_tool(world, "xdotool", "getwindowgeometry", "--shell", window).split())
    return int(shell["X"]), int(shell["Y"]), int(shell["WIDTH"]), int(shell["HEIGHT"])


def drag(world, start, by, steps=10, before_release=lambda: None):
    """Presses the primary button at `start`, moves by `by` in steps as a hand would, releases once
    `before_release` returns."""
    x, y = start
    x_tool(world, "xdotool", "mousemove", "--sync", x, y)
    x_tool(world, "xdotool", "mousedown", 1)
    for step in range(1, steps + 1):
        time.sleep(0.05)
        x_tool(world, "xdotool", "mousemove", x + by[0] * step // steps, y + by[1] * step // steps)
    time.sleep(0.2)
    before_release()
    x_tool(world, "xdotool", "mouseup", 1)


def settled(world, window, expected, what):
    """The window's geometry once it is `expected` (a predicate or a tuple)."""
    seen = []

    def probe():
        seen[:] = [geometry(world, window)]
        return seen[0] if (expected(seen[0]) if callable(expected) else seen[0] == expected) else None
    try:
        return wait_until(probe, what, deadline_s=10)
    except Failure as failure:
        raise Failure(f"{failure}; the window is at {seen[0]}")


def scenario_frame(driver, args, world):
    wait_for_page(driver)
    wait_until(lambda: shown_name(driver) == FIRST, "the launch photo")
    window = managed_window(world)
    extents = x_tool(world, "xprop", "-id", window, "_NET_FRAME_EXTENTS")
    check(extents.strip().endswith("= 0, 0, 0, 0"), f"the desktop framed the window: {extents!r}")
    x, y, width, height = geometry(world, window)
    check((width, height) == (1280, 800), f"the window opened at {width}x{height}")

    # The title area, beside the name: once the pointer has travelled a few points the desktop moves the
    # window with it. The hand keeps moving until the window follows, however long the page takes.
    # The window's menu bar stands over the page.
    above = height - driver.run("return window.innerHeight;")
    start = (x + 300, y + above + 19)
    x_tool(world, "xdotool", "mousemove", "--sync", *start)
    x_tool(world, "xdotool", "mousedown", 1)
    step = 0

    def follows():
        nonlocal step
        step += 1
        x_tool(world, "xdotool", "mousemove", start[0] + 6 * step, start[1] + 4 * step)
        time.sleep(0.05)
        moved = geometry(world, window)
        return moved if moved[0] > x and moved[1] > y else None
    wait_until(follows, "the window to follow the title area", deadline_s=20)
    for more in range(1, 6):
        x_tool(world, "xdotool", "mousemove", start[0] + 6 * step + 10 * more, start[1] + 4 * step + 10 * more)
        time.sleep(0.05)
    x_tool(world, "xdotool", "mouseup", 1)
    x, y, width, height = settled(world, window, lambda g: g[0] >= x + 50 and g[1] >= y + 50 and g[2:] == (1280, 800),
                                  f"the window moved from {(x, y)} by the title area")

    # A loaded machine lays the page out again well after X has resized the window: an edge is grabbed
    # only once the page has caught up with the window's size, or the press lands where the edge was.
    def page_fills(width, height):
        wait_until(lambda: driver.run("return [window.innerWidth, window.innerHeight];") == [width, height - above],
                   f"the page to fill the window at {width}x{height}")

    # The west edge: the window grows to the left by what the pointer travelled, its right side still.
    drag(world, (x + 2, y + height // 2), (-100, 0))
    x, y, width, height = settled(world, window, (x - 100, y, width + 100, height), "the west edge's resize")

    # The south-east corner, then below the smallest size: 800 by 500 at most.
    page_fills(width, height)
    drag(world, (x + width - 3, y + height - 3), (60, 40))
    x, y, width, height = settled(world, window, (x, y, width + 60, height + 40), "the south-east corner's resize")
    page_fills(width, height)
    drag(world, (x + width - 3, y + height - 3), (-900, -600))
    settled(world, window, (x, y, 800, 500), "the smallest size")


def scenario_fill_screen(driver, args, world):
    """A double click on the title area's empty part fills the screen's work area; another puts the window
    back. The pointer stays still between the two clicks, as a hand's would."""
    wait_for_page(driver)
    wait_until(lambda: shown_name(driver) == FIRST, "the launch photo")
    window = managed_window(world)
    before = geometry(world, window)
    above = before[3] - driver.run("return window.innerHeight;")
    screen = tuple(int(v) for v in x_tool(world, "xdotool", "getdisplaygeometry").split())

    def double_click():
        # Clicks at the same place in the window within the desktop's double-click time count on: a pause
        # keeps the second pair from reading as a third and fourth click.
        time.sleep(1)
        x, y, _, _ = geometry(world, window)
        x_tool(world, "xdotool", "mousemove", "--sync", x + 300, y + above + 19)
        time.sleep(0.3)
        lv_e2e.double_click()
    double_click()
    settled(world, window, (0, 0, *screen), "the window to fill the screen")
    double_click()
    settled(world, window, before, "the window back where it was")


def scenario_drop(driver, args, world):
    wait_for_page(driver)
    wait_until(lambda: shown_name(driver) == FIRST, "the launch photo")
    target = managed_window(world)
    source = subprocess.Popen([os.environ["LV_DRAG_SOURCE"], os.path.join(world.pictures, SECOND)], env=world.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    said = []
    threading.Thread(target=lambda: said.extend(source.stdout), daemon=True).start()
    try:
        found = wait_until(lambda: x_tool(world, "xdotool", "search", "--sync", "--name", "lv drag source").split(),
                           "the drag source's window")
        source_window = int(found[0])
        x_tool(world, "xdotool", "windowmove", "--sync", source_window, 1440, 100)
        sx, sy, sw, sh = geometry(world, source_window)
        tx, ty, tw, th = geometry(world, target)
        check(tx + tw <= sx, f"the drag source at {(sx, sy)} covers the window")
        start = (sx + sw // 2, sy + sh // 2)
        # WebKit answers the desktop's drop protocol from its page, which a loaded machine runs late.
        drag(world, start, (tx + tw // 2 - start[0], ty + th // 2 - start[1]), steps=20,
             before_release=lambda: wait_until(lambda: "accepted\n" in said, "the window to accept the drop"))
        wait_until(lambda: picture_drawn(driver, SECOND), "the dropped photo drawn in the window")
    finally:
        lv_e2e.end_process_group(source)


# Switches the page's language through the settings' list as a change by the user would, and answers the
# milliseconds from the change until the page's text has been rewritten in the new language.
SWITCH_LANGUAGE = """
    const code = %s;
    const list = window.__lvLanguageList ??= document.querySelector('select[aria-label="Language"]');
    const start = performance.now();
    const shown = new Promise((resolve) => window.addEventListener('lv-lang', () => {
      const rewritten = new MutationObserver(() => {
        rewritten.disconnect();
        resolve(performance.now() - start);
      });
      rewritten.observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
    }, {once: true}));
    list.value = code;
    list.dispatchEvent(new Event('change', {bubbles: true}));
    return await shown;"""


def menu_words(world, window, above):
    """The words the window's menu bar shows, read from the screen: the strip above the page, enlarged so that
    the text reader sees the menu's small type."""
    x, y, width, _ = geometry(world, window)
    shot = os.path.join(world.root, "menu bar.png")
    x_tool(world, "import", "-window", "root", "-crop", f"{width}x{above}+{x}+{y}", "-resize", "400%", shot)
    return x_tool(world, "tesseract", shot, "stdout", "--psm", "6").split()


def scenario_language(driver, args, world):
    """Choosing German in the settings re-renders the window in German and relabels the native menu bar:
    its menus read Datei, Bearbeiten, Hilfe where they read File, Edit, Help."""
    wait_for_page(driver)
    wait_until(lambda: shown_name(driver) == FIRST, "the launch photo")
    window = managed_window(world)
    above = geometry(world, window)[3] - driver.run("return window.innerHeight;")
    check(above >= 16, f"no menu bar above the page ({above} px)")
    english = wait_until(lambda: (lambda w: w if {"File", "Edit", "Help"} <= set(w) else None)(menu_words(world, window, above)),
                         "the menu bar in English")
    x_tool(world, "xdotool", "key", "--clearmodifiers", "ctrl+comma")
    wait_until(lambda: driver.run("return !!document.querySelector('select[aria-label=\"Language\"]');"), "the settings")
    first = driver.run(SWITCH_LANGUAGE % json.dumps("de"))
    back = driver.run(SWITCH_LANGUAGE % json.dumps("en"))
    again = driver.run(SWITCH_LANGUAGE % json.dumps("de"))
    check(driver.run("return [document.documentElement.lang, document.querySelector('.lv-titlebar').getAttribute('aria-label')];")
          == ["de", "Hauptsymbolleiste"], "the window was not re-rendered in German")
    german = wait_until(lambda: (lambda w: w if {"Datei", "Bearbeiten", "Hilfe"} <= set(w) else None)(menu_words(world, window, above)),
                        "the menu bar in German")
    check(not {"File", "Edit", "Help"} & set(german), f"English menus left beside German ones: {german!r}")
    print(f"language switch until the text is rewritten: {first:.1f} ms with the dictionary's load, {back:.1f} ms back to English, "
          f"{again:.1f} ms to German again; menu bar {english!r} then {german!r}")


if __name__ == "__main__":
    sys.exit(run_scenarios({"photos": scenario_photos, "frame": scenario_frame, "fill_screen": scenario_fill_screen,
                            "drop": scenario_drop, "language": scenario_language},
                           program_flag="--program", make_world=World))
