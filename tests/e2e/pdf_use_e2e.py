#!/usr/bin/env python3
"""A user's reading of PDFs in a folder, with the real pointer and keys (xdotool): a 300-page text PDF is
opened from the folder's filmstrip, page 250 is typed into the page input, a word is found further on,
two lines of that page are selected, copied and pasted into a text annotation, another line is retyped
from the stage's menu and found by its new text only; the sort of the folder is
changed in the grid while a page shows, which sorts the folder and leaves the pages in their order; then a
scanned PDF (one picture, no text) is opened from the folder too. Both PDFs are made here.

Run under a display and a private session bus (CTest does):
    pdf_use_e2e.py --program build/app/lorvane --scenario real_use
"""

import os
import random
import sys
import zlib

import lv_e2e
from lv_e2e import Failure, check, png_file, run_scenarios, wait_for_page, wait_until
from document_flows_e2e import Screen, keep_screenshot, kinds_become
from main_window_e2e import drag, x_tool

PAGES = 300
# A word on two pages only: searched from page 250, find goes on to the later one.
WORD, WORD_PAGES = "quokka", (13, 280)
FIRST, SECOND = "Copy line one {}", "Copy line two {}"


def pdf_file(pages, resources):
    """A PDF whose pages are (content bytes, width, height) in points, all sharing `resources` (a
    dictionary's text, its objects given as extra (number, bytes) pairs after the fixed ones)."""
    resources_text, extra = resources
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    first_page = 3 + len(extra)
    kids = " ".join(f"{first_page + 2 * i} 0 R" for i in range(len(pages)))
    objects[2] = f"<< /Type /Pages /Kids [{kids}] /Count {len(pages)} >>".encode()
    for number, body in extra:
        objects[number] = body
    for i, (content, width, height) in enumerate(pages):
        page, stream = first_page + 2 * i, first_page + 2 * i + 1
        objects[page] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] "
                         f"/Resources {resources_text} /Contents {stream} 0 R >>").encode()
        objects[stream] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number in range(1, len(objects) + 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % at for at in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def book_pdf():
    """Small pages of Helvetica lines, so that 300 of them render in seconds."""
    def page(n):
        lines = [f"Page {n}", FIRST.format(n), SECOND.format(n)] + ([f"a {WORD} smiles"] if n in WORD_PAGES else [])
        shown = b" T* ".join(b"(" + line.encode() + b") Tj" for line in lines)
        return b"BT /F1 10 Tf 14 TL 12 180 Td " + shown + b" ET", 150, 200
    font = (3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    return pdf_file([page(n) for n in range(1, PAGES + 1)], ("<< /Font << /F1 3 0 R >> >>", [font]))


def scanned_pdf():
    """One page that is a picture alone: grey paper with dark bars where lines of text would be."""
    width, height = 300, 400
    ink, paper = b"\x3c\x3c\x46", b"\xe1\xde\xd6"
    rows = []
    for y in range(height):
        inked = 30 <= y < 360 and 10 <= y % 30 < 18
        rows.append(paper * 30 + (ink if inked else paper) * 240 + paper * 30)
    data = zlib.compress(b"".join(rows))
    image = (3, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(data))
             + data + b"\nendstream")
    content = b"q %d 0 0 %d 0 0 cm /Im1 Do Q" % (width, height)
    return pdf_file([(content, width, height)], ("<< /XObject << /Im1 3 0 R >> >>", [image]))


def noisy_png(side):
    """A picture that does not compress: the largest file of the folder."""
    rng = random.Random(7)
    return png_file(side, side, lambda x, y: rng.randbytes(3) + b"\xff")


class World(lv_e2e.World):
    """A folder of a small picture (the one the program starts with), the book, the scan and a large
    picture: by name the PDFs stand between the pictures, by size the large picture comes first."""

    def __init__(self, root):
        super().__init__(root)
        self.files = {"a.png": png_file(8, 8, lambda x, y: b"\xc8\x28\x28\xff"), "book.pdf": book_pdf(), "scan.pdf": scanned_pdf(),
                      "z.png": noisy_png(400)}
        self.pictures = os.path.join(root, "pictures")
        os.makedirs(self.pictures)
        for name, data in self.files.items():
            with open(os.path.join(self.pictures, name), "wb") as out:
                out.write(data)
        self.cwd = self.pictures
        self.launch_args = ("a.png",)
        self.window_manager = True


def shown_text(driver):
    return driver.run("return document.body.innerText;")


def page_shown(driver, n, of=None):
    """Whether the window names page `n` of book.pdf (and `of` pages, when given) with its text laid out."""
    title = f"book.pdf — page {n} of {'' if of is None else of}"
    return driver.run(f"return document.body.innerText.includes({title!r}) &&"
                      f"[...document.querySelectorAll('.pdf-text-layer span')].some((s) => s.textContent === 'Page {n}');")


def span_box(driver, text):
    return driver.run(
        "const e = [...document.querySelectorAll('.pdf-text-layer span')]"
        f".find((s) => s.textContent === {text!r});"
        "if (!e) return null; const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];")


def strip_names(driver, label):
    """The names in the strip whose cells' labels end in ' of {label}' (a listing's cells read
    "{name}, {i} of {count}")."""
    return driver.run(
        "return [...document.querySelectorAll('button[aria-label]')].map((b) => b.getAttribute('aria-label'))"
        f".filter((l) => l.endsWith(' of {label}')).map((l) => l.slice(0, l.lastIndexOf(', ')));")


def open_book(driver, screen):
    screen.key("Right")
    wait_until(lambda: page_shown(driver, 1), "book.pdf's first page, opened from the folder")
    keep_screenshot(driver, "book page 1")
    # The page input waits for a page that is still rendering; waiting here keeps the jump in the time a
    # loaded machine gives it.
    wait_until(lambda: f"book.pdf — page 1 of {PAGES}" in shown_text(driver), "all the pages rendered", deadline_s=150)


def jump_to_page(driver, screen, n):
    screen.click("#lv-pdf-page")
    wait_until(lambda: driver.run("return document.activeElement?.id === 'lv-pdf-page';"), "the page input")
    screen.type(str(n))
    screen.key("Return")
    wait_until(lambda: page_shown(driver, n, PAGES), f"page {n}")
    keep_screenshot(driver, f"book page {n}")


def find_word(driver, screen):
    screen.key("ctrl+f")
    wait_until(lambda: driver.run("return document.activeElement?.getAttribute('aria-label') === 'Find';"), "the find field")
    screen.type(WORD)
    later = WORD_PAGES[1]
    wait_until(lambda: page_shown(driver, later, PAGES), f"the match on page {later}")
    count = wait_until(lambda: driver.run(
        "const c = document.querySelector('.lv-pdf-find span')?.textContent;"
        "return document.querySelector('.pdf-find-hit.current') && c ? c : null;"), "the current match drawn")
    check(count == "2 of 2", f"find counts {count!r}")
    keep_screenshot(driver, "found")
    screen.key("Escape")
    wait_until(lambda: not driver.run("return !!document.querySelector('.lv-pdf-find');"), "the find bar to close")


def paste_two_lines(driver, screen, n):
    first, second = FIRST.format(n), SECOND.format(n)
    screen.key("v")
    left, top, _, bottom = span_box(driver, first)
    _, top2, right2, bottom2 = span_box(driver, second)
    start = screen.of((left + 1, (top + bottom) / 2))
    end = screen.of((right2 - 1, (top2 + bottom2) / 2))
    drag(screen.world, start, (end[0] - start[0], end[1] - start[1]))
    wait_until(lambda: driver.run(f"return String(getSelection()).includes({second[:12]!r});"), "two lines selected")
    keep_screenshot(driver, "two lines selected")
    screen.key("ctrl+c")
    copied = wait_until(lambda: x_tool(screen.world, "xclip", "-selection", "clipboard", "-o") or None, "the copied text")
    check(copied == f"{first}\n{second}", f"the clipboard holds {copied!r}")
    screen.key("t")
    width, height = driver.run("const l = document.querySelector('.pdf-text-layer');"
                               "return [parseFloat(l.style.width), parseFloat(l.style.height)];")
    x_tool(screen.world, "xdotool", "mousemove", "--sync", *screen.picture((width * 0.15, height * 0.75)))
    x_tool(screen.world, "xdotool", "click", 1)
    field = "document.activeElement?.getAttribute('aria-label') === 'Annotation text'"
    wait_until(lambda: driver.run(f"return {field};"), "the text field to hold the focus")
    screen.key("ctrl+v")
    wait_until(lambda: driver.run(f"return {field} && document.activeElement.value === {first + chr(10) + second!r};"),
               "the two lines pasted into the text")
    screen.key("Return")
    kinds_become(driver, ["text"], "the pasted text")
    content = driver.run("return document.querySelector('.lv-annotation-layer g[data-kind=text]').textContent;")
    check(content == first + second, f"the text annotation reads {content!r}")
    keep_screenshot(driver, "pasted text")


def retype_from_menu(driver, screen, n):
    """The stage's menu on a line of the page: "Edit text" opens that line, and find then knows it by its
    new text only."""
    old, new = f"Page {n}", f"Folio {n} retyped"
    screen.key("v")
    left, top, right, bottom = span_box(driver, old)
    x_tool(screen.world, "xdotool", "mousemove", "--sync", *screen.of(((left + right) / 2, (top + bottom) / 2)))
    x_tool(screen.world, "xdotool", "click", 3)
    item = "[...document.querySelectorAll('.lv-menu [role=menuitem]')].find((e) => e.textContent.startsWith('Edit text'))"
    wait_until(lambda: driver.run(f"return !!{item};"), "Edit text in the stage's menu")
    driver.run(f"{item}.click();")
    field = "document.activeElement?.getAttribute('aria-label') === 'Annotation text'"
    wait_until(lambda: driver.run(f"return {field} && document.activeElement.value === {old!r};"), "the line in the editor")
    screen.key("ctrl+a")
    screen.type(new)
    screen.key("Return")
    kinds_become(driver, ["text", "text"], "the retyped line")
    keep_screenshot(driver, "retyped from the menu")
    screen.key("ctrl+f")
    wait_until(lambda: driver.run("return document.activeElement?.getAttribute('aria-label') === 'Find';"), "the find field")
    count = "return document.querySelector('.lv-pdf-find span')?.textContent;"
    for query, expected in ((new, "1 of 1"), (old, "No results")):
        screen.key("ctrl+a")
        screen.type(query)
        wait_until(lambda: driver.run(count) == expected, f"find's count {expected!r} for {query!r}")
    screen.key("Escape")


def sort_folder_by_size(driver, screen, world):
    # The listing's own order for size is the largest first.
    by_size = sorted(world.files, key=lambda name: -len(world.files[name]))
    folder = f"{len(world.files)}"
    check(strip_names(driver, folder) == sorted(world.files), f"the folder strip reads {strip_names(driver, folder)!r}")
    screen.key("ctrl+j")
    screen.click(".lv-sort > button")
    screen.click(".lv-sort-menu [role=menuitemradio]:nth-child(3)")
    grid = "return [...document.querySelectorAll('.lv-gridname')].map((e) => e.textContent);"
    try:
        wait_until(lambda: driver.run(grid) == by_size, f"the grid in size order {by_size}")
    except Failure as failure:
        raise Failure(f"{failure}; it reads {driver.run(grid)!r}")
    keep_screenshot(driver, "grid by size")
    screen.key("Escape")
    wait_until(lambda: strip_names(driver, folder) == by_size, "the folder strip in size order")
    check(page_shown(driver, WORD_PAGES[1], PAGES), "the page shown before the sort is still shown")
    screen.key("Up")
    # The strip draws the cells around the shown page: each must still hold the page of its place.
    cells = wait_until(lambda: driver.run(
        "return [...document.querySelectorAll('button[aria-label]')].map((b) => b.getAttribute('aria-label'))"
        f".filter((l) => l.endsWith(' of {PAGES}'));") or None, "the page strip")
    expected = [f"book p{int(label.split(', ')[1].split(' ')[0]):04d}.png, {label.split(', ')[1]}" for label in cells]
    check(cells == expected and f"book p{WORD_PAGES[1]:04d}.png, {WORD_PAGES[1]} of {PAGES}" in cells,
          f"the page strip reads {cells!r}")
    keep_screenshot(driver, "page strip")
    screen.key("Down")
    return by_size


def open_scan(driver, screen, order):
    steps = order.index("scan.pdf") - order.index("book.pdf")
    for _ in range(abs(steps)):
        screen.key("Right" if steps > 0 else "Left")
    wait_until(lambda: "scan.pdf — page 1 of 1" in shown_text(driver), "the scanned PDF's page")
    wait_until(lambda: driver.run("return !!document.querySelector('.pdf-text-layer')?.style.width;"), "its text layer laid out")
    check(driver.run("return document.querySelectorAll('.pdf-text-layer span').length;") == 0, "the scanned page has text")
    keep_screenshot(driver, "scan")


def scenario_real_use(driver, args, world):
    wait_for_page(driver)
    wait_until(lambda: strip_names(driver, str(len(world.files))), "the folder's filmstrip")
    screen = Screen(driver, world)
    try:
        open_book(driver, screen)
        jump_to_page(driver, screen, 250)
        find_word(driver, screen)
        paste_two_lines(driver, screen, WORD_PAGES[1])
        retype_from_menu(driver, screen, WORD_PAGES[1])
        order = sort_folder_by_size(driver, screen, world)
        open_scan(driver, screen, order)
    except Failure:
        keep_screenshot(driver, "failed")
        raise


if __name__ == "__main__":
    sys.exit(run_scenarios({"real_use": scenario_real_use}, program_flag="--program", make_world=World))
