#!/usr/bin/env python3
"""What the page adds to a picture edit: from the press of Apply (or Resize) to the edited picture in the
window, less the time the core spent on the edit itself, for a 24-megapixel photo turned by 3 degrees and
halved. The stand-in core reports its progress from the start of its work to its end; the page's share is
the time before the first report and after the last one until the new picture is drawn. The budget is
100 ms.

Run by `make bench` through build/bench/web_edit_bench (under Xvfb), never by CTest.
"""

import statistics
import sys

from webkit_session import webkit_session
from lv_e2e import wait_until

PHOTO = "/Samples/Photo%206000x4000.png"
ROUNDS = 5
# The two edits measured, as a user makes them: the command, the script that sets the control once it is
# there (false until then), and the button that applies the edit.
_SET_ANGLE = ("const i = document.querySelector('input[aria-label=\"Angle (numeric)\"]'); if (!i) return false;"
              "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, '3');"
              "i.dispatchEvent(new Event('input', {bubbles: true})); return true;")
_HALF = ("const b = document.querySelector('.lv-resize [role=group] button:nth-child(2)'); if (!b) return false;"
         "b.click(); return true;")
EDIT_CASES = {
    "rotate by 3°": ("image.rotateAngle", _SET_ANGLE, ".lv-edit-bar .lv-primary"),
    "resize to half": ("image.resize", _HALF, ".lv-resize button[type=submit]"),
}
BUDGET_MS = 100

# Timestamps in the page: the press, the core's first and last progress event, and the frame after the
# status bar shows the new size with the progress box gone.
WATCH = """
const marks = window.__editMarks = {press: performance.now(), first: null, last: null, placed: null, shown: null};
if (!window.__editHeard) {
  window.__editHeard = true;
  await window.__lvMock.backend.onEditProgress((p) => {
    const m = window.__editMarks;
    if (m.first === null) m.first = performance.now();
    if (p.fraction >= 1) m.last = performance.now();
  });
}
const before = document.querySelector('.lv-dimensions').textContent;
const seen = () => {
  const bar = document.querySelector('.lv-progress progress');
  if (marks.shown === null && !bar && marks.last !== null && document.querySelector('.lv-dimensions').textContent !== before) {
    marks.placed = performance.now();
    requestAnimationFrame(() => requestAnimationFrame(() => { marks.shown = performance.now(); }));
    return;
  }
  requestAnimationFrame(seen);
};
seen();
"""


def press(driver, selector):
    driver.run(WATCH + f"document.querySelector({selector!r}).click();")


def measured(driver):
    marks = wait_until(lambda: (lambda m: m if m and m["shown"] is not None else None)(driver.run("return window.__editMarks;")),
                       "the edited picture", deadline_s=60)
    return marks["first"] - marks["press"], marks["shown"] - marks["last"], marks["last"] - marks["first"], marks["placed"] - marks["last"]


def run_mode(driver, command, prepare, apply):
    driver.run(f"document.querySelector('[data-command=\"{command}\"]').click();")
    wait_until(lambda: driver.run(prepare), f"the {command} controls")
    press(driver, apply)
    return measured(driver)


def undo(driver, size):
    driver.run("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true}));")
    wait_until(lambda: driver.run("return document.querySelector('.lv-dimensions').textContent;") == size, "the undo")


def main():
    with webkit_session() as (driver, world):
        driver.go(f"{world.base}/?window=main")
        driver.run("localStorage.setItem('lv.advancedBar', '1');")
        driver.go(f"{world.base}/?window=main&open={PHOTO}")
        size = wait_until(lambda: driver.run("return document.querySelector('.lv-dimensions')?.textContent;"), "the photo")
        wait_until(lambda: driver.run("return !!document.querySelector('[data-command=\"image.resize\"]:not(:disabled)');"), "the band")
        worst = 0.0
        for name, (command, prepare, apply) in EDIT_CASES.items():
            page, before, after, core, placed = [], [], [], [], []
            for _ in range(ROUNDS):
                head, tail, spent, place = run_mode(driver, command, prepare, apply)
                placed.append(place)
                page.append(head + tail)
                before.append(head)
                after.append(tail)
                core.append(spent)
                undo(driver, size)
            print(f"{name} of a 6000×4000 photo: the page adds {statistics.median(page):.0f} ms (median of {ROUNDS}, worst {max(page):.0f}; "
                  f"{statistics.median(before):.0f} before the core starts, {statistics.median(after):.0f} after it ends, of which "
                  f"{statistics.median(placed):.0f} until the window shows the new size) "
                  f"to the core's {statistics.median(core):.0f} ms; budget {BUDGET_MS} ms")
            worst = max(worst, statistics.median(page))
        print(f"ratio to the budget: {worst / BUDGET_MS:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
