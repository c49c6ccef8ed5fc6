#!/usr/bin/env python3
"""The thumbnail grid's speed in WebKit, against the browser stand-in for the core, with ten thousand
pictures in one listing:

- first screen: from the press of the grid button to the frame in which every cell in view shows its
  decoded thumbnail, as a ratio to loading and decoding those same thumbnails alone in a fresh page;
  the target is at most 1.2;
- scrolling: the grid scrolled from top to bottom by one row a frame (a fast fling); the 95th
  percentile of the page's script time a frame (the animation-frame callbacks, where the grid draws
  its rows), whose target is at most 4 ms, with the frame intervals beside it; then the worst case,
  a whole view a frame, where every cell is new in every frame.

Run by `make bench` under a display and a private session bus, with LV_WEB_MOCK_DIST naming the
development build:
    grid_bench.py --browser .../MiniBrowser --driver /usr/bin/WebKitWebDriver
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from lv_e2e import wait_until  # noqa: E402
from web_mock_e2e import start_page  # noqa: E402
from webkit_session import webkit_session  # noqa: E402

COUNT = 10_000
RUNS = 3

# Small pictures, so that the one the window shows behind the grid leaves the page's thread alone (the
# stand-in makes a picture's tiles on that thread; the core makes them elsewhere).
OPEN_MANY = """
    const paths = Array.from({length: %d}, (_, i) => `/Bench/Photo ${String(i + 1).padStart(5, '0')} 64x48.jpg`);
    window.__lvMock.emit('open-paths', {paths});""" % COUNT

# Every cell the view touches, with a decoded picture.
IN_VIEW = """
    const inView = () => {
      const body = document.querySelector('.lv-grid-body');
      if (!body) return null;
      const view = body.getBoundingClientRect();
      const cells = [...body.querySelectorAll('.lv-gridcell')].filter((c) => {
        const box = c.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom;
      });
      return cells.length > 0 ? cells.map((c) => c.querySelector('img')) : null;
    };"""

FIRST_SCREEN = IN_VIEW + """
    const started = performance.now();
    document.querySelector('.lv-strips-grid').click();
    const images = await new Promise((done) => {
      const frame = () => {
        const shown = inView();
        if (shown && shown.every((img) => img.complete && img.naturalWidth > 0)) return done(shown);
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    return {firstScreen: performance.now() - started, urls: images.map((img) => img.src)};"""

# The same thumbnails loaded and decoded alone, all at once as the grid asks for them.
LOAD_ALONE = """
    const urls = %s;
    const started = performance.now();
    await Promise.all(urls.map((url) => { const img = new Image(); img.decoding = 'async'; img.src = url; return img.decode(); }));
    return performance.now() - started;"""

# Script time a frame: every animation-frame callback timed, the scroll step's own left out. Formatted
# with the step in pixels (a function of the body) and the most frames.
SCROLL = """
    const body = document.querySelector('.lv-grid-body');
    body.scrollTop = 0;
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const step = %s;
    const native = window.requestAnimationFrame.bind(window);
    const spent = new Map();
    window.requestAnimationFrame = (run) => native((now) => {
      const started = performance.now();
      try { run(now); } finally { spent.set(now, (spent.get(now) ?? 0) + performance.now() - started); }
    });
    const times = [];
    await new Promise((done) => {
      const frame = (now) => {
        times.push(now);
        if (body.scrollTop + body.clientHeight >= body.scrollHeight - 1 || times.length > %d) return done();
        body.scrollTop += step(body);
        native(frame);
      };
      native(frame);
    });
    await new Promise((done) => native(() => native(done)));
    window.requestAnimationFrame = native;
    const scripts = times.slice(1).map((t) => spent.get(t) ?? 0).sort((a, b) => a - b);
    const intervals = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    const p95 = (list) => list[Math.ceil(0.95 * list.length) - 1];
    return {scriptP95: p95(scripts), scriptMax: scripts.at(-1), frameP95: p95(intervals), frames: intervals.length,
            cells: body.querySelectorAll('.lv-gridcell').length};"""


def open_listing(driver, world):
    start_page(driver, world, "window=main")
    driver.run(OPEN_MANY)
    wait_until(lambda: driver.run("return !!document.querySelector('.lv-strips-grid') && !document.querySelector('.lv-busy');"),
               "the listing of ten thousand pictures", 60)


def main():
    with webkit_session() as (driver, world):
        driver.call("POST", f"/session/{driver.session}/window/rect", {"width": 1400, "height": 900})
        first = []
        for _ in range(RUNS):
            open_listing(driver, world)
            shown = driver.run(FIRST_SCREEN, deadline_s=60)
            start_page(driver, world, "window=main")
            alone = driver.run(LOAD_ALONE % repr(shown["urls"]).replace("'", '"'), deadline_s=60)
            first.append({"grid": shown["firstScreen"], "alone": alone, "cells": len(shown["urls"])})
        open_listing(driver, world)
        driver.run("document.querySelector('.lv-strips-grid').click();")
        wait_until(lambda: driver.run("return !!document.querySelector('.lv-grid-body');"), "the grid", 30)
        row = driver.run("const cells = document.querySelectorAll('.lv-gridcell'); "
                         "return [...cells].map((c) => parseFloat(c.style.top)).filter((top, _, all) => top > Math.min(...all))"
                         ".reduce((a, b) => Math.min(a, b)) - Math.min(...[...cells].map((c) => parseFloat(c.style.top)));")
        scroll = driver.run(SCROLL % (f"() => {row}", 1_000_000), deadline_s=600)
        worst = driver.run(SCROLL % ("(body) => body.clientHeight", 200), deadline_s=300)

    grid_ms = statistics.median(run["grid"] for run in first)
    alone_ms = statistics.median(run["alone"] for run in first)
    print(f"first screen of the grid over {COUNT} pictures ({first[0]['cells']} thumbnails): {grid_ms:.0f} ms; "
          f"the same thumbnails loaded alone: {alone_ms:.0f} ms; ratio {grid_ms / max(alone_ms, 0.1):.2f} (target <= 1.2)")
    print(f"scrolling top to bottom a row a frame, {scroll['frames']} frames: script p95 {scroll['scriptP95']:.2f} ms a frame "
          f"(target <= 4), max {scroll['scriptMax']:.2f} ms; frame interval p95 {scroll['frameP95']:.1f} ms; "
          f"{scroll['cells']} cells in the page at the end")
    print(f"scrolling a view a frame, every cell new, {worst['frames']} frames: script p95 {worst['scriptP95']:.2f} ms a frame, "
          f"max {worst['scriptMax']:.2f} ms; frame interval p95 {worst['frameP95']:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
