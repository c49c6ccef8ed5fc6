#!/usr/bin/env python3
"""The PDF view's speed in WebKit, against the browser stand-in for the core, on a 300-page text PDF made
here, side by side with poppler's tools on the same file in the same run:

- first page: from the open to page 1 shown as the window's picture (read, parsed, rendered at the page
  scale, encoded and stored), against `pdftoppm -f 1 -l 1` at the same resolution; target at most 2x;
- find: from a word put into the find field to the count of its matches over all 300 pages (the search's
  120 ms wait after the last change included), against `pdftotext` on the whole file; target at most 2x;
- beside the first page, PDF.js alone in Node (pdfjs_alone.mjs: the library, the document, page 1 drawn at
  the same scale and encoded as PNG), the part no change to the view can take away.

Run by `make bench` under a display and a private session bus, with LV_WEB_MOCK_DIST naming the
development build:
    pdf_bench.py --browser .../MiniBrowser --driver /usr/bin/WebKitWebDriver
"""

import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from lv_e2e import wait_until  # noqa: E402
from web_mock_e2e import CONTROL, SHOWCASE, press_keys, start_page  # noqa: E402
from webkit_session import webkit_session  # noqa: E402

PAGES = 300
LINES = 45
WORDS = "the quick brown fox jumps over a lazy dog while seven wizards quietly hex jumbled vowels".split()


def text_pdf():
    """A PDF of PAGES A4 pages of LINES lines of Helvetica each; the word "zephyr" once on every tenth page."""
    def content(page):
        lines = []
        for n in range(LINES):
            words = " ".join(WORDS[(page + n + i) % len(WORDS)] for i in range(12))
            if page % 10 == 0 and n == 7:
                words += " zephyr"
            lines.append(f"BT /F1 11 Tf 60 {780 - n * 16} Td ({words}) Tj ET")
        return "\n".join(lines)
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(f"{4 + 2 * p} 0 R" for p in range(PAGES)), PAGES),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for p in range(PAGES):
        body = content(p)
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents {5 + 2 * p} 0 R "
                       "/Resources << /Font << /F1 3 0 R >> >> >>")
        objects.append(f"<< /Length {len(body)} >>\nstream\n{body}\nendstream")
    out = "%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += f"{i + 1} 0 obj\n{body}\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n" + "".join(f"{o:010d} 00000 n \n" for o in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
    return out.encode()


def timed(command):
    started = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - started


def pdfjs_alone(path, scale):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pdfjs_alone.mjs")
    out = subprocess.run(["node", script, path, str(scale)], check=True, capture_output=True, text=True).stdout
    return {step: ms / 1000 for step, ms in json.loads(out.splitlines()[-1]).items()}


def main():
    data = text_pdf()
    SHOWCASE["/bench/book.pdf"] = data
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "book.pdf")
        with open(path, "wb") as f:
            f.write(data)
        # The page scale of A4: the long side at 2400 px.
        dpi = round(72 * 2400 / 842)
        poppler_page = min(timed(["pdftoppm", "-f", "1", "-l", "1", "-r", str(dpi), "-png", path, os.path.join(folder, "p")]) for _ in range(3))
        poppler_text = min(timed(["pdftotext", path, os.path.join(folder, "book.txt")]) for _ in range(3))
        alone = min((pdfjs_alone(path, 2400 / 842) for _ in range(3)), key=lambda parts: sum(parts.values()))
    with webkit_session() as (driver, world):
        driver.call("POST", f"/session/{driver.session}/window/rect", {"width": 1400, "height": 900})
        start_page(driver, world, "window=main&pdf=%2Fbench%2Fbook.pdf")
        driver.run("window.__benchPdfStart = performance.now();"
                   "window.__lvMock.emit('open-paths', {paths: ['/Bench/Book.pdf']});")
        first = wait_until(lambda: driver.run("""
            const input = document.querySelector('#lv-pdf-page');
            return input && input.value === '1' ? (performance.now() - window.__benchPdfStart) / 1000 : null;"""), "page 1", 120)
        wait_until(lambda: driver.run("return document.body.innerText.includes('page 1 of %d');" % PAGES), "all pages listed", 600)
        press_keys(driver, CONTROL, "f")
        wait_until(lambda: driver.run("return document.activeElement?.getAttribute('aria-label') === 'Find';"), "the find field")
        # The word arrives whole, as a paste would: what is timed is the search, not the typing through the driver.
        driver.run("""
            const field = document.activeElement;
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'zephyr');
            window.__benchFind = performance.now();
            field.dispatchEvent(new Event('input', { bubbles: true }));""")
        find = wait_until(lambda: driver.run("""
            const count = document.querySelector('.lv-pdf-find span')?.textContent;
            return count?.endsWith(' of %d') ? (performance.now() - window.__benchFind) / 1000 : null;""" % (PAGES // 10)), "the matches", 600)
    print(f"first page: {first * 1000:.0f} ms, pdftoppm {poppler_page * 1000:.0f} ms, ratio {first / poppler_page:.2f} (target at most 2)")
    steps = ", ".join(f"{step} {seconds * 1000:.0f} ms" for step, seconds in alone.items())
    print(f"PDF.js alone in Node: {sum(alone.values()) * 1000:.0f} ms ({steps}), ratio {sum(alone.values()) / poppler_page:.2f} to pdftoppm")
    print(f"find over {PAGES} pages: {find * 1000:.0f} ms, pdftotext {poppler_text * 1000:.0f} ms, ratio {find / poppler_text:.2f} (target at most 2)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
