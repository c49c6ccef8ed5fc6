#!/usr/bin/env python3
"""A new user's round trip through the document flows, with the real pointer and keys (xdotool): a photo
given at launch gets an arrow and a text; Save asks before writing over the photo; the export sheet writes
a PNG and a JPEG through the toolkit's save dialog; the flattened picture goes to the clipboard, which xclip
reads back; a layered document is saved, the picture closed, and the document opened again by a second
launch, its arrow still movable. ImageMagick checks every written picture: the photo's size, and the arrow's
colour where the arrow was drawn.

Run under a display and a private session bus (CTest does):
    document_flows_e2e.py --program build/app/lorvane --scenario round_trip
"""

import base64
import os
import shutil
import subprocess
import sys
import time

import lv_e2e
from lv_e2e import DEADLINE_S, Failure, check, run_scenarios, wait_for_page, wait_until
from main_window_e2e import drag, geometry, managed_window, shown_name, x_tool

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "jpeg-exif")
PHOTO, WIDTH, HEIGHT = "tokyo.jpg", 600, 800
# The editor's first colour, which new annotations take: a pink the photo holds almost nowhere.
ARROW_RGB = (240, 50, 110)
# What the annotation layer shows, in drawing order.
SHOWN_KINDS = "return [...document.querySelectorAll('.lv-annotation-layer g[data-kind]')].map((g) => g.dataset.kind);"


class World(lv_e2e.World):
    """A pictures folder holding the photo (or a subclass's `source`), which the program starts with."""

    source = os.path.join(FIXTURES, PHOTO)

    def __init__(self, root):
        super().__init__(root)
        self.root = root
        self.pictures = os.path.join(root, "pictures")
        os.makedirs(self.pictures)
        shutil.copy(self.source, self.pictures)
        self.cwd = self.pictures
        self.launch_args = (os.path.basename(self.source),)
        # Where the files are written, away from the photo's folder, which the window browses.
        self.out = os.path.join(root, "out")
        os.makedirs(self.out)
        self.window_manager = True


def toast_shown(driver, text):
    return driver.run("return [...document.querySelectorAll('.lv-toast strong')].map((e) => e.textContent);").count(text) > 0


class Screen:
    """Turns the page's points into the display's: the window has no frame, and its menu bar stands over the
    page."""

    def __init__(self, driver, world):
        self.driver, self.world = driver, world
        window = managed_window(world)
        self.window = window
        wait_until(lambda: self.active_window() == window, "the window to take the keyboard")
        x, y, _, height = geometry(world, window)
        self.left, self.top = x, y + height - driver.run("return window.innerHeight;")

    def of(self, point):
        return self.left + round(point[0]), self.top + round(point[1])

    def page_point(self, point):
        """Where a point of the picture, in its pixels, falls on the page."""
        return tuple(self.driver.run(
            "const g = document.querySelector('.lv-annotation-layer > g');"
            f"const p = new DOMPoint({point[0]}, {point[1]}).matrixTransform(g.getScreenCTM());"
            "return [p.x, p.y];"))

    def picture(self, point):
        """The display's point over that point of the picture."""
        return self.of(self.page_point(point))

    def key(self, *names):
        x_tool(self.world, "xdotool", "key", "--clearmodifiers", *names)

    def type(self, text):
        x_tool(self.world, "xdotool", "type", "--delay", 15, text)

    def click(self, selector):
        """A click of the real pointer in the middle of the first element `selector` finds, once it has kept
        its place for a moment: the sheet grows and moves when its send targets arrive."""
        where = (f"const r = document.querySelector({selector!r})?.getBoundingClientRect();"
                 "return r ? [r.left + r.width / 2, r.top + r.height / 2] : null;")
        seen = [None]

        def still():
            time.sleep(0.25)
            box, seen[0] = seen[0], self.driver.run(where)
            return box if box and box == seen[0] else None
        box = wait_until(still, f"{selector!r} on the page, keeping its place")
        x_tool(self.world, "xdotool", "mousemove", "--sync", *self.of(box))
        x_tool(self.world, "xdotool", "click", 1)

    def active_window(self):
        """The window with the keyboard; None for the moments between two windows, when none has it."""
        asked = subprocess.run(["xdotool", "getactivewindow"], env=self.world.env, capture_output=True, text=True,
                               timeout=DEADLINE_S)
        return int(asked.stdout) if asked.returncode == 0 and asked.stdout.strip().isdigit() else None

    def answer_save_dialog(self, path):
        """Types `path` into the toolkit's save dialog once it has the keyboard, and accepts it."""
        wait_until(lambda: self.active_window() not in (None, self.window), "the save dialog to take the keyboard")
        self.key("ctrl+a")
        self.type(path)
        self.key("Return")
        wait_until(lambda: self.active_window() == self.window, "the save dialog to close")

    def drag(self, start, end):
        """Drags between two points of the picture."""
        a, b = self.picture(start), self.picture(end)
        drag(self.world, a, (b[0] - a[0], b[1] - a[1]))


def keep_screenshot(driver, name):
    """Keeps what the window shows under `name` in the folder LV_E2E_SCREENSHOTS names, when it is set: a
    look at the steps of a run that failed, or at one that passed."""
    folder = os.environ.get("LV_E2E_SCREENSHOTS")
    if folder:
        # The shot is of what is painted, which can trail the page by a frame or two.
        driver.run("for (let i = 0; i < 3; i++) await new Promise((done) => requestAnimationFrame(done));")
        with open(os.path.join(folder, f"{name}.png"), "wb") as out:
            out.write(base64.b64decode(driver.call("GET", f"/session/{driver.session}/screenshot")))


def kinds_become(driver, expected, what):
    seen = []

    def probe():
        seen[:] = [driver.run(SHOWN_KINDS)]
        return seen[0] == expected
    try:
        wait_until(probe, what)
    except Failure as failure:
        raise Failure(f"{failure}; the layer shows {seen[0]!r}")


def draw_arrow_and_text(driver, screen):
    """Draws an arrow across the upper half of the picture and a text below it, well inside its edges, by the
    tool keys and the pointer. Returns the arrow's ends in the picture's pixels."""
    arrow = ((WIDTH * 0.2, HEIGHT * 0.35), (WIDTH * 0.75, HEIGHT * 0.35))
    screen.key("a")
    screen.drag(*arrow)
    kinds_become(driver, ["arrow"], "the dragged arrow")
    screen.key("t")
    x_tool(screen.world, "xdotool", "mousemove", "--sync", *screen.picture((WIDTH * 0.3, HEIGHT * 0.6)))
    x_tool(screen.world, "xdotool", "click", 1)
    wait_until(lambda: driver.run("return document.activeElement?.getAttribute('aria-label') === 'Annotation text';"),
               "the text field to hold the focus")
    screen.type("Hello")
    screen.key("Return")
    kinds_become(driver, ["arrow", "text"], "the typed text")
    check_text(driver)
    return arrow


def check_text(driver):
    content = driver.run("return document.querySelector('.lv-annotation-layer g[data-kind=text]').textContent;")
    check(content == "Hello", f"the text reads {content!r}")


ARROW_BOX = ("const b = document.querySelector('.lv-annotation-layer g[data-kind=arrow]').getBBox();"
             "return [b.x, b.y, b.width, b.height];")


def move_arrow(driver, screen, arrow):
    """Drags the arrow by its shaft with the select tool, and waits until it has moved by as much."""
    before = driver.run(ARROW_BOX)
    (x0, y0), (x1, _) = arrow
    grip, by = ((x0 + x1) / 2, y0), HEIGHT * 0.1
    screen.key("v")
    screen.drag(grip, (grip[0], grip[1] + by))

    def moved():
        now = driver.run(ARROW_BOX)
        return all(abs(a - b) < 4 for a, b in zip(now, (before[0], before[1] + by, *before[2:])))
    try:
        wait_until(moved, "the arrow to move")
    except Failure as failure:
        raise Failure(f"{failure}: it went from {before} to {driver.run(ARROW_BOX)}")


SHEET = ".lv-export-sheet"


def open_sheet(driver, screen):
    """Opens the export sheet by its key and waits until its send targets have arrived."""
    screen.key("ctrl+shift+s")
    wait_until(lambda: driver.run(f"return !!document.querySelector('{SHEET}');"), "the export sheet")
    title = driver.run(f"return document.querySelector('{SHEET} #lv-export-title')?.textContent;")
    check(title == "Save As / Export", f"the sheet is titled {title!r}")
    wait_until(lambda: driver.run(f"return !!document.querySelector('{SHEET} .lv-send-tile[data-id=copy]');"),
               "the sheet's send targets")


def export_through_sheet(driver, screen, card, path, typed=None, screenshot=None):
    """Opens the export sheet by its key, picks the format `card` (from the full layout when the simple one
    offers another), waits for its size estimate and saves through the save dialog, where `typed` (else
    `path`) is typed; `path` is the file expected."""
    open_sheet(driver, screen)
    chosen = f"{SHEET} [role=radio][data-id={card}]"
    if not driver.run(f"return !!document.querySelector('{chosen}');"):
        screen.click(f"{SHEET} .lv-link")
        wait_until(lambda: driver.run(f"return !!document.querySelector('{chosen}');"), f"the {card} card")
    screen.click(chosen)
    wait_until(lambda: driver.run(f"return document.querySelector('{chosen}').getAttribute('aria-checked') === 'true';"),
               f"the {card} card chosen")
    estimate = f"return document.querySelector('{chosen} .lv-export-card-size').textContent;"
    wait_until(lambda: driver.run(estimate).startswith("≈ "), f"the {card} size estimate")
    if screenshot:
        keep_screenshot(driver, screenshot)
    screen.click(f"{SHEET} .lv-primary")
    screen.answer_save_dialog(typed or path)
    # The toast tells the size and names the file once the core has finished it.
    told = wait_until(lambda: driver.run(
        "const toast = [...document.querySelectorAll('.lv-toast-text')]"
        f".find((e) => e.querySelector('span')?.textContent.split('\\n').includes({path!r}));"
        "return toast?.querySelector('strong').textContent;"), f"the toast of the {card} file")
    written = os.path.getsize(path)
    size = f"{written / 1048576:.1f} MiB" if written >= 1048576 else f"{max(1, round(written / 1024))} KiB"
    check(told == f"Saved {WIDTH}×{HEIGHT} · {size}", f"the toast of a {written}-byte file reads {told!r}")


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h %m", path], capture_output=True, text=True)
    check(out.returncode == 0, f"ImageMagick cannot read {path}: {out.stderr!r}")
    width, height, kind = out.stdout.split()
    return int(width), int(height), kind


def rgb_pixels(path, width, height):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True).stdout
    check(len(raw) == width * height * 3, f"{path} gave {len(raw)} bytes of pixels")
    return raw


def arrow_shows(path, arrow, tolerance):
    """Whether, at each of a few points along the arrow's shaft, a pixel near the arrow's colour lies within
    a few pixels of it."""
    width, height, _ = image_size(path)
    raw = rgb_pixels(path, width, height)
    (x0, y0), (x1, y1) = arrow

    def near(x, y):
        for j in range(y - 4, y + 5):
            for i in range(x - 4, x + 5):
                if 0 <= i < width and 0 <= j < height:
                    at = (j * width + i) * 3
                    if all(abs(raw[at + c] - ARROW_RGB[c]) <= tolerance for c in range(3)):
                        return True
        return False
    return all(near(round(x0 + (x1 - x0) * f), round(y0 + (y1 - y0) * f)) for f in (0.2, 0.35, 0.5, 0.65))


def check_picture(path, what, arrow, kind, tolerance):
    size = image_size(path)
    check(size == (WIDTH, HEIGHT, kind), f"{what} is {size}, not a {WIDTH}x{HEIGHT} {kind}")
    check(arrow_shows(path, arrow, tolerance), f"{what} lacks the arrow's colour along {arrow}")


def clipboard_picture(world, path):
    """Writes the clipboard's PNG to `path` once the clipboard offers one."""
    def offered():
        targets = subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], env=world.env,
                                 capture_output=True, text=True, timeout=10)
        return "image/png" in targets.stdout.split()
    wait_until(offered, "the clipboard to offer a PNG")
    with open(path, "wb") as out:
        done = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], env=world.env,
                              stdout=out, stderr=subprocess.PIPE, timeout=20)
    check(done.returncode == 0, f"xclip failed: {done.stderr!r}")


def scenario_round_trip(driver, args, world):
    wait_for_page(driver)
    wait_until(lambda: shown_name(driver) == PHOTO and driver.run(
        "return !!document.querySelector('.lv-annotation-layer > g');"), "the launch photo and its layer")
    screen = Screen(driver, world)
    arrow = draw_arrow_and_text(driver, screen)
    original = os.path.join(world.pictures, PHOTO)
    check(not arrow_shows(original, arrow, 60), "the photo itself holds the arrow's colour where it is drawn")

    # The first Save would write over the photo itself: it asks first, and Cancel leaves the photo as it was
    # (checked at the end, well after any write would have finished).
    with open(original, "rb") as f:
        photo = f.read()
    screen.key("ctrl+s")
    question = "return document.querySelector('[role=alertdialog] h2')?.textContent ?? null;"
    wait_until(lambda: driver.run(question) == "Replace the original image?", "the question before writing over the photo")
    screen.click("[role=alertdialog] button[data-id=cancel]")
    wait_until(lambda: driver.run(question) is None, "the question to close")

    # Escape closes the sheet without writing anything.
    open_sheet(driver, screen)
    screen.key("Escape")
    wait_until(lambda: not driver.run(f"return !!document.querySelector('{SHEET}');"), "Escape to close the sheet")

    # Exported through the sheet, as PNG and as JPEG. A name typed without an extension gets the format's;
    # ".jpg" typed while PNG is chosen writes a JPEG.
    # No name typed starts another file's name, which the dialog would offer to complete.
    png, jpeg, typed = (os.path.join(world.out, name) for name in ("tokyo.png", "bare.jpg", "typed.jpg"))
    export_through_sheet(driver, screen, "png", png, screenshot="export sheet")
    check_picture(png, "the PNG export", arrow, "PNG", 8)
    export_through_sheet(driver, screen, "jpeg", jpeg, typed=os.path.join(world.out, "bare"))
    export_through_sheet(driver, screen, "png", typed)
    for written in (jpeg, typed):
        check_picture(written, os.path.basename(written), arrow, "JPEG", 48)
        quality = subprocess.run(["identify", "-format", "%Q", written], capture_output=True, text=True).stdout
        check(quality == "90", f"{os.path.basename(written)} was written at quality {quality!r}")
    check(sorted(os.listdir(world.out)) == ["bare.jpg", "tokyo.png", "typed.jpg"], f"written: {sorted(os.listdir(world.out))}")

    copied = os.path.join(world.root, "clipboard.png")
    screen.key("ctrl+c")
    clipboard_picture(world, copied)
    check_picture(copied, "the copied picture", arrow, "PNG", 8)

    # The layered document, by its key and the save dialog; the window is then emptied.
    document = os.path.join(world.out, "round trip.lorvane")
    screen.key("ctrl+alt+s")
    screen.answer_save_dialog(document)
    wait_until(lambda: toast_shown(driver, "Saved as an editable document"), "the layered save's toast")
    check(os.path.getsize(document) > 0, "the layered document is empty")
    screen.key("ctrl+w")
    wait_until(lambda: not driver.run(SHOWN_KINDS), "the closed picture's annotations to go")

    # Opened again by a second launch: the annotations are back, and the arrow moves under the select tool.
    again = subprocess.run([args.program, document], cwd=world.out, env=world.env, timeout=DEADLINE_S,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(again.returncode == 0, f"the second launch ended with {again.returncode}: {again.stdout!r}")
    kinds_become(driver, ["arrow", "text"], "the document's annotations")
    check_text(driver)
    move_arrow(driver, screen, arrow)
    with open(original, "rb") as f:
        check(f.read() == photo, "the photo was written over although Save's question was cancelled")
    keep_screenshot(driver, "end")


if __name__ == "__main__":
    sys.exit(run_scenarios({"round_trip": scenario_round_trip}, program_flag="--program", make_world=World))
