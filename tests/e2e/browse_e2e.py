#!/usr/bin/env python3
"""Browsing in WebKit with the browser stand-in for the core: ten thousand pictures opened at once
become one listing; its grid keeps only the cells in view in the page while it is scrolled from top to
bottom, and steps to the last entry by key.

Run under a display and a private session bus (CTest does), with LV_WEB_MOCK_DIST naming the build:
    browse_e2e.py --browser /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser --scenario grid_10000
"""

import math
import sys

from lv_e2e import check, run_scenarios, wait_until
from web_mock_e2e import CONTROL, ServedWorld, press_keys, start_page

COUNT = 10_000

# Paths the stand-in lists as they are: every one a picture it can open.
OPEN_MANY = """
    const paths = Array.from({length: %d}, (_, i) => `/Big/Photo ${String(i + 1).padStart(5, '0')}.jpg`);
    window.__lvMock.emit('open-paths', {paths});""" % COUNT

# The cells in the page, the rows the view shows, and whether every cell in view has its picture.
GRID_STATE = """
    const body = document.querySelector('.lv-grid-body');
    const cells = [...body.querySelectorAll('.lv-gridcell')];
    const view = body.getBoundingClientRect();
    const inView = cells.filter((c) => {
      const box = c.getBoundingClientRect();
      return box.bottom > view.top && box.top < view.bottom;
    });
    return {
      cells: cells.length,
      columns: cells.filter((c) => c.style.top === cells[0]?.style.top).length,
      rowHeight: new Set(cells.map((c) => c.style.top)).size > 1
        ? Math.min(...cells.map((c) => parseFloat(c.style.top)).filter((top) => top > parseFloat(cells[0].style.top))) - parseFloat(cells[0].style.top)
        : null,
      first: Math.min(...cells.map((c) => Number(c.dataset.index))),
      last: Math.max(...cells.map((c) => Number(c.dataset.index))),
      inView: inView.length,
      drawn: inView.every((c) => { const img = c.querySelector('img'); return img.complete && img.naturalWidth > 0; }),
      scrollTop: body.scrollTop,
      height: body.clientHeight,
      total: body.scrollHeight,
      selected: [...body.querySelectorAll('[aria-selected=true]')].map((c) => Number(c.dataset.index)),
    };"""

# Scrolls by two views' height a frame and reports the most cells the page held at any point.
SCROLL_DOWN = """
    const body = document.querySelector('.lv-grid-body');
    let most = 0;
    await new Promise((done) => {
      const frame = () => {
        most = Math.max(most, body.querySelectorAll('.lv-gridcell').length);
        if (body.scrollTop + body.clientHeight >= body.scrollHeight - 1) return done();
        body.scrollTop += 2 * body.clientHeight;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    return most;"""


def grid_state(driver):
    return driver.run(GRID_STATE)


def scenario_grid_10000(driver, args, world):
    driver.call("POST", f"/session/{driver.session}/window/rect", {"width": 1400, "height": 900})
    check(start_page(driver, world, "window=main") == "App", "the main window does not show the editor")
    driver.run(OPEN_MANY)
    # The first entry opens after the listing shows: the keys act once the window is no longer busy.
    wait_until(lambda: driver.run("return document.querySelectorAll('.lv-filmcell').length > 0 && !document.querySelector('.lv-busy');"),
               "the listing in the filmstrip and its first picture shown")
    label = driver.run("return document.querySelector('.lv-filmstrip').getAttribute('aria-label');")
    check(label.endswith(f"{COUNT} images"), f"the filmstrip reads {label!r}")

    press_keys(driver, CONTROL, "j")
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-grid-body');"), "the grid to open with Ctrl+J")
    focused = driver.run("return document.activeElement === document.querySelector('.lv-grid-body');")
    check(focused, "the grid does not take the keys")
    state = wait_until(lambda: (lambda s: s if s["drawn"] else None)(grid_state(driver)), "the first screen of thumbnails")
    check(state["first"] == 0 and state["cells"] < 200, f"the grid at the top holds {state}")
    # The rows the view touches, and one more above and below.
    bound = (math.ceil(state["height"] / state["rowHeight"]) + 3) * state["columns"]
    check(driver.run("return document.body.textContent.includes('10,000 items');"), "the grid does not count 10,000 items")

    most = driver.run(SCROLL_DOWN, deadline_s=120)
    end = grid_state(driver)
    check(end["last"] == COUNT - 1, f"the grid scrolled to the end shows {end}")
    check(most <= bound, f"the page held {most} cells while scrolling, {state['cells']} at the top")
    check(end["last"] - end["first"] + 1 == end["cells"] <= bound, f"the grid at the end holds {end}")

    press_keys(driver, "\ue011")  # Home
    home = wait_until(lambda: (lambda s: s if s["scrollTop"] == 0 else None)(grid_state(driver)), "Home to go back to the top")
    check(home["selected"] == [0], f"Home selected {home['selected']}")
    press_keys(driver, "\ue010")  # End
    last = wait_until(lambda: (lambda s: s if s["selected"] == [COUNT - 1] else None)(grid_state(driver)), "End to select the last entry")
    check(last["scrollTop"] + last["height"] >= last["total"] - 1, f"the last entry is not in view: {last}")

    press_keys(driver, "\ue00c")  # Escape
    wait_until(lambda: driver.run("return !document.querySelector('.lv-grid');"), "Escape to close the grid")


if __name__ == "__main__":
    sys.exit(run_scenarios({"grid_10000": scenario_grid_10000}, program_flag="--browser", make_world=ServedWorld))
