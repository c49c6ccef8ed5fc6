#!/usr/bin/env python3
"""The PDF view's speed in WebKit, against the browser stand-in for the core, on a 300-page text PDF made
here, side by side with poppler's tools on the same file in the same run:

- first page: from the open to page 1's pixels in the window (read, parsed and drawn at the page scale;
  the window shows the drawn page before it is encoded and stored), against `pdftoppm -f 1 -l 1` at the
  same resolution; target at most 2x. Beside it, the moment page 1's stored picture is open, and the
  floor: the smallest WebKit page that draws the same page with the same PDF.js (the library loaded and
  its worker started at the open, as the window does), timed the same way;
- find: from a word put into the find field to the count of its matches over all 300 pages (the search's
  120 ms wait after the last change included), once every page is listed, against `pdftotext` on the
  whole file; target at most 2x;
- beside the first page, PDF.js alone in Node (pdfjs_alone.mjs: the library, the document, page 1 drawn at
  the same scale and encoded as PNG).

Ours and the references are timed in turn, ROUNDS times each, and the medians compared.

Run by `make bench` under a display and a private session bus, with LV_WEB_MOCK_DIST naming the
development build:
    pdf_bench.py --browser .../MiniBrowser --driver /usr/bin/WebKitWebDriver
"""

import glob
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from lv_e2e import Failure, wait_until  # noqa: E402
from web_mock_e2e import CONTROL, SHOWCASE, press_keys, start_page  # noqa: E402
from webkit_session import webkit_session  # noqa: E402

PAGES = 300
ROUNDS = 3
WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "web")

# Set when something marks page 1 as shown, after the frame that holds it: the first page's canvas over
# the stage, or the page number of its stored picture, whichever comes first.
WATCH_FIRST = """
window.__benchFirst = null;
const seen = () => document.querySelector('.pdf-first-page canvas, #lv-floor canvas')
  || document.querySelector('#lv-pdf-page')?.value === '1';
new MutationObserver((_, observer) => {
  if (!seen()) return;
  observer.disconnect();
  requestAnimationFrame(() => setTimeout(() => (window.__benchFirst = performance.now())));
}).observe(document.body, { childList: true, subtree: true, attributes: true });
"""

# The floor: PDF.js's own build in an otherwise empty page, the document read from the same server.
FLOOR_PAGE = b"""<!doctype html><meta charset="utf-8"><body style="margin:0"><div id="lv-floor"></div><script>
window.lvFloorOpen = async (scale) => {
  const [pdfjs, response] = await Promise.all([import('/bench/pdf.min.mjs'), fetch('/bench/book.pdf')]);
  pdfjs.GlobalWorkerOptions.workerSrc = '/bench/pdf.worker.min.mjs';
  const data = new Uint8Array(await response.arrayBuffer());
  const doc = await pdfjs.getDocument({ data, isEvalSupported: false, useWasm: false }).promise;
  const page = await doc.getPage(1);
  const viewport = page.getViewport({ scale });
  const canvas = document.createElement('canvas');
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  canvas.style.cssText = 'max-width: 100vw; max-height: 100vh';
  const context = canvas.getContext('2d');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  await page.render({ canvas, canvasContext: context, viewport }).promise;
  document.getElementById('lv-floor').append(canvas);
};
</script>"""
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


def first_page_ours(driver, world):
    """Seconds from the open to page 1's pixels, and to its stored picture open, in a fresh window."""
    start_page(driver, world, "window=main&pdf=%2Fbench%2Fbook.pdf")
    driver.run(WATCH_FIRST + "window.__benchPdfStart = performance.now();"
               "window.__lvMock.emit('open-paths', {paths: ['/Bench/Book.pdf']});")
    try:
        shown = wait_until(lambda: driver.run("return window.__benchFirst && (window.__benchFirst - window.__benchPdfStart) / 1000;"), "page 1", 120)
    except Failure:
        # What the window says instead, if anything.
        print("the window shows:", driver.run("return document.body.innerText.slice(0, 600);"), file=sys.stderr)
        raise
    stored = wait_until(lambda: driver.run("""
        const input = document.querySelector('#lv-pdf-page');
        return input && input.value === '1' ? (performance.now() - window.__benchPdfStart) / 1000 : null;"""), "page 1's picture", 120)
    return shown, stored


def first_page_floor(driver, world, scale):
    driver.go(f"{world.base}/bench/floor.html")
    wait_until(lambda: driver.run("return document.readyState === 'complete' && !!window.lvFloorOpen;"), "the floor page")
    driver.run(WATCH_FIRST + f"window.__benchPdfStart = performance.now(); window.lvFloorOpen({scale});")
    return wait_until(lambda: driver.run("return window.__benchFirst && (window.__benchFirst - window.__benchPdfStart) / 1000;"), "the floor's page 1", 120)


def find_ours(driver):
    """Seconds from the word put into the find field to the count of its matches, in the window that shows the PDF."""
    wait_until(lambda: driver.run("return document.body.innerText.includes('page 1 of %d');" % PAGES), "all pages listed", 600)
    press_keys(driver, CONTROL, "f")
    wait_until(lambda: driver.run("return document.activeElement?.getAttribute('aria-label') === 'Find';"), "the find field")
    # A search before clears its count first.
    driver.run("""
        const field = document.activeElement;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '');
        field.dispatchEvent(new Event('input', { bubbles: true }));""")
    wait_until(lambda: driver.run("return !document.querySelector('.lv-pdf-find span')?.textContent?.includes(' of ');"), "the count cleared")
    # The word arrives whole, as a paste would: what is timed is the search, not the typing through the driver.
    # The count is noted by an observer the moment it is written, not when the driver next looks.
    driver.run("""
        window.__benchFound = null;
        const counted = () => document.querySelector('.lv-pdf-find span')?.textContent?.endsWith(' of %d');
        new MutationObserver((_, observer) => {
          if (!counted()) return;
          observer.disconnect();
          window.__benchFound = performance.now();
        }).observe(document.body, { childList: true, subtree: true, characterData: true });
        const field = document.activeElement;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'zephyr');
        window.__benchFind = performance.now();
        field.dispatchEvent(new Event('input', { bubbles: true }));""" % (PAGES // 10))
    return wait_until(lambda: driver.run("return window.__benchFound && (window.__benchFound - window.__benchFind) / 1000;"), "the matches", 600)


def main():
    data = text_pdf()
    build = os.path.join(WEB, "node_modules", "pdfjs-dist", "build")
    SHOWCASE["/bench/book.pdf"] = data
    SHOWCASE["/bench/floor.html"] = FLOOR_PAGE
    for name in ("pdf.min.mjs", "pdf.worker.min.mjs"):
        with open(os.path.join(build, name), "rb") as f:
            SHOWCASE[f"/bench/{name}"] = f.read()
    # The page scale of A4: the long side at 2400 px.
    scale = 2400 / 842
    dpi = round(72 * scale)
    times = {"pdftoppm": [], "shown": [], "stored": [], "floor": [], "alone": [], "pdftotext": [], "find": []}
    with tempfile.TemporaryDirectory() as folder, webkit_session() as (driver, world):
        path = os.path.join(folder, "book.pdf")
        with open(path, "wb") as f:
            f.write(data)
        driver.call("POST", f"/session/{driver.session}/window/rect", {"width": 1400, "height": 900})
        for _ in range(ROUNDS):
            times["pdftoppm"].append(timed(["pdftoppm", "-f", "1", "-l", "1", "-r", str(dpi), "-png", path, os.path.join(folder, "p")]))
            times["floor"].append(first_page_floor(driver, world, scale))
            times["alone"].append(pdfjs_alone(path, scale))
            shown, stored = first_page_ours(driver, world)
            times["shown"].append(shown)
            times["stored"].append(stored)
        # The last window goes on to list every page; find then runs in turn with pdftotext.
        for _ in range(ROUNDS):
            times["pdftotext"].append(timed(["pdftotext", path, os.path.join(folder, "book.txt")]))
            times["find"].append(find_ours(driver))
    median = {key: statistics.median(sum(parts.values()) if isinstance(parts, dict) else parts for parts in values) for key, values in times.items()}
    ms = lambda seconds: f"{seconds * 1000:.0f} ms"  # noqa: E731
    print(f"load average: {os.getloadavg()[0]:.1f}; medians of {ROUNDS} rounds, ours and the references in turn")
    print(f"first page: {ms(median['shown'])}, pdftoppm {ms(median['pdftoppm'])}, ratio {median['shown'] / median['pdftoppm']:.2f} (target at most 2)")
    print(f"  its stored picture open: {ms(median['stored'])}, ratio {median['stored'] / median['pdftoppm']:.2f}")
    print(f"  floor, PDF.js alone in a WebKit page: {ms(median['floor'])}, ratio {median['floor'] / median['pdftoppm']:.2f}; "
          f"ours {median['shown'] / median['floor']:.2f}x the floor")
    alone = min(times["alone"], key=lambda parts: sum(parts.values()))
    steps = ", ".join(f"{step} {ms(seconds)}" for step, seconds in alone.items())
    print(f"  PDF.js alone in Node: {ms(median['alone'])} (fastest: {steps}), ratio {median['alone'] / median['pdftoppm']:.2f}")
    print(f"find over {PAGES} pages: {ms(median['find'])}, pdftotext {ms(median['pdftotext'])}, ratio {median['find'] / median['pdftotext']:.2f} (target at most 2)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
