#!/usr/bin/env python3
"""A user's round trip through a PDF, with the real pointer and keys (xdotool): a one-page PDF given at launch
gets one line retyped (double-click on it), an arrow drawn below its text and a link over another line (text
selected by a drag, "Add link…" from the command palette), and is saved as a new PDF through the export sheet
and the toolkit's save dialog. pdftotext reads the new line from the written file, qpdf finds the link in it,
pdftoppm draws the arrow from it, and the PDF the window was given is unchanged.

Run under a display and a private session bus (CTest does):
    pdf_edit_e2e.py --program build/app/lorvane --scenario round_trip
"""

import hashlib
import json
import os
import subprocess
import sys

from lv_e2e import check, double_click, run_scenarios, wait_for_page, wait_until
import document_flows_e2e
from document_flows_e2e import ARROW_RGB, SHEET, Screen, keep_screenshot, kinds_become, toast_shown
from main_window_e2e import drag, x_tool

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "pdf")
SOURCE = "google-doc-document.pdf"
OLD_LINE, NEW_LINE = "Readability counts.", "Readability matters a lot."
LINKED = "Flat is better than nested."
ADDRESS = "https://example.org/"


class World(document_flows_e2e.World):
    source = os.path.join(FIXTURES, SOURCE)


def span_box(driver, text):
    """The page-space rectangle [left, top, right, bottom] of the text layer's element that reads `text`."""
    return driver.run(
        "const e = [...document.querySelectorAll('.pdf-text-layer span')]"
        f".find((s) => s.textContent === {text!r});"
        "if (!e) return null; const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];")


def picture_size(driver):
    """The page picture's size: the text layer is laid out in its pixels."""
    return driver.run("const l = document.querySelector('.pdf-text-layer');"
                      "const w = parseFloat(l?.style.width), h = parseFloat(l?.style.height);"
                      "return w > 0 && h > 0 ? [w, h] : null;")


def retype_line(driver, screen):
    screen.key("v")
    left, top, right, bottom = wait_until(lambda: span_box(driver, OLD_LINE), "the page's text layer")
    x_tool(screen.world, "xdotool", "mousemove", "--sync", *screen.of(((left + right) / 2, (top + bottom) / 2)))
    double_click()
    field = "document.activeElement?.getAttribute('aria-label') === 'Annotation text'"
    wait_until(lambda: driver.run(f"return {field} && document.activeElement.value === {OLD_LINE!r};"),
               "the line's text in the editor")
    screen.key("ctrl+a")
    screen.type(NEW_LINE)
    screen.key("Return")
    kinds_become(driver, ["text"], "the retyped line")
    keep_screenshot(driver, "retyped line")


def draw_arrow(driver, screen, size):
    width, height = size
    arrow = ((width * 0.2, height * 0.8), (width * 0.7, height * 0.8))
    screen.key("a")
    screen.drag(*arrow)
    kinds_become(driver, ["text", "arrow"], "the dragged arrow")
    return arrow


def add_link(driver, screen):
    screen.key("v")
    left, top, right, bottom = span_box(driver, LINKED)
    middle = (top + bottom) / 2
    start = screen.of((left + 2, middle))
    end = screen.of((right - 2, middle))
    drag(screen.world, start, (end[0] - start[0], 0))
    wait_until(lambda: driver.run("return String(window.getSelection()).length > 10;"), "the line's text selected")
    screen.key("ctrl+k")
    palette = "document.querySelector('input[aria-label=\"Search commands\"]')"
    wait_until(lambda: driver.run(f"return document.activeElement === {palette};"), "the command palette")
    screen.type("Add link")
    screen.key("Return")
    editor = "document.querySelector('.lv-pdf-link-editor input')"
    wait_until(lambda: driver.run(f"return document.activeElement === {editor};"), "the link editor")
    screen.type("example.org")
    screen.key("Return")
    wait_until(lambda: not driver.run(f"return !!{editor};"), "the link editor to close")


def save_as_pdf(driver, screen, path):
    screen.key("ctrl+shift+s")
    chosen = f"{SHEET} [role=radio][data-id=pdf]"
    wait_until(lambda: driver.run(f"return document.querySelector('{chosen}')?.getAttribute('aria-checked') === 'true';"),
               "the export sheet on its PDF choice")
    screen.click(f"{SHEET} .lv-primary")
    screen.answer_save_dialog(path)
    wait_until(lambda: toast_shown(driver, "Saved"), "the PDF's toast")
    wait_until(lambda: os.path.exists(path), "the written PDF")


def arrow_drawn(path, arrow, size, world):
    """Whether pdftoppm's drawing of the written page, at the page picture's size, shows the arrow's colour
    along the arrow."""
    width, height = size
    base = os.path.join(world.root, "page")
    subprocess.run(["pdftoppm", "-png", "-singlefile", "-scale-to-x", str(round(width)), "-scale-to-y",
                    str(round(height)), path, base], check=True, timeout=60)
    raw = subprocess.run(["convert", base + ".png", "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    w, h = round(width), round(height)
    check(len(raw) == w * h * 3, f"the drawn page gave {len(raw)} bytes of pixels")
    (x0, y0), (x1, y1) = arrow

    def near(x, y):
        for j in range(y - 5, y + 6):
            for i in range(x - 5, x + 6):
                if 0 <= i < w and 0 <= j < h:
                    at = (j * w + i) * 3
                    if all(abs(raw[at + c] - ARROW_RGB[c]) <= 40 for c in range(3)):
                        return True
        return False
    return all(near(round(x0 + (x1 - x0) * f), round(y0 + (y1 - y0) * f)) for f in (0.2, 0.35, 0.5, 0.65))


def links_of(path):
    """The /URI of every link annotation qpdf finds in the file."""
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], capture_output=True, text=True, timeout=60)
    check(out.returncode in (0, 3), f"qpdf cannot read {path}: {out.stderr!r}")
    uris = []

    def walk(value):
        if isinstance(value, dict):
            if value.get("/Subtype") == "/Link" and isinstance(value.get("/A"), dict):
                # qpdf's JSON marks a text string with "u:".
                uris.append(str(value["/A"].get("/URI", "")).removeprefix("u:"))
            for inner in value.values():
                walk(inner)
        elif isinstance(value, list):
            for inner in value:
                walk(inner)
    walk(json.loads(out.stdout))
    return uris


def scenario_round_trip(driver, args, world):
    source = os.path.join(world.pictures, SOURCE)
    with open(source, "rb") as f:
        before = hashlib.sha256(f.read()).hexdigest()
    wait_for_page(driver)
    wait_until(lambda: span_box(driver, OLD_LINE) and picture_size(driver), "the PDF's first page and its text")
    size = picture_size(driver)
    screen = Screen(driver, world)
    retype_line(driver, screen)
    arrow = draw_arrow(driver, screen, size)
    add_link(driver, screen)
    keep_screenshot(driver, "edited page")
    written = os.path.join(world.out, "edited.pdf")
    save_as_pdf(driver, screen, written)

    text = subprocess.run(["pdftotext", written, "-"], capture_output=True, text=True, timeout=60).stdout
    check(NEW_LINE in text, f"pdftotext does not find the new line in {text[:400]!r}")
    check(ADDRESS in links_of(written), f"qpdf finds the links {links_of(written)!r}")
    check(arrow_drawn(written, arrow, size, world), f"the written page lacks the arrow along {arrow}")
    with open(source, "rb") as f:
        check(hashlib.sha256(f.read()).hexdigest() == before, "the PDF the window was given has changed")
    check(sorted(os.listdir(world.out)) == ["edited.pdf"], f"written: {sorted(os.listdir(world.out))}")


if __name__ == "__main__":
    sys.exit(run_scenarios({"round_trip": scenario_round_trip}, program_flag="--program", make_world=World))
