#!/usr/bin/env python3
"""What the page adds to a picture edit in the running program: from the press of Apply (or Resize) to
the edited picture drawn whole in the window, less the time the core spent on the edit itself, for a
24-megapixel photo turned by 3 degrees and halved. The core reports its progress from the start of its
work to its end ("edit-progress"); the picture counts as shown when the viewer notes it in the launch
trace (every visible tile drawn), which the page does through a request this script watches. The budget
is 100 ms. The trace's moments of the run are printed from the program's log.

Run by `make bench` through build/bench/web_edit_live_bench (under Xvfb), never by CTest:
    edit_live_bench.py --program build/app/lorvane
"""

import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import lv_e2e  # noqa: E402
from lv_e2e import WebDriver, start_window_manager, wait_for_page, wait_until  # noqa: E402
from edit_bench import EDIT_CASES, undo  # noqa: E402

WIDTH, HEIGHT = 6000, 4000
ROUNDS = 5
BUDGET_MS = 100
SPILL_SETTLES_S = 1.5

# Timestamps in the page: the press, the core's first and last progress event, and the moment the
# viewer notes the new picture as drawn whole. Beside them, for the trace only: when the edit's answer
# came, and when each tile asked for after it was asked and came whole.
WATCH = """
const marks = window.__editMarks = {press: null, first: null, last: null, shown: null,
  size: document.querySelector('.lv-dimensions')?.textContent, answer: null, tiles: []};
if (!window.__editHeard) {
  window.__editHeard = true;
  await window.__LORVANE__.listen('edit-progress', () => {
    const m = window.__editMarks;
    if (m.shown !== null) return;
    if (m.first === null) m.first = performance.now();
    m.last = performance.now();
  });
  // The edited picture has a size of its own: a note of the picture being edited, which the view
  // makes again whenever it is rebuilt, comes while the old size still shows.
  const fetched = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const m = window.__editMarks;
    const size = document.querySelector('.lv-dimensions')?.textContent;
    if (String(input).includes('/moment/picture-') && m.shown === null && m.press !== null && size !== m.size) {
      m.shown = performance.now();
    }
    const address = String(input);
    const asked = performance.now();
    const answered = fetched(input, init);
    if (m.press === null || m.shown !== null) return answered;
    if (address.endsWith('/edit_image')) return answered.then((response) => { m.answer = performance.now(); return response; });
    if (!address.includes('/tile/') || m.answer === null) return answered;
    return answered.then((response) => {
      const whole = response.arrayBuffer.bind(response);
      response.arrayBuffer = () => whole().then((bytes) => { m.tiles.push([asked, performance.now(), address]); return bytes; });
      return response;
    });
  };
}
"""


def photo_png(path):
    """A 6000 x 4000 RGB picture: red rises left to right with a ripple, green top to bottom."""
    rows = []
    across = bytearray(WIDTH * 3)
    across[0::3] = bytes((x * 255 // WIDTH + x % 5) % 256 for x in range(WIDTH))
    across[2::3] = bytes([128]) * WIDTH
    for y in range(HEIGHT):
        row = bytearray(across)
        row[1::3] = bytes([y * 255 // HEIGHT]) * WIDTH
        rows.append(b"\x00" + bytes(row))
    raw = zlib.compress(b"".join(rows), 1)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def measured(driver):
    marks = wait_until(lambda: (lambda m: m if m and m["shown"] is not None else None)(driver.run("return window.__editMarks;")),
                       "the edited picture", deadline_s=120)
    if marks["first"] is None:
        raise lv_e2e.Failure(f"the core reported no progress: {marks}")
    return marks["first"] - marks["press"], marks["shown"] - marks["last"], marks["last"] - marks["first"], steps_after_core(marks)


# The trace of the time after the core's last progress event, each step from that event: the answer's
# arrival, the first tile asked, the last tile in before the picture was drawn whole, and that note.
STEPS = ("answer came", "first tile asked", "last tile in", "drawn whole")


def steps_after_core(marks):
    last = marks["last"]
    tiles = [tile for tile in marks["tiles"] if tile[1] <= marks["shown"]]
    found = (marks["answer"], min((tile[0] for tile in tiles), default=None), max((tile[1] for tile in tiles), default=None),
             marks["shown"])
    return [None if at is None else at - last for at in found]


def step_table(rounds):
    def median(values):
        known = [value for value in values if value is not None]
        return f"{statistics.median(known):6.0f}" if known else "     -"
    return "; ".join(f"{name} {median([steps[k] for steps in rounds]).strip()}" for k, name in enumerate(STEPS))


# The floor of the time after the core: the tiles the view took for the edited picture, asked for again
# all at once with nothing else under way, until the last has come whole. Their bytes reach the page
# through the same scheme handler; no edit, answer or drawing is in it.
FETCH_AGAIN = """
const m = window.__editMarks;
const addresses = m.tiles.filter((tile) => tile[1] <= m.shown).map((tile) => tile[2]);
const start = performance.now();
const sizes = await Promise.all(addresses.map((address) => fetch(address).then((r) => r.arrayBuffer()).then((b) => b.byteLength)));
return {ms: performance.now() - start, tiles: addresses.length, bytes: sizes.reduce((a, b) => a + b, 0)};
"""


def fetch_floor(driver, times=3):
    # The edited picture's file is written behind, some moments after it is shown: let that end first.
    time.sleep(SPILL_SETTLES_S)
    runs = [driver.run(FETCH_AGAIN) for _ in range(times)]
    return statistics.median(run["ms"] for run in runs), runs[0]["tiles"], runs[0]["bytes"]


def run_mode(driver, command, prepare, apply):
    driver.run(f"document.querySelector('[data-command=\"{command}\"]').click();")
    wait_until(lambda: driver.run(prepare), f"the {command} controls")
    driver.run(WATCH + f"window.__editMarks.press = performance.now(); document.querySelector({apply!r}).click();")
    return measured(driver)


def trace_lines(state_home):
    folder = os.path.join(state_home, "app.lorvane.Lorvane")
    lines = []
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), errors="replace") as log:
            lines += [line.split("launch: ", 1)[1].rstrip() for line in log if "launch: " in line]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--driver", default="/usr/bin/WebKitWebDriver")
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="lv-edit-live-")
    world = lv_e2e.World(root)
    photo = os.path.join(root, "photo 6000x4000.png")
    photo_png(photo)
    manager = start_window_manager(world.env, subprocess.DEVNULL)
    driver = None
    try:
        with open(os.path.join(root, "driver.log"), "w") as log:
            driver = WebDriver(args.driver, world.env, log, cwd=root)
            driver.start(os.path.abspath(args.program), (photo,))
            wait_for_page(driver)
            driver.run("localStorage.setItem('lv.advancedBar', '1');")
            size = wait_until(lambda: driver.run("return document.querySelector('.lv-dimensions')?.textContent;"), "the photo",
                              deadline_s=120)
            wait_until(lambda: driver.run("return !!document.querySelector('[data-command=\"image.resize\"]:not(:disabled)');"), "the band")
            worst = 0.0
            for name, (command, prepare, apply) in EDIT_CASES.items():
                page, before, after, core, steps, floors = [], [], [], [], [], []
                for _ in range(ROUNDS):
                    head, tail, spent, trace = run_mode(driver, command, prepare, apply)
                    page.append(head + tail)
                    before.append(head)
                    after.append(tail)
                    core.append(spent)
                    steps.append(trace)
                    floors.append(fetch_floor(driver))
                    undo(driver, size)
                print(f"{name} of a 6000×4000 photo in the program: the page adds {statistics.median(page):.0f} ms "
                      f"(median of {ROUNDS}, worst {max(page):.0f}; {statistics.median(before):.0f} before the core starts, "
                      f"{statistics.median(after):.0f} after it ends until the picture is drawn whole) "
                      f"to the core's {statistics.median(core):.0f} ms; budget {BUDGET_MS} ms", flush=True)
                print(f"  after the core's last progress event (ms, medians): {step_table(steps)}", flush=True)
                floor_ms = statistics.median(ms for ms, _, _ in floors)
                _, tiles, bytes_ = floors[-1]
                print(f"  floor: the view's {tiles} tiles ({bytes_ / 1e6:.1f} MB) asked for again at once, nothing else "
                      f"under way: {floor_ms:.0f} ms (median of {ROUNDS}, each the median of 3), "
                      f"{floor_ms / (bytes_ / 1e6):.1f} ms per MB; budget {BUDGET_MS} ms", flush=True)
                worst = max(worst, statistics.median(page))
            print(f"ratio to the budget: {worst / BUDGET_MS:.2f}")
    finally:
        if driver:
            driver.close()
        lv_e2e.end_process_group(manager)
    print("launch trace of the run:")
    for line in trace_lines(world.env["XDG_STATE_HOME"]):
        print("  " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
